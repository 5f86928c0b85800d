// Puts the page's files into the site folder under names made from their contents, and writes
// index.html naming them, each with its Subresource Integrity hash. A server can then let
// browsers keep those files for good: a new build has new names, so a returning visitor's
// browser never runs an old korvel.wasm (and its firmware) beside a new index.html, and the
// browser itself refuses a file under a name whose contents differ from what index.html says.
//
//   node name_by_content.js TEMPLATE SITE [--text KEY=FILE]... KEY=FILE...
// In TEMPLATE, {{KEY}} becomes the file's new name and {{KEY_INTEGRITY}} its "sha256-..." hash;
// for a --text, {{KEY}} becomes the file's text (HTML-escaped) and {{KEY_HIDDEN}} "hidden" when
// it is empty.
// Files of earlier builds (names of the same form) are taken out of SITE.
'use strict';

const crypto = require('crypto');
const fs = require('fs');
const path = require('path');

const [template, site, ...rest] = process.argv.slice(2);
const pairs = [];
const texts = [];
for (let i = 0; i < rest.length; ++i) {
  if (rest[i] === '--text')
    texts.push(rest[++i]);
  else
    pairs.push(rest[i]);
}
const kHashed = /^[a-z_]+\.[0-9a-f]{16}\.(js|wasm|css)$/;

fs.mkdirSync(site, { recursive: true });
let html = fs.readFileSync(template, 'utf8');
const written = new Set();
for (const pair of pairs) {
  const [key, file] = pair.split('=');
  const body = fs.readFileSync(file);
  const digest = crypto.createHash('sha256').update(body).digest();
  const extension = path.extname(file);
  const name = `${path.basename(file, extension)}.${digest.toString('hex').slice(0, 16)}${extension}`;
  fs.writeFileSync(path.join(site, name), body);
  written.add(name);
  html = html.split(`{{${key}_INTEGRITY}}`).join('sha256-' + digest.toString('base64'));
  html = html.split(`{{${key}}}`).join(name);
}
const escape = (text) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
for (const pair of texts) {
  const [key, file] = pair.split('=');
  const text = fs.readFileSync(file, 'utf8').trim();
  html = html.split(`{{${key}_HIDDEN}}`).join(text ? '' : 'hidden');
  html = html.split(`{{${key}}}`).join(escape(text));
}
const left = html.match(/\{\{[A-Z_]+\}\}/);
if (left)
  throw new Error(`${template}: nothing names ${left[0]}`);
for (const name of fs.readdirSync(site))
  if (kHashed.test(name) && !written.has(name))
    fs.rmSync(path.join(site, name));
fs.writeFileSync(path.join(site, 'index.html'), html);
