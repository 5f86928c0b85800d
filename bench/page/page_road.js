#!/usr/bin/env node
// The page's side of korvel-bench: what the page costs to fetch, how soon it takes a press,
// and one paced bootloader road through it (the serial stand-in relaying to korvel-sim --pace
// over the loopback bridge), timed from the click until the press has ended.
//
// Beside it, on a simulator and bridge of their own, the road's requests are replayed through
// the same stand-in by a bare script in the browser (write, read the reply's length, nothing
// else): what that takes is the bridge's and the simulator's, and what the page takes beyond it
// is its own.
//
// Then, with --station-roads N, N paced bootloader roads at once in the station view, each on a
// korvel-sim and bridge of its own, timed from Update all until every row has ended.
//
//   page_road.js --site DIR --simulator PATH --replay FILE [--firmware-version N]
//                [--station-roads N]
// FILE holds the road's exchanges as JSON: [[request as hex, reply bytes], ...].
// Prints "name value" lines: transfer-bytes, transfer-gzip-bytes (html + js + wasm + css that
// index.html names), ready-ms (navigation start to the page taking presses), press-seconds,
// line-bytes (what crossed the bridge both ways), upgraded 0|1, replay-seconds, and
// station-seconds, station-completed (rows that completed), station-longest-task-ms.
'use strict';

const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const harness = require('../../tests/web/web_harness');

const options = {};
const args = process.argv.slice(2);
for (let i = 0; i < args.length; i += 2)
  options[args[i].replace(/^--/, '')] = args[i + 1];

async function main() {
  const site = path.resolve(options.site);
  let bytes = 0;
  let gzipped = 0;
  // The files go by names made from their contents: index.html says which.
  const index = fs.readFileSync(path.join(site, 'index.html'), 'utf8');
  const named = [...index.matchAll(/(?:src|href)="([^"]+\.(?:js|wasm|css))"/g)].map((match) => match[1]);
  for (const name of ['index.html', ...new Set(named)]) {
    const body = fs.readFileSync(path.join(site, name));
    bytes += body.length;
    gzipped += zlib.gzipSync(body, { level: 9 }).length;
  }
  console.log(`transfer-bytes ${bytes}`);
  console.log(`transfer-gzip-bytes ${gzipped}`);

  const served = await harness.serveSite(site);
  const simulatorArgs = ['-q', '--pace', '--firmware-version', options['firmware-version'] || '130'];
  const simulator = await harness.startSimulator(options.simulator, simulatorArgs);
  const bridge = await harness.startBridge(simulator.symlink);
  const replaySimulator = await harness.startSimulator(options.simulator, simulatorArgs);
  const replayBridge = await harness.startBridge(replaySimulator.symlink);
  const browser = await harness.launchBrowser();
  try {
    const { page } = await harness.openPage(browser, served.url, { bridgeUrl: bridge.url });
    const readyMs = await page.evaluate(() => new Promise((resolve) => {
      // The page may be ready already: then the time it became so is in the performance log.
      const mark = performance.getEntriesByName('korvel-ready')[0];
      if (mark)
        resolve(mark.startTime);
      else
        document.addEventListener('korvel:ready', () => resolve(performance.now()));
    }));
    console.log(`ready-ms ${readyMs.toFixed(1)}`);
    const replay = replaySeconds(browser, served.url, replayBridge.url,
                                 JSON.parse(fs.readFileSync(options.replay, 'utf8')));
    await page.click('#com-settings');
    await page.waitForFunction(() => document.getElementById('port-name').textContent.startsWith('USB'));
    const started = await page.evaluate(() => {
      window.korvelPressStart = performance.now();
      document.addEventListener('korvel:press-end', () => {
        window.korvelPressSeconds = (performance.now() - window.korvelPressStart) / 1000;
      }, { once: true });
      document.getElementById('update').click();
      return true;
    });
    if (!started)
      throw new Error('the press did not start');
    await page.waitForFunction(() => window.korvelPressSeconds !== undefined, null,
                               { timeout: 180000, polling: 50 });
    const seconds = await page.evaluate(() => window.korvelPressSeconds);
    const events = await harness.recordedEvents(page);
    console.log(`press-seconds ${seconds.toFixed(6)}`);
    console.log(`line-bytes ${bridge.relayed.toSimulator + bridge.relayed.toPage}`);
    console.log(`upgraded ${events.includes('end:upgraded') ? 1 : 0}`);
    console.log(`replay-seconds ${(await replay).toFixed(6)}`);
    if (options['station-roads'])
      await stationRoads(browser, served.url, Number(options['station-roads']), simulatorArgs);
  } finally {
    await browser.close();
    await bridge.close();
    await replayBridge.close();
    await simulator.stop();
    await replaySimulator.stop();
    served.close();
  }
}

