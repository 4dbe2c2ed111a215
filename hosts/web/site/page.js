// The page around the program: the canvas it draws on, the player's keys and pointer on their
// way to it (as events the web host takes at each poll), the game directory it runs in, and
// what the page shows when it ends. The program itself is vortellan.js / vortellan.wasm.
"use strict";

var Module = (function () {
  const SCREEN_W = 320, SCREEN_H = 200;
  const EVENT = { keyDown: 1, keyUp: 2, pointerMove: 3, pointerButton: 4, focusLost: 5, resized: 6, stop: 7 };
  const $ = (id) => document.getElementById(id);
  const stage = $("stage"), canvas = $("screen");
  const context = canvas.getContext("2d", { alpha: false });
  const screen = document.createElement("canvas");
  screen.width = SCREEN_W;
  screen.height = SCREEN_H;
  const screenContext = screen.getContext("2d", { alpha: false });
  const image = screenContext.createImageData(SCREEN_W, SCREEN_H);
  const sharp = document.createElement("canvas");
  const sharpContext = sharp.getContext("2d", { alpha: false });

  // ---- The host's side: events, waits, frames --------------------------------------------

  const events = [];
  let waiting = null, waitTimer = 0;
  const channel = new MessageChannel();
  let nextTaskCallbacks = [];
  channel.port1.onmessage = () => {
    const callbacks = nextTaskCallbacks;
    nextTaskCallbacks = [];
    for (const callback of callbacks) callback();
  };
  // A task of its own, without the clamping of setTimeout.
  function nextTask(callback) {
    ++page.tasks;
    nextTaskCallbacks.push(callback);
    channel.port2.postMessage(0);
  }
  function queue(type, a = 0, b = 0, c = 0) {
    if (!page.running) return;
    events.push([type, a, b, c]);
    if (waiting) {
      const wakeUp = waiting;
      waiting = null;
      clearTimeout(waitTimer);
      nextTask(() => wakeUp(1));
    }
  }

  const page = {
    running: false,
    // What a test or a measurement looks at: frames drawn, turns given to the browser.
    runs: 0,
    framesDrawn: 0,
    firstFrameMs: 0,
    lastFrameMs: 0,
    tasks: 0,
    waits: 0,
    nextEvent: () => events.shift(),
    canvasSize: () => [canvas.clientWidth, canvas.clientHeight, canvas.width, canvas.height],
    nextTask,
    waitForEvent(timeoutMs, wakeUp) {
      ++page.waits;
      if (events.length) return nextTask(() => wakeUp(1));
      waiting = wakeUp;
      // A negative time: the program waits for the player alone, so only an event wakes it.
      if (timeoutMs >= 0)
        waitTimer = setTimeout(() => {
          waiting = null;
          wakeUp(0);
        }, timeoutMs);
    },
    present(rgba, stageW, stageH, x, y, w, h) {
      image.data.set(rgba);
      screenContext.putImageData(image, 0, 0);
      let source = screen;
      // The window host's two stages: whole multiples without smoothing, then the smooth rest.
      if (stageW !== w || stageH !== h) {
        if (sharp.width !== stageW || sharp.height !== stageH) {
          sharp.width = stageW;
          sharp.height = stageH;
        }
        sharpContext.imageSmoothingEnabled = false;
        sharpContext.drawImage(screen, 0, 0, stageW, stageH);
        source = sharp;
        context.imageSmoothingEnabled = true;
        context.imageSmoothingQuality = "low";
      } else {
        context.imageSmoothingEnabled = false;
      }
      context.fillStyle = "#000";
      context.fillRect(0, 0, canvas.width, canvas.height);
      context.drawImage(source, x, y, w, h);
      page.lastFrameMs = performance.now();
      if (!page.framesDrawn++ && !page.firstFrameMs) page.firstFrameMs = page.lastFrameMs;
    },
    hidePointer(hidden) {
      canvas.style.cursor = hidden ? "none" : "";
    },
  };

  function fitCanvas() {
    const ratio = window.devicePixelRatio || 1;
    const w = Math.max(1, Math.round(canvas.clientWidth * ratio));
    const h = Math.max(1, Math.round(canvas.clientHeight * ratio));
    if (canvas.width === w && canvas.height === h) return;
    canvas.width = w;
    canvas.height = h;
    queue(EVENT.resized);
  }
  new ResizeObserver(fitCanvas).observe(canvas);
  // Moving to a screen of another density changes the device pixels, not the page's size.
  function watchDensity() {
    matchMedia("(resolution: " + (window.devicePixelRatio || 1) + "dppx)").addEventListener("change", () => {
      fitCanvas();
      watchDensity();
    }, { once: true });
  }
  watchDensity();
  fitCanvas();

  // ---- Keys -------------------------------------------------------------------------------

  // The browser's key places as SDL's scancodes (the USB usage numbers), which the window
  // host's translation takes together with the key's label.
  const places = {
    Enter: 40, Escape: 41, Backspace: 42, Tab: 43, Space: 44, Minus: 45, Equal: 46, BracketLeft: 47,
    BracketRight: 48, Backslash: 49, Semicolon: 51, Quote: 52, Backquote: 53, Comma: 54, Period: 55,
    Slash: 56, CapsLock: 57, PrintScreen: 70, ScrollLock: 71, Pause: 72, Insert: 73, Home: 74,
    PageUp: 75, Delete: 76, End: 77, PageDown: 78, ArrowRight: 79, ArrowLeft: 80, ArrowDown: 81,
    ArrowUp: 82, NumLock: 83, NumpadDivide: 84, NumpadMultiply: 85, NumpadSubtract: 86, NumpadAdd: 87,
    NumpadEnter: 88, NumpadDecimal: 99, IntlBackslash: 100, ControlLeft: 224, ShiftLeft: 225,
    AltLeft: 226, MetaLeft: 227, ControlRight: 228, ShiftRight: 229, AltRight: 230, MetaRight: 231,
  };
  for (let i = 0; i < 26; ++i) places["Key" + String.fromCharCode(65 + i)] = 4 + i;
  for (let i = 1; i <= 9; ++i) places["Digit" + i] = 29 + i;
  places.Digit0 = 39;
  for (let i = 1; i <= 12; ++i) places["F" + i] = 57 + i;
  for (let i = 1; i <= 9; ++i) places["Numpad" + i] = 88 + i;
  places.Numpad0 = 98;

  // A key's label as SDL's key code: the character it types, unshifted (letters in lower case).
  function label(event) {
    const key = event.key;
    if ([...key].length !== 1) return 0;
    const lower = key.toLowerCase();
    return [...lower].length === 1 ? lower.codePointAt(0) : 0;
  }
  function forPage(event) {
    return event.target instanceof HTMLInputElement || event.metaKey || event.code === "F12";
  }
  window.addEventListener("keydown", (event) => {
    if (!page.running || forPage(event)) return;
    if ((event.code === "Enter" || event.code === "NumpadEnter") && event.altKey) {
      event.preventDefault();
      if (!event.repeat) toggleFullscreen();
      return;
    }
    const place = places[event.code];
    if (place === undefined) return;
    event.preventDefault();
    queue(EVENT.keyDown, place, label(event), event.repeat ? 1 : 0);
  });
  window.addEventListener("keyup", (event) => {
    const place = places[event.code];
    if (place === undefined || !page.running) return;
    event.preventDefault();
    queue(EVENT.keyUp, place);
  });
  // Keys held when the page loses the keyboard would never see their release.
  window.addEventListener("blur", () => queue(EVENT.focusLost));
  document.addEventListener("visibilitychange", () => {
    if (document.hidden) queue(EVENT.focusLost);
  });

  // ---- The pointer ------------------------------------------------------------------------

  function pointer(type, event) {
    const box = canvas.getBoundingClientRect();
    queue(type, Math.floor(event.clientX - box.left), Math.floor(event.clientY - box.top), event.buttons & 7);
  }
  canvas.addEventListener("pointermove", (event) => pointer(EVENT.pointerMove, event));
  canvas.addEventListener("pointerdown", (event) => {
    canvas.focus();
    canvas.setPointerCapture(event.pointerId);
    event.preventDefault();
    pointer(EVENT.pointerButton, event);
  });
  canvas.addEventListener("pointerup", (event) => pointer(EVENT.pointerButton, event));
  canvas.addEventListener("contextmenu", (event) => event.preventDefault());

  // ---- Full screen ------------------------------------------------------------------------

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (stage.requestFullscreen) stage.requestFullscreen().catch(() => {});
  }
  $("fullscreen").addEventListener("click", () => {
    toggleFullscreen();
    canvas.focus();
  });

  // ---- The game directory -----------------------------------------------------------------

  const DEMO = "/demo", GAME = "/game";
  let authorFiles = [];  // {name, data}: the author's own files, over the demo's
  let startAgain = false;

  function removeTree(path) {
    if (!FS.analyzePath(path).exists) return;
    for (const name of FS.readdir(path)) {
      if (name === "." || name === "..") continue;
      const child = path + "/" + name;
      if (FS.isDir(FS.stat(child).mode)) removeTree(child);
      else FS.unlink(child);
    }
    FS.rmdir(path);
  }
  // A fresh copy of the demo directory, each of the author's files replacing the demo's file
  // of the same DOS name (the program ignores letter case, so the copy does too).
  function prepareGame() {
    removeTree(GAME);
    FS.mkdir(GAME);
    const replaced = new Set(authorFiles.map((f) => f.name.toLowerCase()));
    for (const name of FS.readdir(DEMO)) {
      if (name === "." || name === ".." || replaced.has(name.toLowerCase())) continue;
      FS.writeFile(GAME + "/" + name, FS.readFile(DEMO + "/" + name));
    }
    for (const f of authorFiles) FS.writeFile(GAME + "/" + f.name, f.data);
  }

  async function takeFiles(files) {
    const taken = [];
    for (const file of files) {
      // A game directory is flat: what sits in a picked folder's subfolders is not the program's.
      const path = file.webkitRelativePath || file.name;
      if (path.split("/").length > 2) continue;
      taken.push({ name: file.name, data: new Uint8Array(await file.arrayBuffer()) });
    }
    if (!taken.length) return;
    authorFiles = taken;
    $("files").textContent = "your game directory (" + taken.length + (taken.length === 1 ? " file)" : " files)");
    if (page.running) {
      startAgain = true;
      queue(EVENT.stop);
    } else {
      start();
    }
  }
  $("folder").addEventListener("change", (event) => takeFiles([...event.target.files]));

  async function droppedFiles(transfer) {
    const files = [];
    const entries = [...(transfer.items || [])].map((item) => item.webkitGetAsEntry && item.webkitGetAsEntry());
    for (const entry of entries) {
      if (!entry) continue;
      if (entry.isFile) {
        files.push(await new Promise((resolve, reject) => entry.file(resolve, reject)));
      } else if (entry.isDirectory) {
        // A folder's reader hands its entries over in batches, until an empty one.
        const reader = entry.createReader();
        for (;;) {
          const children = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
          if (!children.length) break;
          for (const child of children)
            if (child.isFile) files.push(await new Promise((resolve, reject) => child.file(resolve, reject)));
        }
      }
    }
    return files.length ? files : [...(transfer.files || [])];
  }
  stage.addEventListener("dragover", (event) => {
    event.preventDefault();
    stage.classList.add("dragging");
  });
  stage.addEventListener("dragleave", () => stage.classList.remove("dragging"));
  stage.addEventListener("drop", async (event) => {
    event.preventDefault();
    stage.classList.remove("dragging");
    takeFiles(await droppedFiles(event.dataTransfer));
  });

  // ---- A run and its end ------------------------------------------------------------------

  let downloadUrl = "";
  function readFile(path) {
    return FS.analyzePath(path).exists ? FS.readFile(path) : null;
  }
  function showEnd(status) {
    const bat = readFile(GAME + "/mission.bat");
    const text = bat ? new TextDecoder("latin1").decode(bat) : "";
    const report = UTF8ToString(Module._web_error_output()).split("\n")[0];
    const fly = /^fly -wworld(\S*)\.fst\r?$/m.exec(text);
    let outcome;
    if (status !== 0) outcome = "The program stopped with a run-time error (" + status + ")";
    else if (fly) {
      const name = Module.ccall("web_mission_name", "string", ["string"], [fly[1]]);
      outcome = "fly world " + fly[1] + (name ? ": " + name : "");
    } else outcome = Module._web_stopped_by_page() ? "stopped: quit" : "quit";
    $("outcome").textContent = outcome;
    $("report").textContent = report;
    const download = $("download");
    if (downloadUrl) URL.revokeObjectURL(downloadUrl);
    downloadUrl = "";
    if (bat) {
      downloadUrl = URL.createObjectURL(new Blob([bat], { type: "application/octet-stream" }));
      download.href = downloadUrl;
      download.textContent = "Download mission.bat (" + bat.length + " bytes)";
      download.dataset.bytes = String(bat.length);
      download.hidden = false;
    } else {
      download.hidden = true;
    }
    $("result").classList.add("shown");
    page.ended = { status, outcome, report, bytes: bat ? bat.length : -1 };
    $("again").focus();
  }

  async function start() {
    page.ended = null;
    page.framesDrawn = 0;
    ++page.runs;
    $("result").classList.remove("shown");
    events.length = 0;
    canvas.style.cursor = "";
    prepareGame();
    page.running = true;
    $("stop").disabled = false;
    canvas.focus();
    const status = await Module.ccall("web_run", "number", ["string"], [GAME], { async: true });
    page.running = false;
    $("stop").disabled = true;
    waiting = null;
    if (startAgain) {
      startAgain = false;
      start();
      return;
    }
    showEnd(status);
  }
  $("again").addEventListener("click", start);
  $("stop").addEventListener("click", () => queue(EVENT.stop));

  // The program's code itself failed (a browser without WebAssembly, a file missing from the
  // site): the page says so in place of an end the program never reached.
  function failed(what) {
    page.running = false;
    $("stop").disabled = true;
    $("outcome").textContent = "The program failed in the browser";
    $("report").textContent = String(what);
    $("download").hidden = true;
    $("again").hidden = true;
    $("result").classList.add("shown");
    page.ended = { status: -1, outcome: $("outcome").textContent, report: String(what), bytes: -1 };
  }

  return {
    page,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onRuntimeInitialized: start,
    onAbort: failed,
  };
})();
