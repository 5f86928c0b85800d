#!/usr/bin/env node
// The page in headless Chromium, as a user meets it: both roads against korvel-sim through a
// stand-in for navigator.serial bridged to the simulator's pseudo-terminal, a failing
// programmer, an adapter pulled out mid-road, the simulated programmer inside the page, and a
// browser without Web Serial. Each case leaves screenshots of the states it passed through.
//
//   page_test.js CASE --site DIR --simulator PATH --firmware FILE --compare SCRIPT --shots DIR
// Exit status 0 when the case holds, 1 when it does not.
'use strict';

const assert = require('assert/strict');
const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const harness = require('./web_harness');

const options = {};
const [caseName, ...rest] = process.argv.slice(2);
for (let i = 0; i < rest.length; i += 2)
  options[rest[i].replace(/^--/, '')] = rest[i + 1];

const kBootloaderTexts = ['status:Connecting....', 'status:Upgrading.... please wait!',
                          'status:Upgrade completed!'];
const kQuestion = 'box4:Put PIC 18F252 in ZIP socket and remove ICSP jumper.';
const kSocketTexts = ['status:Connecting....', kQuestion, 'status:Upgrading.... please wait!',
                      'status:Current operation',
                      'box0:Upgrade completed! Remove power and put PIC18F252 in DIL socket.'];

// What a press showed, without the detail line's own events.
function shown(events) {
  return events.filter((event) => !event.startsWith('detail:'));
}

function detail(events) {
  const details = events.filter((event) => event.startsWith('detail:'));
  return details.length ? details[details.length - 1].slice('detail:'.length) : '';
}

// Every state a case shows is kept as a picture, and checked by axe-core: no rule broken.
async function shot(page, name) {
  fs.mkdirSync(options.shots, { recursive: true });
  await page.screenshot({ path: path.join(options.shots, `${caseName}-${name}.png`), fullPage: true });
  assert.deepEqual(await harness.accessibilityViolations(page), [], `${name}: axe-core`);
}

// The simulator's dump, compared with the firmware the build carries, by the same script the
// Windows tests use.
function assertDumpEqualsImage(simulator, road, firmware = options.firmware) {
  const result = childProcess.spawnSync('python3', [options.compare, firmware, simulator.dump, road],
                                        { encoding: 'utf8' });
  assert.equal(result.status, 0, result.stdout + result.stderr);
}

// Simulators started with each of `argsList`, a bridge to each, the served `site` and a browser,
// for one case: `body(browser, site, simulators, bridges)`. All of it ends with the case, the
// simulators too, so that their dumps can be read; they are returned for that.
async function withProgrammers(argsList, body, site = options.site) {
  const served = await harness.serveSite(path.resolve(site));
  const simulators = [];
  const bridges = [];
  let browser = null;
  try {
    for (const args of argsList) {
      simulators.push(await harness.startSimulator(options.simulator, ['-q', ...args]));
      bridges.push(await harness.startBridge(simulators[simulators.length - 1].symlink));
    }
    browser = await harness.launchBrowser();
    await body(browser, served, simulators, bridges);
  } finally {
    if (browser)
      await browser.close();
    for (const bridge of bridges)
      await bridge.close();
    for (const simulator of simulators)
      await simulator.stop();
    served.close();
  }
  return simulators;
}

// One programmer, its page opened on the served site: `body(page, simulator, bridge)`.
async function withBridge(simulatorArgs, body, pageOptions = {}) {
  await withProgrammers([simulatorArgs], async (browser, site, [simulator], [bridge]) => {
    const opened = await harness.openPage(browser, site.url, { bridgeUrl: bridge.url, ...pageOptions });
    await body(opened.page, simulator, bridge);
    assert.deepEqual(opened.problems, [], 'the page raised errors');
  });
}

async function withoutBridge(body, pageOptions = {}) {
  const site = await harness.serveSite(pageOptions.site || path.resolve(options.site),
                                       pageOptions.headers);
  const browser = await harness.launchBrowser(pageOptions.browserArgs || []);
  try {
    const url = pageOptions.url ? pageOptions.url(site) : site.url;
    const opened = await harness.openPage(browser, url, pageOptions);
    await body(opened.page);
    if (!pageOptions.allowProblems)
      assert.deepEqual(opened.problems, [], 'the page raised errors');
  } finally {
    await browser.close();
    site.close();
  }
}

const kDemonstration = 'This build carries a demonstration image, not KORVEL firmware: do not use ' +
  'it on a real programmer.';
const kCompletion = 'Upgrade completed! Remove power and put PIC18F252 in DIL socket.';

// Whether this build carries the demonstration image, as its configuration says.
function carriesDemonstration() {
  return path.basename(options.firmware) === 'demo-firmware.hex';
}

async function choosePort(page) {
  await page.click('#com-settings');
  await page.waitForFunction(() => document.getElementById('port-name').textContent.startsWith('USB serial'));
}

