// A stand-in for navigator.serial, put into the page before its own scripts run. Its ports
// behave as Web Serial's do (open with options, a readable and a writable stream, setSignals,
// close, a disconnect event), and carry their bytes over a WebSocket to the test's bridge,
// which relays them to korvel-sim's pseudo-terminal. The test reaches it as window.korvelStandIn.
//
// Set before this script runs: window.korvelBridgeUrl (ws://127.0.0.1:N/), or
// window.korvelBridgeUrls (one bridge for each port the chooser gives, in turn: several
// programmers), and optionally window.korvelGrantedBefore (getPorts() then answers that many
// ports, true for one, as after an earlier visit).
(() => {
  const kInfo = { usbVendorId: 0x0403, usbProductId: 0x6001 };

  class StandInPort extends EventTarget {
    constructor(serial, bridgeUrl) {
      super();
      this.serial = serial;
      this.bridgeUrl = bridgeUrl;
      this.readable = null;
      this.writable = null;
      this.socket = null;
      this.opened = null;         // the options of the last open
      this.signals = [];          // every setSignals, in order
      this.writtenBytes = 0;
      this.unplugAfter = Infinity;
      this.refuseOpen = '';       // a DOMException name: open fails as the browser's would
    }

    getInfo() { return kInfo; }

    async open(options) {
      if (this.readable)
        throw new DOMException('The port is already open.', 'InvalidStateError');
      if (this.unplugged)
        throw new DOMException('Failed to open serial port.', 'NetworkError');
      if (this.refuseOpen)
        throw new DOMException('Failed to open serial port.', this.refuseOpen);
      const socket = new WebSocket(this.bridgeUrl);
      socket.binaryType = 'arraybuffer';
      await new Promise((resolve, reject) => {
        socket.onopen = resolve;
        socket.onerror = () => reject(new DOMException('Failed to open serial port.', 'NetworkError'));
      });
      this.socket = socket;
      this.opened = options;
      let receiver = null;
      this.readable = new ReadableStream({
        start(controller) { receiver = controller; },
        cancel() { receiver = null; },
      });
      this.receiver = receiver;
      socket.onmessage = (event) => {
        if (this.receiver)
          this.receiver.enqueue(new Uint8Array(event.data));
      };
      socket.onclose = () => this.unplug();
      this.writable = new WritableStream({
        write: (chunk) => {
          if (!this.socket)
            throw new DOMException('The device has been lost.', 'NetworkError');
          this.socket.send(chunk);
          this.writtenBytes += chunk.length;
          if (this.writtenBytes >= this.unplugAfter)
            setTimeout(() => this.unplug(), 0);
        },
      });
    }

    async setSignals(signals) {
      if (!this.readable)
        throw new DOMException('The port is not open.', 'InvalidStateError');
      this.signals.push(signals);
    }

    async close() {
      const socket = this.socket;
      this.socket = null;
      this.readable = null;
      this.writable = null;
      this.receiver = null;
      if (socket) {
        socket.onclose = null;
        socket.close();
      }
    }

    // The adapter is pulled out: the stream ends, the port has no streams any more, and the
    // browser says so with a disconnect event.
    unplug() {
      if (this.unplugged)
        return;
      this.unplugged = true;
      const receiver = this.receiver;
      this.receiver = null;
      if (receiver) {
        try { receiver.close(); } catch (error) { /* cancelled already */ }
      }
      if (this.socket) {
        this.socket.onclose = null;
        this.socket.close();
      }
      this.socket = null;
      this.readable = null;
      this.writable = null;
      this.announce('disconnect');
    }

    // The adapter is plugged in again: the port opens again, and the browser says so.
    plugIn() {
      this.unplugged = false;
      this.writtenBytes = 0;
      this.unplugAfter = Infinity;
      this.announce('connect');
    }

    // As the browser does: at the port, and at navigator.serial with the port as its target.
    announce(name) {
      this.dispatchEvent(new Event(name));
      const event = new Event(name);
      Object.defineProperty(event, 'target', { value: this });
      this.serial.dispatchEvent(event);
    }
  }

  class StandInSerial extends EventTarget {
    constructor() {
      super();
      this.ports = [];
      const granted = window.korvelGrantedBefore === true ? 1 : Number(window.korvelGrantedBefore) || 0;
      while (this.ports.length < granted)
        this.ports.push(new StandInPort(this, this.nextBridge()));
    }
    nextBridge() {
      const bridges = window.korvelBridgeUrls || [window.korvelBridgeUrl];
      return bridges[this.ports.length % bridges.length];
    }
    // The chooser: the user picks the (new) programmer at once.
    async requestPort() {
      const port = new StandInPort(this, this.nextBridge());
      this.ports.push(port);
      return port;
    }
    async getPorts() { return [...this.ports]; }
    get lastPort() { return this.ports[this.ports.length - 1]; }
  }

  const serial = new StandInSerial();
  Object.defineProperty(Navigator.prototype, 'serial', { get: () => serial, configurable: true });
  window.korvelStandIn = serial;
})();
