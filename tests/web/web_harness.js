// What the page's tests and its benchmark share: the page served on the loopback interface,
// korvel-sim on a pseudo-terminal, the WebSocket bridge between the page's serial stand-in and
// that pseudo-terminal, and headless Chromium with the page loaded and its events recorded.
'use strict';

const childProcess = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const tty = require('tty');

const kModules = process.env.KORVEL_WEB_NODE_MODULES || path.join(__dirname, '../../web/node_modules');
const { chromium } = require(path.join(kModules, 'playwright-core'));
const { WebSocketServer } = require(path.join(kModules, 'ws'));

const kLoopback = '127.0.0.1';
// The longest any wait of a page test waits for what it expects.
const kLongestWaitMs = 120000;
const kTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.png': 'image/png', '.svg': 'image/svg+xml',
};

function listening(server) {
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, kLoopback, () => resolve(server.address().port));
  });
}

// The folder of static files as the README's hosting section says to serve it, on a port the OS
// picks: index.html (and what carries neither code nor firmware) revalidated on every visit,
// the files named by their contents kept for good; `headers` go beside each answer's type (a
// Content-Security-Policy). Each request reads the folder afresh, so a test can put another
// build in its place; `requested` lists the paths asked for, 304s included.
const kNamedByContent = /\.[0-9a-f]{16}\.(js|wasm|css)$/;

async function serveSite(site, headers = {}) {
  const requested = [];
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = path.join(site, name === '/' ? 'index.html' : path.normalize(name));
    requested.push(name);
    if (!file.startsWith(site + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404);
      response.end();
      return;
    }
    const body = fs.readFileSync(file);
    const tag = '"' + crypto.createHash('sha256').update(body).digest('hex').slice(0, 32) + '"';
    const caching = {
      'Cache-Control': kNamedByContent.test(file) ? 'public, max-age=31536000, immutable' : 'no-cache',
      ETag: tag,
      'Last-Modified': fs.statSync(file).mtime.toUTCString(),
    };
    if (request.headers['if-none-match'] === tag) {
      response.writeHead(304, { ...caching, ...headers });
      response.end();
      return;
    }
    response.writeHead(200, { 'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
                              ...caching, ...headers });
    response.end(body);
  });
  const port = await listening(server);
  return { url: `http://${kLoopback}:${port}/`, port, requested, close: () => server.close() };
}

// korvel-sim on a pseudo-terminal, reached through a symbolic link that survives its reconnects, and
// dumping what it holds after each road.
async function startSimulator(simulator, args = []) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'korvel-web-'));
  const symlink = path.join(folder, 'programmer');
  const dump = path.join(folder, 'dump');
  fs.mkdirSync(dump);
  const child = childProcess.spawn(simulator, ['--symlink', symlink, '--dump', dump, ...args],
                                   { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('korvel-sim did not start: ' + output)), 10000);
    const look = (chunk) => {
      output += chunk;
      if (output.includes('listening on')) {
        clearTimeout(timer);
        resolve();
      }
    };
    child.stdout.on('data', look);
    child.stderr.on('data', look);
    child.once('exit', (code) => reject(new Error(`korvel-sim ended (${code}): ${output}`)));
  });
  child.stdout.on('data', (chunk) => { output += chunk; });
  return {
    symlink, dump, folder,
    output: () => output,
    async stop() {
      if (child.exitCode === null) {
        const ended = new Promise((resolve) => child.once('exit', resolve));
        child.kill('SIGTERM');
        await ended;
      }
    },
  };
}

// The page's stand-in ports connect here; each connection is one open of the port, relayed to
// the simulator's pseudo-terminal. A pseudo-terminal has no DTR signal: the simulator takes an
// open followed by a flush of the line as the reset a real programmer gets from the pulse, so
// each open here is made the way a serial program makes it (python3's termios does the flush).
async function startBridge(line) {
  const server = new WebSocketServer({ host: kLoopback, port: 0 });
  await new Promise((resolve) => server.once('listening', resolve));
  const relayed = { toSimulator: 0, toPage: 0, opens: 0 };
  server.on('connection', (socket) => {
    childProcess.execFileSync('python3', ['-c',
      'import os, sys, termios\n' +
      'fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)\n' +
      'termios.tcflush(fd, termios.TCIOFLUSH)\n', line]);
    const fd = fs.openSync(fs.realpathSync(line),
                           fs.constants.O_RDWR | fs.constants.O_NOCTTY | fs.constants.O_NONBLOCK);
    const stream = new tty.ReadStream(fd);
    relayed.opens += 1;
    stream.on('data', (bytes) => {
      relayed.toPage += bytes.length;
      if (socket.readyState === socket.OPEN)
        socket.send(bytes);
    });
    stream.on('error', () => socket.close());
    socket.on('message', (bytes) => {
      relayed.toSimulator += bytes.length;
      stream.write(bytes);
    });
    socket.on('close', () => stream.destroy());
  });
  return {
    url: `ws://${kLoopback}:${server.address().port}/`,
    relayed,
    close: () => new Promise((resolve) => {
      for (const client of server.clients)
        client.terminate();
      server.close(resolve);
    }),
  };
}