// Nothing of a row runs out of the station's box, nor out of the row's own.
async function assertInsideStation(page, name) {
  const outside = await page.evaluate(() => {
    const box = document.getElementById('station').getBoundingClientRect();
    const style = getComputedStyle(document.getElementById('station'));
    const right = box.right - parseFloat(style.paddingRight) - parseFloat(style.borderRightWidth);
    return [...document.querySelectorAll('#station-rows > li:not([hidden]), #station-rows > li:not([hidden]) *')]
      .filter((element) => element.getBoundingClientRect().right > right + 0.5)
      .map((element) => element.className || element.tagName);
  });
  assert.deepEqual(outside, [], `${name}: out of the station's box`);
}

// A row's record, as its Save record button downloads it: one JSON object a line.
async function saveRecord(page, row) {
  const [download] = await Promise.all([page.waitForEvent('download'),
                                        row.getByRole('button', { name: 'Save record' }).click()]);
  return fs.readFileSync(await download.path(), 'utf8').trimEnd().split('\n').map((line) => JSON.parse(line));
}

// What korvel-update --report writes for one road against a programmer started with `args`.
async function commandLineRecord(args) {
  const simulator = await harness.startSimulator(options.simulator, ['-q', ...args]);
  const report = path.join(simulator.folder, 'report.jsonl');
  try {
    childProcess.spawnSync(options.updater, ['--port', simulator.symlink, '--yes', '--report', report],
                           { encoding: 'utf8', timeout: 120000 });
  } finally {
    await simulator.stop();
  }
  return fs.readFileSync(report, 'utf8').trimEnd().split('\n').map((line) => JSON.parse(line));
}

// A record's lines without what depends on the clock or the port's name: the time of each line,
// the time left, and the port named in the end line's words.
function comparable(lines) {
  return lines.map(({ time, left, KORVEL_SECONDS, ...fields }) => {
    const kept = { ...fields, port: 'PORT' };
    // The browser names a port by its USB ids; the command line by its device, here a pty.
    if ('KORVEL_PORT' in kept)
      Object.assign(kept, { KORVEL_PORT: 'PORT', KORVEL_ADAPTER: 'ADAPTER' });
    if (kept.text)
      kept.text = kept.text.split(lines[0].port).join('PORT');
    return kept;
  });
}

