// The web host's calls into the page (hosts/web/page.h). The page's own code is in
// site/page.js, reached as Module.page; this file only hands the calls across.
mergeInto(LibraryManager.library, {
  web_page_next_event: function (event) {
    const e = Module["page"].nextEvent();
    if (!e) return 0;
    for (let i = 0; i < 4; ++i) HEAP32[(event >> 2) + i] = e[i];
    return 1;
  },
  web_page_canvas_size: function (size) {
    const s = Module["page"].canvasSize();
    for (let i = 0; i < 4; ++i) HEAP32[(size >> 2) + i] = s[i];
  },
  web_page_present: function (rgba, stageW, stageH, x, y, w, h) {
    Module["page"].present(HEAPU8.subarray(rgba, rgba + 320 * 200 * 4), stageW, stageH, x, y, w, h);
  },
  web_page_hide_pointer: function (hidden) {
    Module["page"].hidePointer(hidden !== 0);
  },
  // Both waits unwind the program's stack (Asyncify) and resume it from the browser's loop.
  web_page_yield: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      Module["page"].nextTask(wakeUp);
    });
  },
  web_page_wait: function (timeoutMs) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module["page"].waitForEvent(timeoutMs, wakeUp);
    });
  },
  // The browser's digest is a promise: the program waits for it as for a turn.
  web_page_sha256: function (data, bytes, digest) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module["page"].sha256(HEAPU8.slice(data, data + bytes)).then(function (sum) {
        HEAPU8.set(sum, digest);
        wakeUp();
      });
    });
  },
  web_page_png: function (rgb, width, height, path) {
    return Module["page"].png(HEAPU8.subarray(rgb, rgb + width * height * 3), width, height, UTF8ToString(path)) ? 1 : 0;
  },
  web_page_hand_over: function (what, path) {
    Module["page"].handOver(UTF8ToString(what), UTF8ToString(path));
  },
});
