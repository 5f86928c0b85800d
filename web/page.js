// The page is the window: it shows what the update procedure says and asks, and nothing more.
// The procedure itself, both roads, the simulated programmer and the serial port's timeouts
// are the C++ of every other front end, compiled into korvel.wasm; this script only draws,
// chooses the port in the browser's chooser and runs one press at a time in this view; the
// station view (station.js) runs several, each in a module instance of its own.
//
// For whoever embeds or tests the page, it announces on `document`:
//   korvel:ready                                   the module is loaded, the page takes presses
//   korvel:status  {text}                          a status line text
//   korvel:box     {text, style}                   a box is shown
//   korvel:detail  {text}                          the detail line after a press ('' hides it)
//   korvel:progress {permille, text}               the whole road's progress bar moved
//   korvel:press-end {upgraded, updated, simulated} a press ended; `updated`: the programmers
//                                                  updated in this visit so far, `simulated`:
//                                                  the simulated ones, apart
//   korvel:load-failed {text}                      the module did not load; the page says why
'use strict';

(() => {
  // The box styles and answers are the C++ side's: BOX_STYLE and BOX_ANSWER come from
  // box_styles.js, which the build writes from the procedure's own header
  // (web/page_constants.cpp).
  // The page's counterpart of the settings file: which granted port the last press used.
  const kPortKey = 'korvel.port';

  const $ = (id) => document.getElementById(id);
  const serial = window.isSecureContext && 'serial' in navigator ? navigator.serial : null;

  let korvel = null;          // the module
  let texts = {};             // the module's fixed texts (KorvelPageTexts)
  let pressing = false;
  let portName = '';
  let updated = 0;            // programmers updated in this visit
  let updatedSimulated = 0;   // simulated ones, counted apart
  const ports = new Map();    // name shown -> SerialPort the user granted

  function announce(name, detail) {
    document.dispatchEvent(new CustomEvent('korvel:' + name, { detail }));
  }

  // ---- The status group

  function setStatus(text) {
    $('status-line').textContent = text;
    announce('status', { text });
  }

  function setDetail(text) {
    const line = $('detail-line');
    line.textContent = text;
    line.title = text;
    line.hidden = text === '';
    announce('detail', { text });
  }

  // The bar counts the module's thousandths of the whole road (texts.roadPermille, its max).
  function showProgress(permille, text) {
    $('progress').hidden = false;
    $('status-picture').hidden = true;
    $('progress-bar').value = permille;
    $('progress-text').textContent = text;
  }

  function hideProgress() {
    $('progress').hidden = true;
    $('status-picture').hidden = false;
  }

  // A completed road's bar stays at its end and says so until the next press.
  function showCompleted() {
    if (!$('progress').hidden)
      showProgress($('progress-bar').max, texts.completedBar || '');
  }

  // The whole road's share and its text ("program memory write 37%, 0:42 left"), as the
  // module's progress service words it for every front end.
  function reportProgress(permille, text) {
    showProgress(permille, text);
    announce('progress', { permille, text });
  }

  // ---- Boxes: modal dialogs with the procedure's text and buttons; the press waits for the
  // answer.

  function messageBox(text, style) {
    const box = $('box');
    $('box-text').textContent = text;
    const stops = (style & BOX_STYLE.ICON_MASK) === BOX_STYLE.ICON_HAND;
    $('box-icon').hidden = !stops;
    box.setAttribute('role', stops ? 'alertdialog' : 'dialog');
    const buttons = $('box-buttons');
    buttons.replaceChildren();
    const choices = (style & BOX_STYLE.BUTTONS_MASK) === BOX_STYLE.YES_NO
      ? [['Yes', BOX_ANSWER.YES], ['No', BOX_ANSWER.NO]]
      : [['OK', BOX_ANSWER.OK]];
    announce('box', { text, style });
    return new Promise((resolve) => {
      const answer = (value) => {
        box.removeEventListener('cancel', onCancel);
        box.close();
        resolve(value);
      };
      // Escape is OK on a box with one button; a question has no way out but its answers.
      const onCancel = (event) => {
        event.preventDefault();
        if (choices.length === 1)
          answer(BOX_ANSWER.OK);
      };
      box.addEventListener('cancel', onCancel);
      for (const [label, value] of choices) {
        const button = document.createElement('button');
        button.type = 'button';
        button.textContent = label;
        button.addEventListener('click', () => answer(value));
        buttons.append(button);
      }
      box.showModal();
      buttons.firstElementChild.focus();
    });
  }

  function showAbout() {
    const about = $('about-box');
    about.showModal();
    $('about-ok').focus();
  }

  // ---- The port: the browser's own chooser, and the ports granted on earlier visits.

  function portLabel(port) {
    const info = port.getInfo ? port.getInfo() : {};
    const hex = (n) => n.toString(16).padStart(4, '0');
    const base = info.usbVendorId !== undefined
      ? `USB serial ${hex(info.usbVendorId)}:${hex(info.usbProductId || 0)}`
      : 'Serial port';
    for (const [name, known] of ports)
      if (known === port)
        return name;
    let name = base;
    for (let n = 2; ports.has(name); ++n)
      name = `${base} (${n})`;
    return name;
  }

  function grant(port) {
    const name = portLabel(port);
    ports.set(name, port);
    if (korvel)
      korvel.webSerial.grant(name, port);
    return name;
  }

  function choosePort(name) {
    portName = name;
    $('port-name').textContent = name || 'none chosen yet';
    try {
      if (name)
        localStorage.setItem(kPortKey, name);
    } catch (error) {
      // Storage refused (a private window): the choice lasts for this visit.
    }
  }

  async function onComSettings() {
    if (pressing || !serial)
      return;
    try {
      choosePort(grant(await serial.requestPort()));
      $('use-simulated').checked = false;
      showSimulatedOptions();
    } catch (error) {
      // The chooser was dismissed: the port stays as it was.
    }
  }

  async function rememberGrantedPorts() {
    if (!serial)
      return;
    for (const port of await serial.getPorts())
      grant(port);
    let stored = '';
    try {
      stored = localStorage.getItem(kPortKey) || '';
    } catch (error) {
      stored = '';
    }
    if (ports.has(stored))
      choosePort(stored);
    else if (ports.size)
      choosePort(ports.keys().next().value);
    serial.addEventListener('connect', (event) => {
      if (event.target && event.target !== serial)
        grant(event.target);
    });
  }

  // ---- The press

  function refuseLeaving(event) {
    event.preventDefault();
    event.returnValue = '';
  }

  function setPressing(on) {
    pressing = on;
    // The window takes no input during a press; its boxes take theirs. The update button
    // keeps its look: it is never greyed.
    $('controls').inert = on;
    $('another').inert = on;
    $('update').setAttribute('aria-disabled', on ? 'true' : 'false');
    $('window').setAttribute('aria-busy', on ? 'true' : 'false');
    if (on)
      window.addEventListener('beforeunload', refuseLeaving);
    else
      window.removeEventListener('beforeunload', refuseLeaving);
  }

  async function onUpdate() {
    if (pressing || !korvel)
      return;
    setPressing(true);
    setDetail('');
    hideProgress();
    $('update-another').hidden = true;
    let upgraded = false;
    const simulated = $('use-simulated').checked;
    try {
      if (simulated) {
        const socket = document.querySelector('input[name=road]:checked').value === 'socket';
        const paced = document.querySelector('input[name=speed]:checked').value === 'paced';
        upgraded = await korvel.ccall('KorvelPressSimulated', 'number', ['number', 'number'],
                                      [socket ? 1 : 0, paced ? 1 : 0], { async: true }) === 1;
        // Trying it out, a user wants to see that the firmware did arrive.
        if (upgraded)
          setDetail(korvel.ccall('KorvelSimulatedMemories', 'string', [], []));
      } else {
        upgraded = await korvel.ccall('KorvelPressPort', 'number', ['string'], [portName],
                                      { async: true }) === 1;
      }
    } finally {
      if (upgraded) {
        showCompleted();
        countUpdated(true, simulated);
        showUpdated();
      } else {
        hideProgress();
      }
      setPressing(false);
      announce('press-end', { upgraded: !!upgraded, updated, simulated: updatedSimulated });
    }
  }

  // ---- More than one programmer: after a completed press, one click chooses the next port and
  // starts its press; the page stays as it is, and counts.

  // Real programmers and simulated ones apart, in both views: a shop counts what it has
  // updated.
  function countText() {
    return `Programmers updated in this visit: ${updated}` +
      (updatedSimulated ? `; simulated: ${updatedSimulated}` : '');
  }

  function countUpdated(completed, simulated) {
    if (!completed)
      return;
    if (simulated)
      updatedSimulated += 1;
    else
      updated += 1;
    $('station-count-line').textContent = countText();
    if (!$('another').hidden)
      $('updated-count').textContent = countText();
  }

  function showUpdated() {
    $('updated-count').textContent = countText();
    $('update-another').textContent = $('use-simulated').checked
      ? 'Update another simulated programmer' : 'Update another programmer';
    $('update-another').hidden = false;
    $('another').hidden = false;
  }

  async function onUpdateAnother() {
    if (pressing || !korvel)
      return;
    if (!$('use-simulated').checked) {
      try {
        choosePort(grant(await serial.requestPort()));
      } catch (error) {
        return;   // the chooser was dismissed: nothing starts
      }
    }
    await onUpdate();
  }

  function showSimulatedOptions() {
    $('simulated-options').hidden = !$('use-simulated').checked;
    if (!$('another').hidden)
      showUpdated();
  }

  // ---- Start-up

  function showTexts(texts) {
    for (const element of document.querySelectorAll('[data-text]')) {
      const text = texts[element.dataset.text];
      if (text)
        element.textContent = text;
    }
    // The window's template spaces the word's letters ("U P D A T E"); the page draws the same
    // spacing with the style, so that the button's name is the word a person reads.
    for (const element of document.querySelectorAll('[data-word]')) {
      const text = texts[element.dataset.word];
      if (text)
        element.textContent = text.replace(/ /g, '');
    }
    // A build that carries the demonstration image says so beside the button, and in About.
    $('demonstration').textContent = texts.demonstration || '';
    $('demonstration').hidden = !texts.demonstration;
    const lines = $('about-lines');
    for (const text of [...(texts.aboutLines || []), texts.firmware, texts.demonstration]) {
      if (!text)
        continue;
      const line = document.createElement('p');
      line.textContent = text;
      lines.append(line);
    }
  }

  function explainMissingSerial() {
    if (serial)
      return;
    $('no-serial-why').textContent = window.isSecureContext
      ? 'This browser has no Web Serial: it cannot reach the programmer\'s serial port.'
      : 'This page was not served over a secure connection (https, or this computer\'s own ' +
        'address), so the browser does not let it reach serial ports.';
    $('no-serial').hidden = false;
    // What cannot act here says why: COM Settings has no port to offer, and the simulated
    // programmer is the only one the page can reach.
    $('com-settings').disabled = true;
    $('com-settings-why').hidden = false;
    $('use-simulated').checked = true;
    $('use-simulated').disabled = true;
    $('simulated-why').hidden = false;
    $('station-add').disabled = true;
    $('station-watch').disabled = true;
    $('station-why').hidden = false;
    $('station-use-simulated').checked = true;
    $('station-use-simulated').disabled = true;
  }

  // ---- The two views: one programmer, as the window is, and the station.

  function showView(station) {
    $('window').hidden = station;
    $('station').hidden = !station;
    $('view-one').setAttribute('aria-pressed', String(!station));
    $('view-station').setAttribute('aria-pressed', String(station));
  }

  async function start() {
    explainMissingSerial();
    showSimulatedOptions();
    $('use-simulated').addEventListener('change', showSimulatedOptions);
    $('com-settings').addEventListener('click', onComSettings);
    $('about').addEventListener('click', showAbout);
    $('about-ok').addEventListener('click', () => $('about-box').close());
    $('update').addEventListener('click', onUpdate);
    $('update-another').addEventListener('click', onUpdateAnother);
    $('view-one').addEventListener('click', () => showView(false));
    $('view-station').addEventListener('click', () => showView(true));

    korvel = await KorvelLoader.create({ messageBox, setStatus, setDetail, reportProgress });
    for (const [name, port] of ports)
      korvel.webSerial.grant(name, port);
    texts = JSON.parse(korvel.ccall('KorvelPageTexts', 'string', [], []));
    showTexts(texts);
    $('progress-bar').max = texts.roadPermille;
    await rememberGrantedPorts();
    $('station-demonstration').textContent = texts.demonstration || '';
    $('station-demonstration').hidden = !texts.demonstration;
    await KorvelStation.start({
      serial, texts, grant, countUpdated,
      simulated: () => $('station-use-simulated').checked,
    });
    $('update').disabled = false;
    $('window').setAttribute('aria-busy', 'false');
    performance.mark('korvel-ready');
    announce('ready', {});
  }

  // ---- The module, and what the page needs when it does not load

  let policyRefused = '';   // the directive a Content-Security-Policy refused, if any
  document.addEventListener('securitypolicyviolation', (event) => {
    policyRefused = policyRefused || event.effectiveDirective || event.violatedDirective;
  });

  // What a visitor can do when the module did not load, in plain words; what the site's keeper
  // or the page's builder needs goes to the console.
  function loadFailureText(reason, kind) {
    const keeper = (what) => 'What you can do: reload the page, or open it in another browser. ' +
      `If it still cannot start, tell whoever keeps this website ${what}.`;
    if (location.protocol === 'file:')
      return ['This page was opened from a file on disk, and browsers do not let such a page run ' +
              'its updater, so it cannot start.',
              'What you can do: open the page from the web address where it is published.'];
    if (kind === 'other-module')
      return [`The updater this page received (${reason}) is not the one the page names: a cache ` +
              'or the server gave other contents under its name, which may carry other firmware. ' +
              'The page will not update a programmer with it.',
              keeper(`that ${reason} on the server is not the file its index.html names`)];
    if (policyRefused || /CompileError|unsafe-eval|Content Security Policy/i.test(reason))
      return ["This website's security policy (its Content-Security-Policy) does not let the " +
              'page run its updater, so it cannot start.',
              keeper("that its Content-Security-Policy must allow WebAssembly ('wasm-unsafe-eval')")];
    return [`The page could not load its updater: ${reason}.`,
            keeper('that the page cannot load its updater')];
  }

  const kBuilderHint = 'For whoever hosts or builds the page: serve the folder over https (or ' +
    'http from this computer; scripts/web serves it on http://127.0.0.1:8000/), with every file ' +
    "index.html names; a Content-Security-Policy must allow script-src 'self' 'wasm-unsafe-eval' " +
    '(README: Hosting the page).';

  start().catch((error) => {
    if (!(error instanceof KorvelLoader.LoadFailure)) {
      $('status-line').textContent = 'The page could not start: ' + error;
      return;
    }
    const [why, fix] = loadFailureText(error.message, error.kind);
    console.error(why, kBuilderHint);
    $('load-failure-why').textContent = why;
    $('load-failure-fix').textContent = fix;
    $('load-failure').hidden = false;
    $('controls').hidden = true;   // nothing there works without the module
    $('views').hidden = true;
    $('status-line').textContent = 'The page could not start.';
    $('window').setAttribute('aria-busy', 'false');
    announce('load-failed', { text: why + ' ' + fix });
  });
})();
