// The page's service worker: it keeps every file of the page's folder, so that the page
// starts and plays with no network, and it takes a new version only when a page asks for
// it (the player's tap), never by itself. The build fills in the version and the files.
'use strict';
const version = '@VERSION@';
const files = [@FILES@];
// One cache for each version of each folder of the origin: another folder's is not ours.
const prefix = 'tavo ' + self.registration.scope + ' ';
const cache = prefix + version;

self.addEventListener('install', event => {
  // Every file from the server itself, not from the browser's HTTP cache.
  event.waitUntil(caches.open(cache).then(c =>
    c.addAll(files.map(name => new Request(name, { cache: 'reload' })))));
});

self.addEventListener('activate', event => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith(prefix) && name !== cache) await caches.delete(name);
    await self.clients.claim();
  })());
});

// A page's "take-update": the waiting version replaces the running one.
self.addEventListener('message', event => {
  if (event.data === 'take-update') self.skipWaiting();
});

// The folder's own files from the cache (the game's switches in the address do not
// matter); the folder itself is the page; anything else goes to the network.
self.addEventListener('fetch', event => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  const name = url.pathname === scope.pathname ? 'index.html' : url.pathname.slice(scope.pathname.length);
  if (!files.includes(decodeURIComponent(name))) return;
  event.respondWith((async () => {
    const kept = await caches.open(cache).then(c => c.match(name));
    return kept || fetch(request);
  })());
});
