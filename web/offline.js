// Offline play and the page's updates, through its service worker
// (service-worker.js), which keeps the page's files in the browser. It is
// registered once this copy of the page has all its files (the program has
// its rungs.wasm and rungs.data) and has shown its first frame, so that
// keeping them does not slow the first visit. A newer version of the page,
// which the browser installs beside the old one, is told when this copy has
// loaded all its files: it takes over once every open copy has, and the
// next visit is the new version, whole.
// Over http(s) only: a page opened as a file has none (and does not work).
// Where the browser has no worker or refuses it, the page plays on without.
'use strict';

(function () {
  if (!('serviceWorker' in navigator) || !/^https?:$/.test(location.protocol)) return;

  // The program has run its start-up (Emscripten's Module.calledRun) once
  // its files are in; then its first frame, or its end (headless).
  function started() {
    return new Promise((resolve) => {
      (function look() {
        if (window.Module && Module.calledRun && (window.rungsFrames || window.rungsDone)) resolve();
        else setTimeout(look, 100);
      })();
    });
  }

  async function keepOffline() {
    await started();
    let registration;
    try {
      registration = await navigator.serviceWorker.register('service-worker.js');
    } catch (error) {
      return;
    }
    function tellLoaded() {
      if (registration.waiting) registration.waiting.postMessage('loaded');
    }
    function watch(worker) {
      if (worker) worker.addEventListener('statechange', tellLoaded);
    }
    registration.addEventListener('updatefound', () => watch(registration.installing));
    watch(registration.installing);
    tellLoaded();
  }

  keepOffline();
})();
