// The station view: every programmer the person has let this page use, one row each, every
// road in a module instance of its own (KorvelLoader), all at once. A row shows the port as the
// browser describes it, the road, the phase with its share and time left, the status text and
// the result with the lettered box where the road broke; it asks the socket road's question
// itself while the other roads go on, stops at the next exchange, and keeps a record of its
// last press in the records `korvel-update --report` writes.
//
// For whoever embeds or tests the page, it announces on `document`:
//   korvel:row-end {name, result, box}   a row's press ended: "completed", "failed", "stopped"
'use strict';

const KorvelStation = (() => {
  const $ = (id) => document.getElementById(id);
  const kExit = { completed: 0, failed: 1, stopped: 130 };
  const kPressResults = ['failed', 'completed', 'stopped'];
  const kMostSimulated = 8;

  let shared = null;   // from the page: serial, grant(port) -> name, texts
  const rows = [];
  let nextId = 1;

  // Leaving the page while a road runs would cut it off mid-write: the browser asks first.
  function refuseLeaving(event) {
    event.preventDefault();
    event.returnValue = '';
  }

  function notePressing() {
    const running = rows.some((row) => row.running);
    if (running)
      window.addEventListener('beforeunload', refuseLeaving);
    else
      window.removeEventListener('beforeunload', refuseLeaving);
    $('station-stop-all').disabled = !running;
  }

  function announce(name, detail) {
    document.dispatchEvent(new CustomEvent('korvel:' + name, { detail }));
  }

  function element(tag, className, text) {
    const made = document.createElement(tag);
    if (className)
      made.className = className;
    if (text !== undefined)
      made.textContent = text;
    return made;
  }

  function button(text, onClick, describedBy) {
    const made = element('button', '', text);
    made.type = 'button';
    made.addEventListener('click', onClick);
    if (describedBy)
      made.setAttribute('aria-describedby', describedBy);
    return made;
  }

  class StationRow {
    // `source`: { port } for a granted port, { socket, paced } for a simulated programmer.
    constructor(name, source) {
      this.name = name;
      this.source = source;
      this.instance = null;
      this.running = false;
      this.stopping = false;
      this.road = '';
      this.box = '';
      this.firstError = '';       // the first error box: where the road broke
      this.firmwareBefore = '';   // what the programmer reported before the road
      this.lastProgress = null;
      this.events = [];   // the last press's record
      this.draw();
    }

    draw() {
      const id = `row-${nextId++}`;
      this.item = element('li', 'row');
      this.item.setAttribute('aria-labelledby', id);
      const title = element('h2', 'row-name', this.name);
      title.id = id;
      this.roadText = element('span', '', '');
      const roadParagraph = element('p', 'row-road', 'Road: ');
      roadParagraph.append(this.roadText);
      this.bar = element('progress');
      this.bar.max = shared.texts.roadPermille;
      this.bar.value = 0;
      this.bar.setAttribute('aria-label', `Progress of ${this.name}`);
      this.phase = element('span', 'row-phase-text', '');
      const phase = element('div', 'row-phase');
      phase.append(this.bar, this.phase);
      this.status = element('p', 'row-status', 'Not updated yet');
      this.status.setAttribute('role', 'status');
      this.result = element('p', 'row-result', '');
      this.result.hidden = true;
      this.question = element('div', 'row-question');
      this.question.setAttribute('role', 'group');
      this.question.setAttribute('aria-label', `Question of ${this.name}`);
      this.question.hidden = true;
      this.updateButton = button('Update', () => this.update(), id);
      this.stopButton = button('Stop', () => this.stop(), id);
      this.stopButton.disabled = true;
      this.recordButton = button('Save record', () => this.saveRecord(), id);
      this.recordButton.disabled = true;
      const actions = element('div', 'row-actions');
      actions.append(this.updateButton, this.stopButton, this.recordButton);
      this.item.append(title, roadParagraph, phase, this.status, this.question, this.result, actions);
      $('station-rows').append(this.item);
    }

    note(kind, fields) {
      this.events.push({ time: new Date().toISOString(), port: this.name, kind, ...fields });
    }

    setRoad(road) {
      this.road = road;
      this.roadText.textContent = road || '';
    }

    hooks() {
      return {
        setStatus: (text) => {
          this.lastStatus = text;
          this.status.textContent = text;
          this.note('status', { text });
        },
        setDetail: (text) => { this.detail = text; },
        reportProgress: (permille, text, info) => {
          this.bar.value = permille;
          this.phase.textContent = text;
          this.setRoad(info.road);
          this.lastProgress = info;
          this.note('progress', { phase: info.phase, done: info.done, total: info.total,
                                  percent: info.percent, left: info.left,
                                  road: info.road });
        },
        messageBox: (text, style) => this.showBox(text, style),
        reportFirmwareVersion: (version) => { this.firmwareBefore = version; },
      };
    }

    // A box of the road's: the question is asked on the row, the others are kept on it (the
    // lettered box of a road that broke is its result's).
    showBox(text, style) {
      if ((style & BOX_STYLE.BUTTONS_MASK) !== BOX_STYLE.YES_NO) {
        this.box = text;
        if (style === BOX_STYLE.ICON_HAND && !this.firstError)
          this.firstError = text;
        this.note('box', { text, style });
        return Promise.resolve(BOX_ANSWER.OK);
      }
      this.setRoad('socket');
      this.question.replaceChildren(element('p', '', text));
      this.question.hidden = false;
      return new Promise((resolve) => {
        const answer = (yes) => {
          this.question.hidden = true;
          this.question.replaceChildren();
          this.note('question', { text, answer: yes ? 'yes' : 'no' });
          resolve(yes ? BOX_ANSWER.YES : BOX_ANSWER.NO);
        };
        this.answer = answer;
        this.question.append(button('Yes', () => answer(true), this.item.getAttribute('aria-labelledby')),
                             button('No', () => answer(false), this.item.getAttribute('aria-labelledby')));
      });
    }

    async update() {
      if (this.running)
        return;
      if (!this.source.port && !shared.simulated())
        return;
      this.running = true;
      notePressing();
      this.stopping = false;
      this.events = [];
      this.box = '';
      this.firstError = '';
      this.firmwareBefore = '';
      this.started = performance.now();
      this.detail = '';
      this.lastStatus = '';
      this.lastProgress = null;
      this.setRoad('');
      this.bar.value = 0;
      this.phase.textContent = '';
      this.result.hidden = true;
      this.item.dataset.result = '';
      this.updateButton.disabled = true;
      this.stopButton.disabled = false;
      this.recordButton.disabled = true;
      let result = 'failed';
      try {
        this.instance = await KorvelLoader.create(this.hooks());
        this.stopRequest = this.instance.ccall('KorvelStopRequest', 'number', [], []);
        if (this.stopping) {
          result = 'stopped';
        } else if (this.source.port) {
          this.instance.webSerial.grant(this.name, this.source.port);
          result = kPressResults[await this.instance.ccall('KorvelPressPort', 'number', ['string'],
                                                           [this.name], { async: true })];
        } else {
          result = kPressResults[await this.instance.ccall(
            'KorvelPressSimulated', 'number', ['number', 'number'],
            [this.source.socket ? 1 : 0, this.source.paced ? 1 : 0], { async: true })];
        }
      } catch (error) {
        // This road's instance broke (it cannot touch another's): its row says so.
        this.detail = `The road could not run: ${error && error.message || error}`;
        this.status.textContent = this.detail;
      } finally {
        this.instance = null;
        this.running = false;
        notePressing();
      }
      // A road stopped by the person that did not complete was stopped, whatever it met on
      // its way out, as korvel-update reports it.
      if (this.stopping && result !== 'completed')
        result = 'stopped';
      this.end(result);
    }

    end(result) {
      if (result === 'stopped')
        this.detail = this.stoppedText();
      if (this.stopping)
        this.status.textContent = this.lastStatus || '';
      this.note('end', { result, exit: kExit[result], road: this.road,
                         text: result === 'completed' ? '' : this.detail, ...this.record(result) });
      const box = result === 'completed' ? '' : this.box;
      const words = { completed: 'Completed', failed: 'Failed', stopped: 'Stopped' }[result];
      this.result.replaceChildren(element('strong', '', words));
      if (box)
        this.result.append(': ', element('span', 'row-box', box));
      if (this.detail)
        this.result.append(element('span', 'row-detail', this.detail));
      this.result.hidden = false;
      this.item.dataset.result = result;
      if (result === 'completed') {
        this.bar.value = this.bar.max;
        this.phase.textContent = shared.texts.completedBar || '';
      }
      this.updateButton.disabled = false;
      this.stopButton.disabled = true;
      this.recordButton.disabled = false;
      announce('row-end', { name: this.name, result, box });
      shared.countUpdated(result === 'completed', !this.source.port);
    }

    // The press's record, with korvel-update's names: a shop that keeps its records from the
    // page and from the command line reads them alike. The browser names a port by its USB ids
    // alone, and the stop's boxes would blame the line, as korvel-update leaves them out.
    record(result) {
      const info = this.source.port && this.source.port.getInfo ? this.source.port.getInfo() : {};
      const hex = (id) => id.toString(16).padStart(4, '0');
      return {
        KORVEL_PORT: this.name,
        KORVEL_ADAPTER: info.usbVendorId !== undefined && info.usbProductId !== undefined
          ? `${hex(info.usbVendorId)}:${hex(info.usbProductId)}` : '',
        KORVEL_ROAD: this.road,
        KORVEL_RESULT: result,
        KORVEL_BOX: result === 'stopped' ? '' : this.firstError,
        KORVEL_FIRMWARE_BEFORE: this.firmwareBefore,
        KORVEL_IMAGE: shared.texts.imageRecord || '',
        KORVEL_SECONDS: ((performance.now() - this.started) / 1000).toFixed(1),
      };
    }

    stoppedText() {
      if (this.lastProgress)
        return `Stopped from the page during the ${this.lastProgress.phase}: update it again to finish.`;
      if (this.events.some((event) => event.kind === 'question'))
        return 'Stopped from the page at the question about the ZIP socket: nothing on the ' +
               'programmer changed.';
      return 'Stopped from the page before the road began: nothing on the programmer changed.';
    }

    // Takes effect at the next exchange: the reply to a request already sent is still read.
    stop() {
      if (!this.running || this.stopping)
        return;
      this.stopping = true;
      this.stopButton.disabled = true;
      this.status.textContent = 'Stopping at the next exchange...';
      if (this.instance)
        this.instance.HEAPU8[this.stopRequest] = 1;
      if (this.answer && !this.question.hidden)
        this.answer(false);
    }

    saveRecord() {
      const records = this.events.map((event) => JSON.stringify(event)).join('\n') + '\n';
      const anchor = element('a');
      anchor.href = URL.createObjectURL(new Blob([records], { type: 'application/x-ndjson' }));
      const stamp = (this.events.length ? this.events[0].time : new Date().toISOString())
        .replace(/[:.]/g, '-');
      anchor.download = `korvel-${this.name.replace(/[^A-Za-z0-9]+/g, '-')}-${stamp}.jsonl`;
      document.body.append(anchor);
      anchor.click();
      anchor.remove();
      setTimeout(() => URL.revokeObjectURL(anchor.href), 10000);
    }

    remove() {
      this.item.remove();
    }
  }

  function rowOf(port) {
    return rows.find((row) => row.source.port === port);
  }

  function addPort(port) {
    const known = rowOf(port);
    if (known)
      return known;
    const row = new StationRow(shared.grant(port), { port });
    // The port's own events: a granted port says when it goes and comes back.
    port.addEventListener('disconnect', () => onDisconnect(row));
    port.addEventListener('connect', () => onConnect(row));
    rows.push(row);
    showEmpty();
    return row;
  }

  // The simulated programmers: as many rows as asked for, on the road and at the speed chosen.
  function drawSimulated() {
    $('station-choices').hidden = !shared.simulated();
    for (const row of rows.filter((r) => !r.source.port && !r.running))
      row.remove();
    const kept = rows.filter((r) => r.source.port || r.running);
    rows.length = 0;
    rows.push(...kept);
    if (shared.simulated()) {
      const count = Math.min(kMostSimulated, Math.max(1, Number($('station-count').value) || 1));
      const road = $('station-road').value;
      const paced = $('station-speed').value === 'paced';
      for (let n = 1; n <= count; ++n) {
        const socket = road === 'socket' || (road === 'both' && n % 2 === 0);
        rows.push(new StationRow(`Simulated programmer ${n} (firmware ${socket ? 120 : 130})`,
                                 { socket, paced }));
      }
    }
    // The view shows the simulated programmers or the granted ports, never a mix.
    for (const row of rows)
      row.item.hidden = shared.simulated() ? Boolean(row.source.port) : !row.source.port;
    showEmpty();
  }

  function visibleRows() {
    return rows.filter((row) => !row.item.hidden);
  }

  // With no row, Update all has nothing to act on: the line under it says what to do.
  function showEmpty() {
    const empty = visibleRows().length === 0;
    $('station-empty').hidden = !empty;
    $('station-update-all').disabled = empty;
  }

  async function onAdd() {
    if (!shared.serial)
      return;
    try {
      addPort(await shared.serial.requestPort()).update();
    } catch (error) {
      // The chooser was dismissed: nothing is added.
    }
  }

  function onUpdateAll() {
    for (const row of visibleRows())
      row.update();
  }

  function onStopAll() {
    for (const row of rows)
      row.stop();
  }

  // Plugged in again while watched: its road starts without any chooser. Pulled out: a running
  // road ends at its next exchange with the unplugged words, the others go on.
  function onConnect(row) {
    if (!row.running)
      row.status.textContent = 'Plugged in';
    if ($('station-watch').checked && !shared.simulated())
      row.update();
  }

  function onDisconnect(row) {
    if (!row.running)
      row.status.textContent = 'Unplugged';
  }

  // A port granted before that this page has no row for yet comes in through navigator.serial.
  function onSerialConnect(event) {
    const port = event.target;
    if (port && port !== shared.serial && !rowOf(port))
      onConnect(addPort(port));
  }

  async function start(fromPage) {
    shared = fromPage;
    $('station-add').addEventListener('click', onAdd);
    $('station-update-all').addEventListener('click', onUpdateAll);
    $('station-stop-all').addEventListener('click', onStopAll);
    for (const id of ['station-count', 'station-road', 'station-speed'])
      $(id).addEventListener('change', drawSimulated);
    if (shared.serial) {
      for (const port of await shared.serial.getPorts())
        addPort(port);
      shared.serial.addEventListener('connect', onSerialConnect);
    }
    $('station-use-simulated').addEventListener('change', drawSimulated);
    notePressing();
    drawSimulated();
  }

  return { start };
})();
