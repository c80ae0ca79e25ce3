// Keeps the page playable offline: every file of the page and the engine is
// cached when fetched, and the network is asked first so a rebuilt engine or
// page is picked up whenever the server is there. Cached responses are the
// server's own, isolation headers included, so the page stays cross-origin
// isolated (and the engine keeps its threads) offline too.
'use strict';

const CACHE = 'kestrix-v1';
const FILES = [
  './',
  'index.html',
  'app.js',
  'app.css',
  'icon.svg',
  'manifest.webmanifest',
  'engine/uci-worker.js',
  'engine/kestrix.js',
  'engine/kestrix.wasm',
  'engine/kestrix.worker.js',
];

self.addEventListener('install', (event) => {
  // A file missing from a build (the threads' script) must not stop the rest.
  event.waitUntil(
    caches
      .open(CACHE)
      .then((cache) => Promise.allSettled(FILES.map((file) => cache.add(file))))
      .then(() => self.skipWaiting()),
  );
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((keys) => Promise.all(keys.filter((key) => key !== CACHE).map((key) => caches.delete(key))))
      .then(() => self.clients.claim()),
  );
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(
    fetch(request)
      .then((response) => {
        if (response.ok) {
          const copy = response.clone();
          event.waitUntil(caches.open(CACHE).then((cache) => cache.put(request, copy)));
        }
        return response;
      })
      .catch(() => caches.match(request, { ignoreSearch: true }).then((cached) => cached || Response.error())),
  );
});
