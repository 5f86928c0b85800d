// The browser's half of CComPort on Web Serial (serial/web/com_port.cpp holds the other half).
// It plays the part a serial driver plays on the other platforms: it holds the line settings of
// each open port, a reader loop that fills a receive queue as bytes come in, and the writer.
// The five timeouts, and everything else a read or write means, stay in C++; this side only
// hands over what has arrived and wakes a waiting read when more comes or the line ends.
//
// Written in the JavaScript that Emscripten's optimiser reads: no optional chaining.
//
// Ports are named: the page registers each port the user granted (navigator.serial's chooser,
// or getPorts() on a later visit) under a name it shows, and CComPort opens a port by that name
// exactly as the other platforms open "COM3" or "/dev/ttyUSB0".

Module['webSerial'] = (() => {
  const granted = new Map();   // name -> SerialPort
  // Granted ports whose adapter has been pulled out since. Opening one fails as the system
  // refuses a device in use, so the page would blame another program; it says what happened.
  const unplugged = new WeakSet();
  const onUnplugged = (event) => unplugged.add(event.currentTarget);
  const onPluggedIn = (event) => unplugged.delete(event.currentTarget);
  const lines = new Map();     // handle -> open line
  let nextHandle = 1;
  let openError = { name: '', message: '' };

  // Web Serial's words for the settings CComPort passes by number.
  const kParities = ['none', 'odd', 'even'];   // mark and space: Web Serial has neither
  const kStopBits = { 0: 1, 2: 2 };             // one and a half: neither

  function lineOptions(settings) {
    const parity = kParities[settings.parity];
    const stopBits = kStopBits[settings.stopBits];
    if (parity === undefined || stopBits === undefined || (settings.byteSize !== 7 && settings.byteSize !== 8))
      return null;
    return { baudRate: settings.baudRate, dataBits: settings.byteSize, stopBits, parity, flowControl: 'none' };
  }

  class SerialLine {
    constructor(port, settings) {
      this.port = port;
      this.settings = settings;
      this.chunks = [];        // received, not yet taken
      this.queued = 0;
      this.ended = false;      // the reader is gone: unplugged, or the stream ended
      this.resolveWait = null; // resolves the read waiting for bytes
      this.reader = null;
      this.writer = null;
      this.pumping = null;
      this.onLost = (event) => { if (!event.target || event.target === port) this.end(); };
    }

    end() {
      this.ended = true;
      this.wake();
    }

    wake() {
      const wake = this.resolveWait;
      this.resolveWait = null;
      if (wake)
        wake();
    }

    // Reads until the port is closed or lost. A framing, parity or overrun error ends one
    // stream and the port hands out a new one; a lost device leaves no stream at all, and a
    // stream that simply ends (done) is a line that will give nothing more.
    async pump() {
      let stream = null;
      while (!this.ended && this.port.readable && this.port.readable !== stream) {
        stream = this.port.readable;
        this.reader = stream.getReader();
        try {
          for (;;) {
            const { value, done } = await this.reader.read();
            if (done) {
              this.ended = true;
              break;
            }
            if (value && value.length) {
              this.chunks.push(value);
              this.queued += value.length;
              this.wake();
            }
          }
        } catch (error) {
          // A fresh stream, if the port gives one, is tried by the loop.
        } finally {
          try { this.reader.releaseLock(); } catch (error) { /* already released */ }
          this.reader = null;
        }
      }
      this.end();
    }

    async start() {
      const options = lineOptions(this.settings);
      await this.port.open(options);
      await this.port.setSignals({ dataTerminalReady: true, requestToSend: true });
      this.writer = this.port.writable.getWriter();
      this.port.addEventListener('disconnect', this.onLost);
      if (navigator.serial)
        navigator.serial.addEventListener('disconnect', this.onLost);
      this.pumping = this.pump();
    }

    async stop() {
      this.ended = true;
      this.port.removeEventListener('disconnect', this.onLost);
      if (navigator.serial)
        navigator.serial.removeEventListener('disconnect', this.onLost);
      try { if (this.reader) await this.reader.cancel(); } catch (error) { /* lost already */ }
      this.wake();
      await this.pumping;
      try { if (this.writer) this.writer.releaseLock(); } catch (error) { /* lost already */ }
      this.writer = null;
      try { await this.port.close(); } catch (error) { /* a lost device cannot be closed */ }
    }

    // Copies up to `count` received bytes to `target`; -1 when nothing is left and nothing
    // more can come.
    take(target, count) {
      if (this.queued === 0)
        return this.ended ? -1 : 0;
      let taken = 0;
      while (taken < count && this.chunks.length) {
        const chunk = this.chunks[0];
        const part = Math.min(count - taken, chunk.length);
        target.set(chunk.subarray(0, part), taken);
        taken += part;
        if (part === chunk.length)
          this.chunks.shift();
        else
          this.chunks[0] = chunk.subarray(part);
      }
      this.queued -= taken;
      return taken;
    }

    // Resolves when bytes arrive, the line ends or `ms` pass (never, for a negative `ms`).
    waitForBytes(ms) {
      if (this.queued > 0 || this.ended)
        return Promise.resolve();
      return new Promise((resolve) => {
        const timer = ms >= 0 ? setTimeout(() => this.wake(), ms) : null;
        this.resolveWait = () => { clearTimeout(timer); resolve(); };
      });
    }

    purge() {
      this.chunks = [];
      this.queued = 0;
    }
  }

  return {
    // The page's side: the ports the user granted, by the names the page shows.
    grant(name, port) {
      granted.set(name, port);
      port.addEventListener('disconnect', onUnplugged);
      port.addEventListener('connect', onPluggedIn);
    },
    revoke(name) { granted.delete(name); },
    // Whether the port granted as `name` has been unplugged, waiting up to `ms` for the news.
    goneWithin(name, ms) {
      const port = granted.get(name);
      if (!port || unplugged.has(port) || ms <= 0)
        return Promise.resolve(!!port && unplugged.has(port));
      return new Promise((resolve) => {
        const done = () => {
          clearTimeout(timer);
          port.removeEventListener('disconnect', done);
          resolve(unplugged.has(port));
        };
        const timer = setTimeout(done, ms);
        port.addEventListener('disconnect', done);
      });
    },
    grantedPort(name) { return granted.get(name); },

    // CComPort's side. Resolves to a handle (> 0), or 0 with the reason kept for
    // lastOpenError.
    async open(name, settings) {
      const port = granted.get(name);
      if (!port) {
        openError = { name: 'NotFoundError', message: name ? 'no port of that name has been chosen in this browser'
                                                            : 'no port has been chosen yet' };
        return 0;
      }
      if (unplugged.has(port)) {
        openError = { name: 'NotFoundError', message: 'its adapter has been unplugged' };
        return 0;
      }
      if (!lineOptions(settings)) {
        openError = { name: 'NotSupportedError', message: 'Web Serial cannot set these line settings' };
        return 0;
      }
      const line = new SerialLine(port, settings);
      try {
        await line.start();
      } catch (error) {
        openError = { name: (error && error.name) || 'Error', message: (error && error.message) || String(error) };
        if (line.writer || line.pumping)
          await line.stop();
        return 0;
      }
      const handle = nextHandle++;
      lines.set(handle, line);
      return handle;
    },
    lastOpenError() { return openError; },
    async close(handle) {
      const line = lines.get(handle);
      lines.delete(handle);
      if (line)
        await line.stop();
    },
    line(handle) { return lines.get(handle); },
    // The settings of an open port change only by opening it again with them.
    async reconfigure(handle, settings) {
      const line = lines.get(handle);
      if (!line || !lineOptions(settings))
        return false;
      await line.stop();
      const again = new SerialLine(line.port, settings);
      try {
        await again.start();
      } catch (error) {
        lines.delete(handle);
        return false;
      }
      lines.set(handle, again);
      return true;
    },
    async write(handle, bytes, timeoutMs) {
      const line = lines.get(handle);
      if (!line || line.ended || !line.writer)
        return -1;
      let timer = null;
      const timedOut = new Promise((resolve) => {
        if (timeoutMs > 0)
          timer = setTimeout(() => resolve(0), timeoutMs);
      });
      try {
        return await Promise.race([line.writer.write(bytes).then(() => bytes.length), timedOut]);
      } catch (error) {
        line.end();
        return -1;
      } finally {
        clearTimeout(timer);
      }
    },
    async setSignals(handle, signals) {
      const line = lines.get(handle);
      if (!line || line.ended)
        return false;
      try {
        await line.port.setSignals(signals);
        return true;
      } catch (error) {
        return false;
      }
    },
  };
})();
