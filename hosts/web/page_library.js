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
});