async function launchBrowser(extraArgs = []) {
  const args = ['--headless=new', ...extraArgs];
  // Chromium's sandbox refuses to start as root; as anyone else it stays on.
  if (process.getuid && process.getuid() === 0)
    args.push('--no-sandbox');
  return chromium.launch({ executablePath: process.env.KORVEL_CHROMIUM || '/usr/bin/chromium', args });
}

const kStandIn = fs.readFileSync(path.join(__dirname, 'serial_stand_in.js'), 'utf8');

// A page on `url`, with its events recorded in window.korvelEvents as "status:TEXT",
// "box<STYLE>:TEXT", "detail:TEXT", "end:upgraded|failed" and "load-failed:TEXT", and the
// progress bar's reports in window.korvelProgress as [permille, text]. `bridgeUrl`: the
// bridge's URL (`bridgeUrls`: one for each port the chooser gives, in turn), or null for the
// browser's own navigator.serial; `noSerial`: the browser has no Web Serial; `loadFails`: wait
// for the page to say why it cannot start instead of for it to be ready.
async function openPage(browser, url, { bridgeUrl = null, bridgeUrls = null, grantedBefore = false,
                                        noSerial = false, loadFails = false,
                                        viewport = { width: 720, height: 760 }, scale = 1 } = {}) {
  const context = await browser.newContext({ viewport, deviceScaleFactor: scale });
  // A wait ends as soon as what it waits for shows; on a loaded machine (a 2-core CI running a
  // few browsers at once) that can take far longer than Playwright's 30 s, without anything
  // being wrong.
  context.setDefaultTimeout(kLongestWaitMs);
  const page = await context.newPage();
  await watchPage(page, { bridgeUrl, bridgeUrls, grantedBefore, noSerial });
  const problems = page.korvelProblems;
  await page.goto(url);
  await waitUntilStarted(page, loadFails);
  return { page, context, problems };
}

// Records the page's events, and puts the serial stand-in (or no Web Serial) in place, for
// every document the page loads from now on.
async function watchPage(page, { bridgeUrl = null, bridgeUrls = null, grantedBefore = false,
                                 noSerial = false } = {}) {
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  await page.addInitScript(() => {
    window.korvelEvents = [];
    window.korvelProgress = [];
    document.addEventListener('korvel:progress', (event) =>
      window.korvelProgress.push([event.detail.permille, event.detail.text]));
    const record = (name, text) => document.addEventListener('korvel:' + name, (event) =>
      window.korvelEvents.push(text(event.detail)));
    record('status', (d) => 'status:' + d.text);
    record('box', (d) => `box${d.style}:` + d.text);
    record('detail', (d) => 'detail:' + d.text);
    record('press-end', (d) => 'end:' + (d.upgraded ? 'upgraded' : 'failed'));
    record('load-failed', (d) => 'load-failed:' + d.text);
  });
  if (noSerial)
    await page.addInitScript(() => { delete Navigator.prototype.serial; });
  if (bridgeUrl || bridgeUrls) {
    await page.addInitScript(({ bridge, bridges, granted }) => {
      window.korvelBridgeUrl = bridge;
      window.korvelBridgeUrls = bridges;
      window.korvelGrantedBefore = granted;
    }, { bridge: bridgeUrl, bridges: bridgeUrls, granted: grantedBefore });
    await page.addInitScript(kStandIn);
  }
  page.korvelProblems = problems;
}

// Waits until the page is ready for a press, or (`loadFails`) says why it cannot start.
async function waitUntilStarted(page, loadFails = false) {
  if (loadFails)
    await page.waitForFunction(() => !document.getElementById('load-failure').hidden);
  else
    await page.waitForFunction(() => !document.getElementById('update').disabled);
}

const kAxe = fs.readFileSync(path.join(kModules, 'axe-core', 'axe.min.js'), 'utf8');

// What axe-core finds on the page as it stands, one line a rule broken: its id, its impact and
// the elements.
async function accessibilityViolations(page) {
  if (!(await page.evaluate(() => typeof window.axe === 'object')))
    await page.evaluate(kAxe);
  return page.evaluate(async () => (await window.axe.run(document)).violations.map((violation) =>
    `${violation.id} (${violation.impact}): ` +
    violation.nodes.map((node) => node.target.join(' ')).join(', ')));
}

async function recordedEvents(page) {
  return page.evaluate(() => window.korvelEvents.slice());
}

// Waits until the recorded events include one for which `match` holds; returns its index.
async function waitForEvent(page, match, timeoutMs = kLongestWaitMs, from = 0) {
  const started = Date.now();
  for (;;) {
    const events = await recordedEvents(page);
    const index = events.findIndex((event, i) => i >= from && match(event));
    if (index >= 0)
      return index;
    if (Date.now() - started > timeoutMs)
      throw new Error('timed out waiting; the page showed:\n  ' + events.join('\n  '));
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

async function waitForPressEnd(page, timeoutMs = kLongestWaitMs, from = 0) {
  return waitForEvent(page, (event) => event.startsWith('end:'), timeoutMs, from);
}

// Answers the box on screen with the button named `label`.
async function answer(page, label) {
  await page.getByRole('button', { name: label, exact: true }).click();
}

module.exports = {
  serveSite, startSimulator, startBridge, launchBrowser, openPage, waitUntilStarted,
  accessibilityViolations, recordedEvents, waitForEvent, waitForPressEnd, answer,
};