// The bare replay, in a page of its own: the stand-in's port opened, then each request written
// and its reply read in full, with no pauses.
async function replaySeconds(browser, url, bridgeUrl, exchanges) {
  const { page } = await harness.openPage(browser, url, { bridgeUrl });
  return page.evaluate(async (script) => {
    const port = await navigator.serial.requestPort();
    await port.open({ baudRate: 19200 });
    const writer = port.writable.getWriter();
    const reader = port.readable.getReader();
    let pending = 0;
    const started = performance.now();
    for (const [hex, replyBytes] of script) {
      if (hex)
        await writer.write(Uint8Array.from(hex.match(/../g), (pair) => parseInt(pair, 16)));
      for (pending += replyBytes; pending > 0;) {
        const { value, done } = await reader.read();
        if (done)
          throw new Error('the replay\'s line ended');
        pending -= value.length;
      }
    }
    const seconds = (performance.now() - started) / 1000;
    reader.releaseLock();
    writer.releaseLock();
    await port.close();
    return seconds;
  }, exchanges);
}

// `count` paced roads at once in the station view: Update all until every row has ended.
async function stationRoads(browser, url, count, simulatorArgs) {
  const simulators = [];
  const bridges = [];
  try {
    for (let n = 0; n < count; ++n) {
      simulators.push(await harness.startSimulator(options.simulator, simulatorArgs));
      bridges.push(await harness.startBridge(simulators[n].symlink));
    }
    const { page } = await harness.openPage(browser, url, {
      bridgeUrls: bridges.map((bridge) => bridge.url), grantedBefore: count });
    await page.click('#view-station');
    // How responsive the page stays meanwhile: its longest task (Chromium reports those over
    // 50 ms; none is 0).
    const { seconds, longestTaskMs } = await page.evaluate((rows) => new Promise((resolve) => {
      let ended = 0;
      let longest = 0;
      const tasks = new PerformanceObserver((list) => {
        for (const entry of list.getEntries())
          longest = Math.max(longest, entry.duration);
      });
      tasks.observe({ type: 'longtask' });
      const started = performance.now();
      document.addEventListener('korvel:row-end', () => {
        if (++ended === rows) {
          tasks.disconnect();
          resolve({ seconds: (performance.now() - started) / 1000, longestTaskMs: longest });
        }
      });
      document.getElementById('station-update-all').click();
    }), count);
    const completed = await page.evaluate(() => [...document.querySelectorAll('#station-rows > li')]
      .filter((li) => li.dataset.result === 'completed').length);
    console.log(`station-seconds ${seconds.toFixed(6)}`);
    console.log(`station-longest-task-ms ${longestTaskMs.toFixed(1)}`);
    console.log(`station-completed ${completed}`);
  } finally {
    for (const bridge of bridges)
      await bridge.close();
    for (const simulator of simulators)
      await simulator.stop();
  }
}

main().catch((error) => {
  console.error(`page_road.js: ${error.stack || error}`);
  process.exit(1);
});
