// Keeps machin-pi's folder for a visit without the network. At its install
// it fetches every file of the folder into a cache of its own version; from
// then on the page's requests are answered from that cache, and from the
// network only what the cache does not hold. The build writes the folder's
// files and a hash of them into this file, so a new folder comes with a new
// worker: the browser installs it beside the old one, which it then replaces,
// cache and all, at once.
'use strict';

const files = [@SITE_FILES@];
const version = '@SITE_VERSION@';
const prefix = 'machin-pi ';
const cacheName = `${prefix}${version} ${self.registration.scope}`;

self.addEventListener('install', (event) => {
  event.waitUntil(
    caches
      .open(cacheName)
      .then((cache) => cache.addAll(files))
      .then(() => self.skipWaiting()),
  );
});

// The caches of this folder's older versions go; other folders' stay.
self.addEventListener('activate', (event) => {
  const older = (name) => name.startsWith(prefix) && name.endsWith(` ${self.registration.scope}`) && name !== cacheName;
  event.waitUntil(
    caches
      .keys()
      .then((names) => Promise.all(names.filter(older).map((name) => caches.delete(name))))
      .then(() => self.clients.claim()),
  );
});

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(
    caches
      .open(cacheName)
      .then((cache) => cache.match(event.request, { ignoreSearch: true }))
      .then((kept) => kept || fetch(event.request)),
  );
});
