// The updater module for the page's views: korvel.wasm fetched once by the hash index.html
// names and compiled once, and as many instances of it as there are roads. Each instance has
// its memory, its press and its stop of its own, so one road's failure, stop or crash touches
// no other.
'use strict';

const KorvelLoader = (() => {
  class LoadFailure extends Error {
    constructor(message, kind = '') {
      super(message);
      this.kind = kind;   // 'other-module': the server gave other contents under the name
    }
  }

  // The browser refuses contents that differ from the hash (Subresource Integrity), so the page
  // never runs a korvel.wasm, and its firmware, other than the one its index.html was built
  // with.
  async function fetchModuleFile() {
    const named = document.getElementById('module-file');
    const url = named.getAttribute('href');
    try {
      return await fetch(url, { integrity: named.dataset.integrity });
    } catch (error) {
      // Told apart: contents that came but are not the ones named, and nothing that came.
      let plain = null;
      try {
        plain = await fetch(url, { cache: 'no-store' });
      } catch (again) {
        plain = null;
      }
      if (plain && plain.ok)
        throw new LoadFailure(url, 'other-module');
      throw error;
    }
  }

  async function compile() {
    const response = await fetchModuleFile();
    if ((response.headers.get('Content-Type') || '').startsWith('application/wasm'))
      return WebAssembly.compileStreaming(response);
    return WebAssembly.compile(await response.arrayBuffer());
  }

  let compiled = null;

  // A new instance whose texts, boxes and progress go to `page` (messageBox, setStatus,
  // setDetail, reportProgress).
  async function create(page) {
    try {
      if (typeof createKorvelModule !== 'function')
        throw new Error('korvel.js did not load');
      if (!compiled)
        compiled = compile();
      let failed = null;
      const failure = new Promise((resolve, reject) => { failed = reject; });
      const instance = createKorvelModule({
        page,
        instantiateWasm(imports, receive) {
          compiled.then((module) => WebAssembly.instantiate(module, imports)
            .then((made) => receive(made, module))).catch(failed);
          return {};
        },
        // Emscripten's own words go to the console; the page says what it needs.
        printErr: (text) => console.warn(text),
      });
      return await Promise.race([instance, failure]);
    } catch (error) {
      if (error instanceof LoadFailure)
        throw error;
      throw new LoadFailure(String(error && error.message || error));
    }
  }

  return { LoadFailure, create };
})();
