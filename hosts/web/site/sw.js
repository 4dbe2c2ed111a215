// The page's service worker: the whole site of one version in a cache of its own, so that after
// one visit the page starts with the network off, and a page is always served one version's
// files only. The build writes the version (a hash of every file of the site) and the list.
"use strict";

const VERSION = "@SITE_VERSION@";
const FILES = [@SITE_FILES@];
const CACHE = "vortellan-" + VERSION;

self.addEventListener("install", (event) => {
  // Every file of this version or none: a cache half filled would mix in the network's.
  event.waitUntil(
    caches.open(CACHE).then((cache) => cache.addAll(["./", ...FILES].map((f) => new Request(f, { cache: "reload" })))));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches.keys().then((keys) => Promise.all(keys.filter((k) => k.startsWith("vortellan-") && k !== CACHE)
      .map((k) => caches.delete(k)))));
});

// The page's Reload of "A new version is ready": this worker takes over, the page reloads.
self.addEventListener("message", (event) => {
  if (event.data === "take over") self.skipWaiting();
  else if (event.data === "version" && event.source) event.source.postMessage({ version: VERSION });
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(CACHE).then((cache) =>
    cache.match(request, { ignoreSearch: true }).then((hit) => hit || fetch(request))));
});
