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
  // Where the browser can, it takes the site's files from this version's cache itself, without
  // waking this worker for each (which made a load wait some 30 ms for its files). Only plain
  // addresses: one with a query is the handler's below, which looks it up without the query.
  if (event.addRoutes) {
    const site = new URLPattern({ protocol: self.location.protocol.slice(0, -1), hostname: self.location.hostname,
      port: self.location.port, search: "" });
    event.waitUntil(event.addRoutes([{ condition: { urlPattern: site, requestMethod: "GET" },
      source: { cacheName: CACHE } }]).catch((error) => console.warn("no static routes: " + error)));
  }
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
