// Keeps the page's files in the browser, so that after the first visit the
// page opens and plays with no network. The build writes in the version and
// the page's files, each with its SHA-256 (web/OfflineFiles.cmake): a new
// build of the page is a new worker, which the browser fetches and installs
// beside the old one.
//
// One version's files live in one cache, filled whole on install (each file
// checked against its hash, so that a site caught half published is not
// taken) and served from that cache only; the old caches go when the new
// version takes over. It takes over once every open copy of the page has
// loaded all its files (they say so), so that no copy runs a mix of two
// versions; the next visit is the new version, whole.
//
// Everything else goes to the network: other paths and sites, and demos
// (?playdemo=). A demo fetched is kept too, and played from there when the
// network fails, so that a demo played once plays again offline. The board's
// requests (board.js: its api/ paths, on its own site or the page's) go to
// the network untouched, never kept: its list, tickets and runs are live.
'use strict';

const version = '@RUNGS_SITE_VERSION@';
const files = {
@RUNGS_SITE_FILES@};

// The page's folder: the caches are named by it, so that copies of the page
// in other folders of the same site keep theirs.
const folder = new URL('./', self.registration.scope);
const prefix = 'rungs ' + folder.pathname + ' ';
const filesCache = prefix + version;
const demosCache = prefix + 'demos';
const keptDemos = 20;

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), (byte) => byte.toString(16).padStart(2, '0')).join('');
}

// Fetched past the browser's own cache, each file checked, then all put in
// the version's cache together; an install that fails leaves nothing.
async function keepFiles() {
  const fetched = await Promise.all(
    Object.entries(files).map(async ([name, sha256]) => {
      const url = new URL(name, folder);
      const response = await fetch(url, { cache: 'no-cache' });
      if (!response.ok) throw new Error(name + ': ' + response.status + ' ' + response.statusText);
      const body = await response.arrayBuffer();
      if (hex(await crypto.subtle.digest('SHA-256', body)) !== sha256) {
        throw new Error(name + ' is not the one of version ' + version);
      }
      // Kept as a response of its own: one that came through a redirect
      // (a host that sends index.html to the folder) cannot answer a page.
      // The body is kept as it was decoded, with its type (rungs.wasm is
      // compiled as it comes only as application/wasm).
      const headers = new Headers(response.headers);
      headers.delete('Content-Encoding');
      headers.delete('Content-Length');
      const kept = new Response(body, {
        status: response.status,
        statusText: response.statusText,
        headers: headers,
      });
      return [url, kept];
    }),
  );
  const cache = await caches.open(filesCache);
  try {
    await Promise.all(fetched.map(([url, response]) => cache.put(url, response)));
  } catch (error) {
    await caches.delete(filesCache);
    throw error;
  }
}

self.addEventListener('install', (event) => event.waitUntil(keepFiles()));

// The pages that have loaded all their files (by their client ids); when
// that is every open copy, this version takes over.
const loadedPages = new Set();

async function takeOverWhenAllLoaded() {
  const pages = await self.clients.matchAll({ type: 'window', includeUncontrolled: true });
  if (pages.every((page) => loadedPages.has(page.id))) await self.skipWaiting();
}

self.addEventListener('message', (event) => {
  if (event.data !== 'loaded' || !event.source) return;
  loadedPages.add(event.source.id);
  event.waitUntil(takeOverWhenAllLoaded());
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    (async () => {
      for (const name of await caches.keys()) {
        if (name.startsWith(prefix) && name !== filesCache && name !== demosCache) {
          await caches.delete(name);
        }
      }
      await self.clients.claim();
    })(),
  );
});

// The page's file that a request asks for (the folder itself is
// index.html; the query does not matter), or null.
function ownFile(url) {
  if (url.origin !== folder.origin || !url.pathname.startsWith(folder.pathname)) return null;
  const name = url.pathname.slice(folder.pathname.length) || 'index.html';
  return Object.prototype.hasOwnProperty.call(files, name) ? name : null;
}

async function fromFiles(request, name) {
  const kept = await (await caches.open(filesCache)).match(new URL(name, folder));
  return kept || fetch(request); // the browser's storage cleared under the page
}

async function demo(request) {
  const cache = await caches.open(demosCache);
  let response;
  try {
    response = await fetch(request);
  } catch (error) {
    const kept = await cache.match(request.url);
    if (kept) return kept;
    throw error;
  }
  if (response.ok) {
    await cache.put(request.url, response.clone());
    const names = await cache.keys();
    for (const old of names.slice(0, Math.max(0, names.length - keptDemos))) await cache.delete(old);
  }
  return response;
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  const name = ownFile(url);
  const board = url.pathname.includes('/api/');
  if (name) {
    event.respondWith(fromFiles(request, name));
  } else if (!board && url.origin === folder.origin && url.pathname.endsWith('.demo')) {
    event.respondWith(demo(request));
  }
});