const cases = {
  // The bootloader road through the browser's serial port: the programmer ends up holding the
  // image, the page shows the road's texts in order, and the port was opened as the line needs.
  async 'bootloader-road'() {
    await withBridge([], async (page, simulator) => {
      await shot(page, 'idle');
      // Laid out in its final place from the first paint: nothing moved while it loaded.
      const shifts = await page.evaluate(() => new Promise((resolve) => {
        const seen = [];
        new PerformanceObserver((list) => seen.push(...list.getEntries().map((entry) => entry.value)))
          .observe({ type: 'layout-shift', buffered: true });
        setTimeout(() => resolve(seen), 300);
      }));
      assert.deepEqual(shifts, [], 'layout shifts while the page loaded');
      // Beside the button: the demonstration image's warning; the button is named the word.
      assert.equal(await page.isVisible('#demonstration'), carriesDemonstration());
      if (carriesDemonstration())
        assert.equal(await page.textContent('#demonstration'), kDemonstration);
      // Drawn "U P D A T E", named what it says: the word, spaced by the style alone.
      await page.getByRole('button', { name: 'UPDATE', exact: true }).waitFor();
      assert.equal(await page.innerText('#update'), 'UPDATE');
      assert.equal(await page.getAttribute('#update', 'aria-label'), null);
      await choosePort(page);
      await page.click('#update');
      await harness.waitForEvent(page, (event) => event === 'status:Upgrading.... please wait!');
      await page.waitForFunction(() => document.getElementById('progress-bar').value > 100);
      await shot(page, 'progress');
      await harness.waitForPressEnd(page);
      await shot(page, 'completed');
      const events = await harness.recordedEvents(page);
      assert.deepEqual(shown(events), [...kBootloaderTexts, 'end:upgraded']);
      assert.equal(detail(events), '');
      // The bar stays at its end and says the road completed.
      assert.equal(await page.isVisible('#progress'), true);
      assert.equal(await page.evaluate(() => document.getElementById('progress-bar').value), 1000);
      assert.equal(await page.textContent('#progress-text'), 'update completed 100%');
      // One bar for the whole road: it never falls back, runs to its end, and says the time left.
      const progress = await page.evaluate(() => window.korvelProgress);
      const permilles = progress.map(([permille]) => permille);
      assert.deepEqual(permilles, [...permilles].sort((a, b) => a - b), 'the bar never falls back');
      assert.ok(permilles[0] < 20 && permilles[permilles.length - 1] === 1000, `${permilles[0]}..${permilles.at(-1)}`);
      // Each text names the phase; the time left joins it once the road has run a second, which
      // an unpaced road on a fast machine may not: paced-press-refuses-leaving shows it.
      const texts = progress.map(([, text]) => text);
      assert.ok(texts.every((text) => /^(program memory|EEPROM) (write|verify) \d+%(, \d+:\d\d left)?$/.test(text)),
                texts.filter((_, i) => i % 100 === 0).join(' | '));
      const port = await page.evaluate(() => {
        const last = window.korvelStandIn.lastPort;
        return { opened: last.opened, signals: last.signals, open: last.readable !== null };
      });
      assert.deepEqual(port.opened, { baudRate: 19200, dataBits: 8, stopBits: 1, parity: 'none',
                                      flowControl: 'none' });
      // Asserted at open, then the pulse: DTR off, DTR on again; RTS never moves.
      assert.deepEqual(port.signals, [{ dataTerminalReady: true, requestToSend: true },
                                      { dataTerminalReady: false }, { dataTerminalReady: true }]);
      assert.equal(port.open, false, 'the port is closed after the press');
      await simulator.stop();
      assertDumpEqualsImage(simulator, 'bootloader');
    });
  },

  // The socket road, answered from the keyboard: Yes is the box's first button and has the
  // focus, Enter takes it; the closing box's OK likewise.
  async 'socket-road-yes'() {
    await withBridge(['--firmware-version', '120'], async (page, simulator) => {
      await choosePort(page);
      await page.focus('#update');
      await page.keyboard.press('Enter');
      await harness.waitForEvent(page, (event) => event === kQuestion);
      await shot(page, 'question');
      assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Yes');
      await page.keyboard.press('Enter');
      await harness.waitForEvent(page, (event) => event.startsWith('box0:'));
      await shot(page, 'closing-box');
      await page.keyboard.press('Enter');
      await harness.waitForPressEnd(page);
      await shot(page, 'completed');
      const events = await harness.recordedEvents(page);
      assert.deepEqual(shown(events), [...kSocketTexts, 'end:upgraded']);
      // The status line reads "Current operation": the detail line says what to do next.
      assert.equal(await page.textContent('#status-line'), 'Current operation');
      assert.equal(detail(events), kCompletion);
      assert.equal(await page.textContent('#progress-text'), 'update completed 100%');
      await simulator.stop();
      assertDumpEqualsImage(simulator, 'socket');
    });
  },

  // No to the question: nothing more is sent, "Connecting...." stays, the detail line says
  // nothing was started.
  async 'socket-road-no'() {
    await withBridge(['--firmware-version', '120'], async (page, simulator, bridge) => {
      await choosePort(page);
      await page.click('#update');
      await harness.waitForEvent(page, (event) => event === kQuestion);
      const sentBeforeAnswer = bridge.relayed.toSimulator;
      await harness.answer(page, 'No');
      await harness.waitForPressEnd(page);
      await shot(page, 'after-no');
      const events = await harness.recordedEvents(page);
      assert.deepEqual(shown(events), ['status:Connecting....', kQuestion, 'end:failed']);
      assert.equal(await page.textContent('#status-line'), 'Connecting....');
      assert.equal(bridge.relayed.toSimulator, sentBeforeAnswer, 'nothing is sent after No');
      assert.match(detail(events), /nothing/i, 'the detail line says what No did');
    });
  },

  // A read-back that differs: the lettered box with the stop icon, then the numbered status
  // text, then the detail line with what it means.
  async 'fault-rule'() {
    await withBridge(['--fault', 'corrupt@flash-verify:3'], async (page) => {
      await choosePort(page);
      await page.click('#update');
      await harness.waitForEvent(page, (event) => event === 'box16:Communication error 15b');
      assert.equal(await page.isVisible('#box-icon'), true, 'the stop icon');
      await shot(page, 'error-box');
      await harness.answer(page, 'OK');
      await harness.waitForPressEnd(page);
      await shot(page, 'failed');
      const events = await harness.recordedEvents(page);
      assert.deepEqual(shown(events), ['status:Connecting....', 'status:Upgrading.... please wait!',
                                       'box16:Communication error 15b',
                                       'status:Communication error 15!', 'end:failed']);
      assert.match(detail(events), /read back differs/);
      assert.equal(await page.isVisible('#detail-line'), true);
    });
  },

  // The adapter is pulled out during the program-memory write: the press fails at once with the
  // write's texts (no five-second wait for a reply that cannot come), and after the user
  // chooses the port again the next press finishes the road.
  async 'unplug-mid-road'() {
    await withBridge([], async (page, simulator) => {
      await choosePort(page);
      await page.evaluate(() => { window.korvelStandIn.lastPort.unplugAfter = 20000; });
      await page.click('#update');
      await harness.waitForEvent(page, (event) => event === 'status:Upgrading.... please wait!');
      await page.waitForFunction(() => window.korvelStandIn.lastPort.unplugged);
      const unpluggedAt = Date.now();
      await harness.waitForEvent(page, (event) => event.startsWith('box16:'));
      const boxShownMs = Date.now() - unpluggedAt;
      await shot(page, 'unplugged-box');
      await harness.answer(page, 'OK');
      await harness.waitForPressEnd(page);
      await shot(page, 'unplugged');
      const first = await harness.recordedEvents(page);
      assert.deepEqual(shown(first).slice(-3), ['box16:Communication error 14a',
                                                'status:Communication error 14!', 'end:failed']);
      // Before the reply timeout (5 s) could have ended the wait: the unplug itself ended it.
      assert.ok(boxShownMs < 5000, `the failure showed ${boxShownMs} ms after the unplug`);
      // The browser said the adapter went: the words say unplugged, not a cable to check.
      assert.match(detail(first), /^The port was unplugged during the program-memory write\. Plug it in again/);

      // Pressed again on the port that is gone: it cannot open, and the page says why.
      await page.click('#update');
      await harness.waitForPressEnd(page, 20000, first.length);
      const again = (await harness.recordedEvents(page)).slice(first.length);
      assert.deepEqual(shown(again), ['status:Connecting....', 'status:Communication error 2!', 'end:failed']);
      assert.match(detail(again), /^Cannot open USB serial 0403:6001: its adapter has been unplugged\. Press COM Settings/);
      await shot(page, 'pressed-again-unplugged');

      await choosePort(page);
      assert.equal(await page.textContent('#port-name'), 'USB serial 0403:6001 (2)');
      const from = first.length + again.length;
      await page.click('#update');
      await harness.waitForPressEnd(page, 120000, from);
      await shot(page, 'second-press');
      const second = (await harness.recordedEvents(page)).slice(from);
      // The programmer was left in its bootloader: the probe finds it there and the transfer
      // runs again from the start.
      assert.deepEqual(shown(second), [...kBootloaderTexts, 'end:upgraded']);
      await simulator.stop();
      assertDumpEqualsImage(simulator, 'bootloader');
    });
  },

  // A port that will not open: "Communication error 2!" and no box, as on every platform, and
  // the detail line with the reason and the fix.
  async 'open-failures'() {
    const table = [
      ['no-port', async () => {},
       /^Cannot open the port: no port has been chosen yet\. Press COM Settings/],
      ['in-use', async (page) => {
        await choosePort(page);
        await page.evaluate(() => { window.korvelStandIn.lastPort.refuseOpen = 'NetworkError'; });
      }, /^Cannot open USB serial 0403:6001: the port is in use by another program\. Close any other program/],
      ['refused', async (page) => {
        await choosePort(page);
        await page.evaluate(() => { window.korvelStandIn.lastPort.refuseOpen = 'SecurityError'; });
      }, /^Cannot open USB serial 0403:6001: .*\. Allow this site to use serial ports/],
    ];
    for (const [name, arrange, wanted] of table) {
      await withBridge([], async (page) => {
        await arrange(page);
        await page.click('#update');
        await harness.waitForPressEnd(page, 20000);
        await shot(page, name);
        const events = await harness.recordedEvents(page);
        assert.deepEqual(shown(events), ['status:Connecting....', 'status:Communication error 2!',
                                         'end:failed'], name);
        assert.match(detail(events), wanted, name);
        assert.doesNotMatch(detail(events), /\.\./, `${name}: one full stop after the browser's reason`);
      });
    }
  },

  // A port granted on an earlier visit is the one the page starts with.
  async 'remembered-port'() {
    await withBridge([], async (page) => {
      assert.equal(await page.textContent('#port-name'), 'USB serial 0403:6001');
      await page.click('#update');
      await harness.waitForPressEnd(page);
      assert.deepEqual(shown(await harness.recordedEvents(page)), [...kBootloaderTexts, 'end:upgraded']);
    }, { grantedBefore: true });
  },

  // The simulated programmer inside the page, both roads at once; no bridge, no port.
  async 'simulated-programmer'() {
    await withoutBridge(async (page) => {
      await page.check('#use-simulated');
      await page.check('input[value=at-once]');
      await shot(page, 'chosen');
      await page.click('#update');
      await harness.waitForPressEnd(page);
      let events = await harness.recordedEvents(page);
      assert.deepEqual(shown(events), [...kBootloaderTexts, 'end:upgraded']);
      assert.equal(await page.textContent('#detail-line'),
                   'The simulated programmer now holds the carried firmware.');

      await page.check('input[value=socket]');
      const from = events.length;
      await page.click('#update');
      await harness.waitForEvent(page, (event) => event === kQuestion, 10000, from);
      await harness.answer(page, 'Yes');
      await harness.waitForEvent(page, (event) => event.startsWith('box0:'), 60000, from);
      await harness.answer(page, 'OK');
      await harness.waitForPressEnd(page, 60000, from);
      await shot(page, 'socket-done');
      events = (await harness.recordedEvents(page)).slice(from);
      assert.deepEqual(shown(events), [...kSocketTexts, 'end:upgraded']);
      assert.equal(await page.textContent('#detail-line'), 
                   "The chip in the simulated programmer's ZIP socket now holds the carried firmware.");
      // Simulated programmers are counted apart from real ones.
      assert.equal(await page.textContent('#updated-count'),
                   'Programmers updated in this visit: 0; simulated: 2');
      assert.equal(await page.textContent('#update-another'), 'Update another simulated programmer');
    });
  },

  // At line speed the press takes the line's time, and leaving the page meanwhile is refused.
  async 'paced-press-refuses-leaving'() {
    await withoutBridge(async (page) => {
      await page.check('#use-simulated');
      await page.click('#update');
      await harness.waitForEvent(page, (event) => event === 'status:Upgrading.... please wait!');
      // The time left shows once the road has run a second: of a 38 s road a few per cent, not
      // all of it, and most of the road still to come.
      await page.waitForFunction(() =>
        / left$/.test(document.getElementById('progress-text').textContent));
      const progress = await page.evaluate(() => document.getElementById('progress-bar').value);
      assert.ok(progress > 0 && progress < 150, `progress ${progress} of 1000 when the time left shows`);
      assert.match(await page.textContent('#progress-text'), /^program memory write \d+%, 0:(2\d|3\d|4\d) left$/);
      await shot(page, 'paced');
      let asked = null;
      page.on('dialog', async (dialog) => {
        asked = dialog.type();
        await dialog.dismiss();
      });
      await page.close({ runBeforeUnload: true });
      await new Promise((resolve) => setTimeout(resolve, 500));
      assert.equal(asked, 'beforeunload', 'leaving during a press asks first');
    });
  },

  // After a completed press, one click on "Update another programmer" chooses the next port and
  // runs its press on the page as it stands; the page counts the programmers of this visit. Two
  // simulated programmers, one after the other.
  async 'another-programmer'() {
    const simulators = await withProgrammers([[], []], async (browser, site, _, bridges) => {
      const { page, problems } = await harness.openPage(browser, site.url,
                                                        { bridgeUrls: bridges.map((b) => b.url) });
      assert.equal(await page.isVisible('#update-another'), false, 'not before a completed press');
      await page.evaluate(() => { window.korvelSamePage = true; });
      await choosePort(page);
      await page.click('#update');
      await harness.waitForPressEnd(page);
      const first = await harness.recordedEvents(page);
      assert.deepEqual(shown(first), [...kBootloaderTexts, 'end:upgraded']);
      assert.equal(await page.textContent('#updated-count'), 'Programmers updated in this visit: 1');
      await shot(page, 'first-done');

      await page.click('#update-another');
      await harness.waitForPressEnd(page, 120000, first.length);
      const second = (await harness.recordedEvents(page)).slice(first.length);
      assert.deepEqual(shown(second), [...kBootloaderTexts, 'end:upgraded']);
      assert.equal(await page.textContent('#port-name'), 'USB serial 0403:6001 (2)');
      assert.equal(await page.textContent('#updated-count'), 'Programmers updated in this visit: 2');
      assert.equal(await page.evaluate(() => window.korvelSamePage), true, 'the page was not reloaded');
      assert.deepEqual(bridges.map((bridge) => bridge.relayed.opens), [1, 1], 'one press on each');
      await shot(page, 'second-done');
      assert.deepEqual(problems, [], 'the page raised errors');
    });
    for (const simulator of simulators)
      assertDumpEqualsImage(simulator, 'bootloader');
  },

  // Hosted where the module cannot load, the page says in plain words what it needs and how,
  // never Emscripten's raw words; under the policy it asks for, it starts.
  async 'hosting-failures'() {
    const table = [
      ['csp', { headers: { 'Content-Security-Policy': "default-src 'self'" } },
       /security policy \(its Content-Security-Policy\) does not let the page run its updater/,
       /^What you can do: reload the page, or open it in another browser\. If it still cannot start, tell whoever keeps this website that its Content-Security-Policy must allow WebAssembly \('wasm-unsafe-eval'\)\.$/],
      ['file', { url: () => 'file://' + path.resolve(options.site, 'index.html') },
       /opened from a file on disk/,
       /^What you can do: open the page from the web address where it is published\.$/],
    ];
    for (const [name, pageOptions, why, fix] of table) {
      await withoutBridge(async (page) => {
        await shot(page, name);
        assert.match(await page.textContent('#load-failure-why'), why, name);
        assert.match(await page.textContent('#load-failure-fix'), fix, name);
        // The builder's words are for the console, not for a visitor.
        assert.doesNotMatch(await page.textContent('body'), /scripts\/web|http or https/, name);
        assert.equal(await page.textContent('#status-line'), 'The page could not start.', name);
        assert.doesNotMatch(await page.textContent('body'), /ASSERTIONS|Failed to fetch|Aborted/, name);
        assert.equal(await page.isDisabled('#update'), true, name);
      }, { ...pageOptions, loadFails: true, allowProblems: true });
    }
    await withoutBridge(async (page) => {
      assert.equal(await page.isVisible('#load-failure'), false);
    }, { headers: { 'Content-Security-Policy': "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'" } });
  },

  // A browser without Web Serial says which browsers work, and the simulated programmer still
  // runs; so does a page that is not in a secure context.
  async 'no-web-serial'() {
    await withoutBridge(async (page) => {
      assert.equal(await page.isVisible('#no-serial'), true);
      assert.match(await page.textContent('#no-serial'), /Chrome, Edge/);
      assert.match(await page.textContent('#no-serial-why'), /no Web Serial/);
      // What cannot act here says why; the simulated programmer cannot be unticked.
      assert.equal(await page.isDisabled('#com-settings'), true);
      assert.match(await page.textContent('#com-settings-why'), /^COM Settings cannot act here/);
      assert.equal(await page.isChecked('#use-simulated'), true);
      assert.equal(await page.isDisabled('#use-simulated'), true);
      assert.equal(await page.isVisible('#simulated-why'), true);
      await shot(page, 'message');
      await page.check('input[value=at-once]');
      await page.click('#update');
      await harness.waitForPressEnd(page);
      assert.deepEqual(shown(await harness.recordedEvents(page)), [...kBootloaderTexts, 'end:upgraded']);
      // "Update another" is another simulated programmer, never a dead end.
      await page.click('#update-another');
      await harness.waitForEvent(page, (event) => event === 'end:upgraded', 60000,
                                 (await harness.recordedEvents(page)).length);
      assert.equal(await page.textContent('#updated-count'),
                   'Programmers updated in this visit: 0; simulated: 2');
      await page.click('#view-station');
      assert.equal(await page.isDisabled('#station-add'), true);
      assert.equal(await page.isDisabled('#station-watch'), true);
      assert.equal(await page.isVisible('#station-why'), true);
      assert.equal(await page.isChecked('#station-use-simulated'), true);
      await shot(page, 'station');
    }, { noSerial: true });
    await withoutBridge(async (page) => {
      assert.equal(await page.evaluate(() => window.isSecureContext), false);
      assert.match(await page.textContent('#no-serial-why'), /secure connection/);
      await shot(page, 'not-secure');
    }, { browserArgs: ['--host-resolver-rules=MAP korvel.test 127.0.0.1'],
         url: (site) => `http://korvel.test:${site.port}/` });
  },

  // A new build put where the old one was, with another image: the returning visitor's browser,
  // which keeps what the server lets it keep, runs the new build on the next visit and after a
  // reload, and the new image is what reaches the programmer.
  async 'next-build'() {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'korvel-site-'));
    const putUp = (build) => {
      fs.rmSync(folder, { recursive: true, force: true });
      fs.cpSync(path.resolve(build), folder, { recursive: true });
    };
    putUp(options.site);
    const carried = async (page) => {
      await page.click('#about');
      const lines = await page.textContent('#about-lines');
      await page.click('#about-ok');
      return lines.match(/Carries (\S+?)[ ,]/)[1];
    };
    let simulators = [];
    try {
      simulators = await withProgrammers([[], []], async (browser, site, _, bridges) => {
        const { page, problems } = await harness.openPage(browser, site.url, { bridgeUrl: bridges[0].url });
        assert.equal(await carried(page), path.basename(options.firmware));
        await choosePort(page);
        await page.click('#update');
        const first = await harness.waitForPressEnd(page);
        assert.deepEqual(shown((await harness.recordedEvents(page)).slice(0, first + 1)),
                         [...kBootloaderTexts, 'end:upgraded']);

        putUp(options['next-site']);
        for (const visit of ['next-visit', 'reload']) {
          if (visit === 'reload')
            await page.reload();
          else
            await page.goto(site.url);
          await harness.waitUntilStarted(page);
          assert.equal(await carried(page), path.basename(options['next-firmware']), visit);
          await shot(page, visit);
        }
        await choosePort(page);
        await page.evaluate((url) => { window.korvelStandIn.lastPort.bridgeUrl = url; }, bridges[1].url);
        await page.click('#update');
        await harness.waitForPressEnd(page);
        assert.deepEqual(shown(await harness.recordedEvents(page)), [...kBootloaderTexts, 'end:upgraded']);
        assert.deepEqual(problems, [], 'the page raised errors');
      }, folder);
    } finally {
      fs.rmSync(folder, { recursive: true, force: true });
    }
    assertDumpEqualsImage(simulators[0], 'bootloader');
    assertDumpEqualsImage(simulators[1], 'bootloader', options['next-firmware']);
  },

  // Under the updater's name the server gives other contents (another build's korvel.wasm): the
  // page says so in plain words and takes no press.
  async 'other-module'() {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'korvel-site-'));
    fs.cpSync(path.resolve(options.site), folder, { recursive: true });
    const wasm = (dir) => fs.readdirSync(dir).find((name) => name.endsWith('.wasm'));
    const named = wasm(folder);
    fs.copyFileSync(path.join(options['next-site'], wasm(options['next-site'])), path.join(folder, named));
    try {
      await withoutBridge(async (page) => {
        await shot(page, 'refused');
        assert.match(await page.textContent('#load-failure-why'),
                     new RegExp(`^The updater this page received \\(${named.replace(/\./g, '\\.')}\\) is not the one the page names`));
        assert.match(await page.textContent('#load-failure-fix'), /^What you can do: reload the page/);
        assert.equal(await page.isDisabled('#update'), true);
        assert.equal(await page.isVisible('#controls'), false);
      }, { site: folder, loadFails: true, allowProblems: true });
    } finally {
      fs.rmSync(folder, { recursive: true, force: true });
    }
  },

  // The station view with eight simulated programmers at once, both roads in turn: each socket
  // road asks on its own row while the others go on, and each row ends as its own road did (Yes,
  // No, a stop); then one paced road stopped from its row, and its record.
  async 'station-simulated'() {
    await withoutBridge(async (page) => {
      await page.click('#view-station');
      await shot(page, 'empty');
      // No row yet: Update all has nothing to act on and says what to do, Stop all nothing to stop.
      assert.equal(await page.isDisabled('#station-update-all'), true);
      assert.equal(await page.isDisabled('#station-stop-all'), true);
      assert.match(await page.textContent('#station-empty'), /^No programmer yet: Add a programmer/);
      await page.check('#station-use-simulated');
      await page.selectOption('#station-count', '8');
      await page.selectOption('#station-speed', 'at-once');
      const rows = page.locator('#station-rows > li:visible');
      assert.equal(await rows.count(), 8);
      await page.click('#station-update-all');
      const row = (n) => rows.nth(n - 1);
      for (const n of [2, 4, 6, 8])
        await row(n).locator('.row-question').waitFor();
      await shot(page, 'questions');
      await assertInsideStation(page, 'running');
      assert.match(await row(2).locator('.row-question').textContent(), /Put PIC 18F252 in ZIP socket/);
      await row(2).getByRole('button', { name: 'Yes', exact: true }).click();
      await row(4).getByRole('button', { name: 'No', exact: true }).click();
      await row(6).getByRole('button', { name: 'Yes', exact: true }).click();
      await row(8).getByRole('button', { name: 'Stop', exact: true }).click();
      await page.waitForFunction(() => [...document.querySelectorAll('#station-rows > li')]
        .filter((li) => !li.hidden).every((li) => li.dataset.result));
      await shot(page, 'ended');
      const results = await rows.evaluateAll((items) => items.map((li) => li.dataset.result));
      assert.deepEqual(results, ['completed', 'completed', 'completed', 'failed', 'completed',
                                 'completed', 'completed', 'stopped']);
      assert.equal(await row(2).locator('.row-road').textContent(), 'Road: socket');
      assert.equal(await row(1).locator('.row-road').textContent(), 'Road: bootloader');
      assert.match(await row(4).locator('.row-result').textContent(), /^Failed/);
      assert.equal(await page.textContent('#station-count-line'),
                   'Programmers updated in this visit: 0; simulated: 6');
      for (const [name, viewport] of [['phone', { width: 390, height: 844 }],
                                      ['desktop', { width: 1280, height: 800 }]]) {
        await page.setViewportSize(viewport);
        const overflow = await page.evaluate(() =>
          document.documentElement.scrollWidth - document.documentElement.clientWidth);
        assert.equal(overflow, 0, `${name}: the station is wider than the window`);
        await assertInsideStation(page, name);
        await shot(page, `ended-${name}`);
      }

      // One paced road, stopped from its row at the next exchange.
      await page.selectOption('#station-count', '1');
      await page.selectOption('#station-road', 'bootloader');
      await page.selectOption('#station-speed', 'paced');
      await row(1).getByRole('button', { name: 'Update', exact: true }).click();
      await page.waitForFunction(() => document.querySelector('#station-rows > li:not([hidden]) progress').value > 20);
      await shot(page, 'paced');
      const refusesLeaving = () => page.evaluate(() => {
        const leaving = new Event('beforeunload', { cancelable: true });
        window.dispatchEvent(leaving);
        return leaving.defaultPrevented;
      });
      assert.equal(await refusesLeaving(), true, 'leaving while a road runs asks first');
      await row(1).getByRole('button', { name: 'Stop', exact: true }).click();
      await page.waitForFunction(() => document.querySelector('#station-rows > li:not([hidden])').dataset.result);
      assert.equal(await row(1).getAttribute('data-result'), 'stopped');
      assert.equal(await refusesLeaving(), false, 'once no road runs, the page may be left');
      assert.match(await row(1).locator('.row-result').textContent(),
                   /^Stopped: Communication error 14aStopped from the page during the program memory write: update it again to finish\.$/);
      const [download] = await Promise.all([page.waitForEvent('download'),
                                            row(1).getByRole('button', { name: 'Save record' }).click()]);
      const lines = fs.readFileSync(await download.path(), 'utf8').trimEnd().split('\n').map(JSON.parse);
      assert.deepEqual(Object.keys(lines[0]), ['time', 'port', 'kind', 'text']);
      assert.equal(lines[0].text, 'Connecting....');
      const end = lines[lines.length - 1];
      assert.deepEqual([end.kind, end.result, end.exit, end.road], ['end', 'stopped', 130, 'bootloader']);
    }, { viewport: { width: 1280, height: 800 } });
  },

  // Four granted ports on four programmers, all at once in the station view, watched: the
  // bootloader road, the socket road (asked on its row), a faulted programmer, and one pulled out
  // mid-road and plugged in again, which is updated once more without any chooser. Each record
  // holds what korvel-update --report writes for the same road.
  async 'station-ports'() {
    const roads = [['bootloader', []], ['socket', ['--firmware-version', '120']],
                   ['faulted', ['--fault', 'corrupt@flash-verify:3']], ['replugged', []]];
    const records = [];
    const simulators = await withProgrammers(roads.map(([, args]) => args), async (browser, site, _, bridges) => {
      const { page, problems } = await harness.openPage(browser, site.url, {
        bridgeUrls: bridges.map((bridge) => bridge.url), grantedBefore: roads.length,
        viewport: { width: 1280, height: 800 } });
      await page.click('#view-station');
      const rows = page.locator('#station-rows > li:visible');
      assert.deepEqual(await rows.locator('.row-name').allTextContents(),
                       ['USB serial 0403:6001', 'USB serial 0403:6001 (2)', 'USB serial 0403:6001 (3)',
                        'USB serial 0403:6001 (4)']);
      await page.check('#station-watch');
      await page.evaluate(() => { window.korvelStandIn.ports[3].unplugAfter = 20000; });
      const rowEnds = () => page.evaluate(() => [...document.querySelectorAll('#station-rows > li')]
        .map((li) => li.dataset.result || ''));
      await page.click('#station-update-all');
      await rows.nth(1).locator('.row-question').waitFor();
      await shot(page, 'question');
      await rows.nth(1).getByRole('button', { name: 'Yes', exact: true }).click();
      await page.waitForFunction(() => window.korvelStandIn.ports[3].unplugged);
      await page.waitForFunction(() => document.querySelectorAll('#station-rows > li')[3].dataset.result);
      assert.equal((await rowEnds())[3], 'failed');
      assert.match(await rows.nth(3).locator('.row-result').textContent(),
                   /^Failed: Communication error 14aThe port was unplugged during the program-memory write\./);
      await shot(page, 'unplugged');
      records.push(await saveRecord(page, rows.nth(3)));

      // Plugged in again: watched, it is updated without a chooser.
      await page.evaluate(() => window.korvelStandIn.ports[3].plugIn());
      await page.waitForFunction(() => [...document.querySelectorAll('#station-rows > li')]
        .every((li) => li.dataset.result && !li.querySelector('.row-actions button').disabled), null,
                                 { timeout: 120000 });
      await shot(page, 'ended');
      const ends = await rowEnds();
      assert.deepEqual(ends, ['completed', 'completed', 'failed', 'completed'],
                       `rows ended ${ends.join(', ')}: ` +
                       (await rows.locator('.row-result').allTextContents()).join(' | '));
      assert.equal(await rows.nth(2).locator('.row-box').textContent(), 'Communication error 15b');
      assert.deepEqual(bridges.map((bridge) => bridge.relayed.opens), [1, 1, 1, 2]);
      for (let n = 0; n < 3; ++n)
        records.push(await saveRecord(page, rows.nth(n)));
      await page.setViewportSize({ width: 390, height: 844 });
      await shot(page, 'ended-phone');
      assert.deepEqual(problems, [], 'the page raised errors');
    });
    assertDumpEqualsImage(simulators[0], 'bootloader');
    assertDumpEqualsImage(simulators[1], 'socket');
    assertDumpEqualsImage(simulators[3], 'bootloader');

    // The same roads from the command line: the same lines, times and time left aside, each
    // under its own port's name.
    const [replugged, ...others] = records;
    for (const [index, record] of [[0, others[0]], [1, others[1]], [2, others[2]]]) {
      const [name, args] = roads[index];
      assert.deepEqual(comparable(record), comparable(await commandLineRecord(args)), name);
    }
    assert.deepEqual(comparable(replugged).filter((line) => line.kind === 'end').map((line) => line.result),
                     ['failed']);
  },

  // Readable at 200 % zoom on a narrow window: nothing runs off the side, every control shows.
  async 'zoom-and-narrow'() {
    for (const [name, viewport, scale] of [['zoom-200', { width: 360, height: 700 }, 2],
                                           ['narrow', { width: 320, height: 640 }, 1]]) {
      await withoutBridge(async (page) => {
        const overflow = await page.evaluate(() =>
          document.documentElement.scrollWidth - document.documentElement.clientWidth);
        assert.equal(overflow, 0, `${name}: the page is wider than the window`);
        for (const id of ['com-settings', 'about', 'update', 'status-line'])
          assert.equal(await page.isVisible('#' + id), true, `${name}: #${id} shows`);
        await shot(page, name);
        await page.click('#about');
        await shot(page, name + '-about');
        await page.keyboard.press('Enter');
        assert.equal(await page.isVisible('#about-box'), false, 'Enter closes the About box');
      }, { viewport, scale });
    }
  },
};

async function main() {
  const run = cases[caseName];
  if (!run) {
    console.error(`page_test.js: no case "${caseName}"; cases: ${Object.keys(cases).join(', ')}`);
    process.exit(2);
  }
  await run();
  console.log(`${caseName}: passed`);
}

main().catch((error) => {
  console.error(`${caseName}: FAILED\n${error.stack || error}`);
  process.exit(1);
});
