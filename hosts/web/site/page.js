// The page around the program: the canvas it draws on, the player's keys, pointer and touches on
// their way to it (as events the web host takes at each poll), the game directory it runs in and
// the copy of it the browser keeps, and what the page shows when it ends. The program itself is
// vortellan.js / vortellan.wasm; zip.js packs and unpacks game directories; sw.js keeps the site
// for offline use.
"use strict";

var Module = (function () {
  // The program's code, compiled as the page's head asked for it (pageCode), rather than once
  // vortellan.js has come and run.
  const compiled = window.pageCode || null;
  const SCREEN_W = 320, SCREEN_H = 200;
  const EVENT = { keyDown: 1, keyUp: 2, pointerMove: 3, pointerButton: 4, focusLost: 5, resized: 6, stop: 7,
    pointerKind: 8, recording: 9, report: 10, screenshot: 11 };
  const $ = (id) => document.getElementById(id);
  const stage = $("stage"), canvas = $("screen"), loading = $("loading");
  const context = canvas.getContext("2d", { alpha: false });
  const screen = document.createElement("canvas");
  screen.width = SCREEN_W;
  screen.height = SCREEN_H;
  const screenContext = screen.getContext("2d", { alpha: false });
  const image = screenContext.createImageData(SCREEN_W, SCREEN_H);
  // The page's device pixels under the canvas, which the host lays the picture out in.
  let outW = 0, outH = 0, placed = "";

  // ---- The host's side: events, waits, frames --------------------------------------------

  const events = [];
  let waiting = null, waitTimer = 0, waitForever = false;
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
    // The program sleeps until the player does something, with nothing of theirs queued.
    waitingForPlayer: () => waiting !== null && waitForever && !events.length,
    nextEvent: () => events.shift(),
    canvasSize: () => [canvas.clientWidth, canvas.clientHeight, outW, outH],
    nextTask,
    waitForEvent(timeoutMs, wakeUp) {
      ++page.waits;
      if (events.length) return nextTask(() => wakeUp(1));
      waiting = wakeUp;
      waitForever = timeoutMs < 0;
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
      // The window host's two stages: the canvas holds the first, whole multiples without
      // smoothing; the browser stretches it over the picture's place as it shows it, smoothly
      // (on the GPU where there is one), the padding around it the bars on either side.
      if (canvas.width !== stageW || canvas.height !== stageH) {
        canvas.width = stageW;
        canvas.height = stageH;
      }
      context.imageSmoothingEnabled = false;
      context.drawImage(screen, 0, 0, stageW, stageH);
      const across = canvas.clientWidth / outW, down = canvas.clientHeight / outH;
      const place = [y * down, (outW - x - w) * across, (outH - y - h) * down, x * across].map((v) => v + "px").join(" ");
      if (place !== placed) canvas.style.padding = placed = place;
      page.lastFrameMs = performance.now();
      if (!page.framesDrawn++ && !page.firstFrameMs) page.firstFrameMs = page.lastFrameMs;
      // After the paint that shows it (a task that the frame callback queues).
      if (!offlineKept) requestAnimationFrame(() => setTimeout(keepOffline));
      loading.classList.add("done");
    },
    hidePointer(hidden) {
      canvas.style.cursor = hidden ? "none" : "";
    },
    // The digests of recordings and reports; a browser that gives the page none (a page not on
    // https or this machine) says so, and its digests are all zeros.
    sha256(bytes) {
      const zeros = () => new Uint8Array(32);
      if (!(window.crypto && crypto.subtle)) {
        notify("This browser gives the page no SHA-256 here (it needs https or this machine): recordings cannot be checked.");
        return Promise.resolve(zeros());
      }
      return crypto.subtle.digest("SHA-256", bytes).then((sum) => new Uint8Array(sum), zeros);
    },
    png(rgb, width, height, path) {
      const picture = document.createElement("canvas");
      picture.width = width;
      picture.height = height;
      const pixels = new ImageData(width, height);
      for (let i = 0, j = 0; i < rgb.length; i += 3, j += 4) {
        pixels.data[j] = rgb[i];
        pixels.data[j + 1] = rgb[i + 1];
        pixels.data[j + 2] = rgb[i + 2];
        pixels.data[j + 3] = 255;
      }
      picture.getContext("2d").putImageData(pixels, 0, 0);
      const url = picture.toDataURL("image/png");
      if (!url.startsWith("data:image/png;base64,")) return false;
      FS.writeFile(path, Uint8Array.from(atob(url.slice(22)), (c) => c.charCodeAt(0)));
      return true;
    },
    handOver: (what, path) => handOver(what, path),
  };

  function fitCanvas() {
    const ratio = window.devicePixelRatio || 1;
    const w = Math.max(1, Math.round(canvas.clientWidth * ratio));
    const h = Math.max(1, Math.round(canvas.clientHeight * ratio));
    if (outW === w && outH === h) return;
    outW = w;
    outH = h;
    queue(EVENT.resized);
  }
  // The canvas's whole box, bars and all: its padding, the picture's place, follows the frames.
  new ResizeObserver(fitCanvas).observe(canvas, { box: "border-box" });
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
  // F12 is the page's, as it is the window host's: a screenshot, and with Ctrl a problem report.
  window.addEventListener("keydown", (event) => {
    if (event.code !== "F12" || !page.running || event.metaKey || event.repeat) return;
    event.preventDefault();
    if (event.ctrlKey) $("report-button").click();
    else queue(EVENT.screenshot);
  });
  window.addEventListener("keydown", (event) => {
    // A keyboard is there: the on-screen keys are not needed.
    document.body.classList.remove("touch");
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

  // ---- The pointer and touches --------------------------------------------------------

  // Whether the last input was a touch: the host then leaves the driver's cursor off the picture
  // (a finger needs no arrow), and the page shows its on-screen keys.
  let touching = false;
  function lastInput(touch) {
    if (touch === touching) return;
    touching = touch;
    queue(EVENT.pointerKind, touch ? 1 : 0);
    if (touch) document.body.classList.add("touch");
  }
  function at(event) {
    const box = canvas.getBoundingClientRect();
    return [Math.floor(event.clientX - box.left), Math.floor(event.clientY - box.top)];
  }
  function pointer(type, event, buttons = event.buttons & 7) {
    const [x, y] = at(event);
    queue(type, x, y, buttons);
  }

  // A finger is the mouse: a tap is a click where it lands, a drag moves the pointer (no button
  // held), a long press is a click of the right button.
  const TAP_MOVE = 12, LONG_PRESS_MS = 500;
  let finger = null;  // {id, x, y, moved, timer, long}
  function fingerDown(event) {
    if (finger) return;
    finger = { id: event.pointerId, x: event.clientX, y: event.clientY, moved: false, long: false };
    finger.timer = setTimeout(() => {
      if (!finger || finger.moved) return;
      finger.long = true;
      pointer(EVENT.pointerMove, event, 0);
      pointer(EVENT.pointerButton, event, 2);
      pointer(EVENT.pointerButton, event, 0);
    }, LONG_PRESS_MS);
  }
  function fingerMove(event) {
    if (!finger || finger.id !== event.pointerId) return;
    if (!finger.moved && Math.hypot(event.clientX - finger.x, event.clientY - finger.y) < TAP_MOVE) return;
    finger.moved = true;
    pointer(EVENT.pointerMove, event, 0);
  }
  function fingerUp(event, cancelled) {
    if (!finger || finger.id !== event.pointerId) return;
    clearTimeout(finger.timer);
    if (!finger.moved && !finger.long && !cancelled) {
      pointer(EVENT.pointerMove, event, 0);
      pointer(EVENT.pointerButton, event, 1);
      pointer(EVENT.pointerButton, event, 0);
    }
    finger = null;
  }

  canvas.addEventListener("pointermove", (event) => {
    if (event.pointerType === "touch") return fingerMove(event);
    lastInput(false);
    pointer(EVENT.pointerMove, event);
  });
  canvas.addEventListener("pointerdown", (event) => {
    canvas.focus();
    canvas.setPointerCapture(event.pointerId);
    event.preventDefault();
    if (wantsFullscreen && !document.fullscreenElement) enterFullscreen();
    if (event.pointerType === "touch") {
      lastInput(true);
      return fingerDown(event);
    }
    lastInput(false);
    pointer(EVENT.pointerButton, event);
  });
  canvas.addEventListener("pointerup", (event) => {
    if (event.pointerType === "touch") return fingerUp(event, false);
    pointer(EVENT.pointerButton, event);
  });
  canvas.addEventListener("pointercancel", (event) => {
    if (event.pointerType === "touch") fingerUp(event, true);
  });
  canvas.addEventListener("contextmenu", (event) => event.preventDefault());

  // The on-screen keys: Esc, Enter, Y and N by the same path as the keyboard's.
  const keyLabels = { Escape: 27, Enter: 13, KeyY: 121, KeyN: 110 };
  for (const button of document.querySelectorAll("#keys button")) {
    const code = button.dataset.key;
    button.addEventListener("pointerdown", (event) => {
      event.preventDefault();
      queue(EVENT.keyDown, places[code], keyLabels[code], 0);
      queue(EVENT.keyUp, places[code]);
    });
    button.addEventListener("click", (event) => event.preventDefault());
  }
  if (matchMedia("(hover: none) and (pointer: coarse)").matches) document.body.classList.add("touch");

  // ---- Full screen ------------------------------------------------------------------------

  // Remembered: a page loaded again goes back to full screen at the first tap or click, since
  // the browser allows it only on the player's gesture.
  let wantsFullscreen = false;
  function enterFullscreen() {
    if (stage.requestFullscreen) stage.requestFullscreen().catch(() => {});
  }
  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else enterFullscreen();
  }
  document.addEventListener("fullscreenchange", () => {
    wantsFullscreen = !!document.fullscreenElement;
    store.saveSettings({ fullscreen: wantsFullscreen });
  });
  $("fullscreen").addEventListener("click", () => {
    toggleFullscreen();
    closeMenu();
    canvas.focus();
  });

  // ---- The header's menu, notices, help -----------------------------------------------------

  const bar = $("bar");
  function closeMenu() {
    bar.classList.remove("open");
    $("menu").setAttribute("aria-expanded", "false");
  }
  $("menu").addEventListener("click", () => {
    const open = !bar.classList.contains("open");
    bar.classList.toggle("open", open);
    $("menu").setAttribute("aria-expanded", String(open));
  });
  $("controls").addEventListener("click", (event) => {
    if (event.target.tagName === "BUTTON") closeMenu();
  });

  // One line under the header: what the page could not do, or the news of a new version.
  let noticeAction = null;
  function notify(text, action, onAction) {
    $("notice-text").textContent = text;
    const button = $("notice-action");
    button.hidden = !action;
    button.textContent = action || "";
    noticeAction = onAction || null;
    $("notice").hidden = !text;
    page.notice = text;
    fitCanvas();
  }
  $("notice-action").addEventListener("click", () => noticeAction && noticeAction());

  $("help-button").addEventListener("click", () => $("help").classList.add("shown"));
  $("help-close").addEventListener("click", () => {
    $("help").classList.remove("shown");
    canvas.focus();
  });

  // ---- The copy the browser keeps -------------------------------------------------------------

  // IndexedDB, one record a key, each written in one transaction: a record is stored whole or
  // not at all. When the browser refuses (its storage full, a private window without storage)
  // the page says so in one line and plays from memory.
  // (The database is opened by index.html, as the page starts to load: pageStore.)
  const store = (function () {
    async function run(mode, work) {
      const db = await pageStore;
      return new Promise((resolve, reject) => {
        const transaction = db.transaction("records", mode);
        const result = work(transaction.objectStore("records"));
        transaction.oncomplete = () => resolve(result.result);
        transaction.onabort = transaction.onerror = () => reject(transaction.error || new Error("not stored"));
      });
    }
    function refused(error) {
      const full = error && (error.name === "QuotaExceededError" || /quota/i.test(String(error.message)));
      notify(full ? "Your files could not be kept in this browser: its storage is full. The page plays them from memory."
                  : "Your files could not be kept in this browser (" + (error && error.message || error) +
                    "). The page plays them from memory.");
      ++page.storeRefusals;
      return false;
    }
    return {
      // The records of the keys, in one transaction: one round trip to the store, not one each.
      getAll: (keys) => run("readonly", (records) => {
        const requests = keys.map((key) => records.get(key));
        return { get result() { return requests.map((request) => request.result); } };
      }).catch(() => keys.map(() => undefined)),
      put: (key, value) => run("readwrite", (records) => records.put(value, key)).then(() => true, refused),
      remove: (key) => run("readwrite", (records) => records.delete(key)).then(() => true, refused),
      saveSettings(change) {
        settings = Object.assign({}, settings, change);
        return this.put("settings", settings);
      },
    };
  })();
  let settings = {};

  // ---- The game directory -----------------------------------------------------------------

  const DEMO = "/demo", GAME = "/game", HAND_OFF = "mission.bat";
  // The author's own files, over the demo's: {name, since, files: [{name, data}]}, or null.
  let directory = null;
  let startAgain = null;  // what starts once the running program has ended

  // The entry of a directory that a DOS name stands for, as the emulated DOS chooses it: the
  // name in lower case if it is there, else the first in byte order of those equal to it but
  // for the letter case of A to Z. null when there is none.
  function dosEntry(path, dosName) {
    const lower = dosName.toLowerCase();
    const names = FS.analyzePath(path).exists ? FS.readdir(path) : [];
    if (names.includes(lower)) return lower;
    const same = (a) => a.length === lower.length && a.replace(/[A-Z]/g, (c) => c.toLowerCase()) === lower;
    let best = null;
    for (const name of names) if (same(name) && (best === null || name < best)) best = name;
    return best;
  }
  // A name DOS can have for a file of the directory itself: not empty, not "." or "..", and no
  // path in it.
  function fileName(name) {
    return typeof name === "string" && name !== "" && name !== "." && name !== ".." && !/[/\\:\0]/.test(name);
  }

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
    const files = directory ? directory.files : [];
    const replaced = new Set(files.map((f) => f.name.toLowerCase()));
    for (const name of FS.readdir(DEMO)) {
      if (name === "." || name === ".." || replaced.has(name.toLowerCase())) continue;
      FS.writeFile(GAME + "/" + name, FS.readFile(DEMO + "/" + name));
    }
    for (const f of files) FS.writeFile(GAME + "/" + f.name, f.data);
  }

  function describeDirectory() {
    if (!directory) {
      $("files").textContent = "demo game directory";
      $("forget").disabled = true;
      return;
    }
    const n = directory.files.length;
    const since = new Date(directory.since);
    $("files").textContent = "your game directory " + (directory.name ? directory.name + " " : "") + "(" + n +
      (n === 1 ? " file" : " files") +
      "), since " + since.toLocaleDateString(undefined, { day: "numeric", month: "short" }) + " " +
      since.toLocaleTimeString(undefined, { hour: "2-digit", minute: "2-digit" });
    $("files").title = directory.files.map((f) => f.name).join(", ");
    $("forget").disabled = false;
  }

  // Takes files as [{name, data}] (a zip among them is unpacked), keeps them, and starts on them.
  async function takeFiles(found, name) {
    // A recording is played, not kept.
    if (found.length === 1 && /\.script$/i.test(found[0].name)) return restart(() => replay(found[0].data));
    const taken = [], skipped = [];
    for (const file of found) {
      if (found.length === 1 && Zip.isZip(file.data)) {
        let unpacked;
        try {
          unpacked = await Zip.read(file.data);
        } catch (error) {
          notify(file.name + ": " + error.message);
          return;
        }
        // A zip of a folder keeps its files under the folder's name.
        const folders = new Set(unpacked.map((f) => f.name.split("/")[0]));
        const folder = folders.size === 1 && unpacked.every((f) => f.name.includes("/")) ? [...folders][0] + "/" : "";
        for (const f of unpacked) {
          if (f.name.endsWith("/")) continue;
          const inner = f.name.startsWith(folder) ? f.name.slice(folder.length) : f.name;
          if (fileName(inner)) taken.push({ name: inner, data: f.data });
          else skipped.push(f.name);
        }
        name = file.name.replace(/\.zip$/i, "");
        continue;
      }
      if (fileName(file.name)) taken.push(file);
      else skipped.push(file.name);
    }
    if (skipped.length)
      notify("Left out " + skipped.length + (skipped.length === 1 ? " name" : " names") +
        " that no file of a game directory has: " + skipped.map((n) => JSON.stringify(n)).join(", "));
    else notify("");
    if (!taken.length) return;
    directory = { name: name || "", since: Date.now(), files: taken };
    describeDirectory();
    await store.put("directory", directory);
    restart();
  }
  function restart(then = start) {
    $("help").classList.remove("shown");
    if (page.running) {
      startAgain = then;
      queue(EVENT.stop);
    } else {
      then();
    }
  }

  // What a file list (picked or dropped) holds of a game directory: a flat directory, so what
  // sits in a picked folder's subfolders is not the program's.
  async function readFiles(files) {
    const taken = [];
    for (const file of files) {
      const path = file.webkitRelativePath || file.name;
      if (path.split("/").length > 2) continue;
      taken.push({ name: file.name, data: new Uint8Array(await file.arrayBuffer()) });
    }
    return taken;
  }
  $("folder").addEventListener("change", async (event) => {
    const files = [...event.target.files];
    const folder = files.length && files[0].webkitRelativePath ? files[0].webkitRelativePath.split("/")[0] : "";
    takeFiles(await readFiles(files), folder);
    event.target.value = "";
  });

  async function droppedFiles(transfer) {
    const files = [];
    let folder = "";
    const entries = [...(transfer.items || [])].map((item) => item.webkitGetAsEntry && item.webkitGetAsEntry());
    for (const entry of entries) {
      if (!entry) continue;
      if (entry.isFile) {
        files.push(await new Promise((resolve, reject) => entry.file(resolve, reject)));
      } else if (entry.isDirectory) {
        folder = entry.name;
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
    const list = files.length ? files : [...(transfer.files || [])];
    const taken = [];
    for (const file of list) taken.push({ name: file.name, data: new Uint8Array(await file.arrayBuffer()) });
    return { files: taken, folder };
  }
  stage.addEventListener("dragover", (event) => {
    event.preventDefault();
    stage.classList.add("dragging");
  });
  stage.addEventListener("dragleave", () => stage.classList.remove("dragging"));
  stage.addEventListener("drop", async (event) => {
    event.preventDefault();
    stage.classList.remove("dragging");
    const dropped = await droppedFiles(event.dataTransfer);
    takeFiles(dropped.files, dropped.folder);
  });

  // "Use the demo": the stored copy is emptied and the demo plays.
  async function forget() {
    directory = null;
    describeDirectory();
    await store.remove("directory");
    await store.remove("handOff");
    notify("");
    restart();
  }
  $("forget").addEventListener("click", forget);

  // The game directory as it stands in the page, its mission.bat with it, as a zip.
  function exportZip() {
    const files = [];
    const source = FS.analyzePath(GAME).exists ? GAME : DEMO;
    for (const name of FS.readdir(source)) {
      const path = source + "/" + name;
      if (name === "." || name === ".." || FS.isDir(FS.stat(path).mode)) continue;
      files.push({ name, data: FS.readFile(path) });
    }
    const bytes = Zip.write(files);
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([bytes], { type: "application/zip" }));
    link.download = (directory && directory.name ? directory.name : "vortellan-game") + ".zip";
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    page.exported = files.map((f) => f.name);
  }
  $("export").addEventListener("click", exportZip);

  // ---- Recording, replaying, reporting a problem ----------------------------------------------

  const RECORDING = "/recording.script", REPLAY = "/replay.script", REPORT = "/report";
  // A recording dropped on the page plays at the pace a person can follow: two polls a frame.
  const REPLAY_SPEED = 2;
  let replaying = false, recorded = false;

  // The local date and time as the window host stamps its files' names: YYYYMMDD-HHMMSS.
  function stamp() {
    const d = new Date(), two = (n) => String(n).padStart(2, "0");
    return d.getFullYear() + two(d.getMonth() + 1) + two(d.getDate()) + "-" + two(d.getHours()) +
      two(d.getMinutes()) + two(d.getSeconds());
  }
  function offer(bytes, name, type) {
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([bytes], { type }));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    page.offered = name;
  }

  // "Record": the games from the next start on are recorded in the scripted host's language;
  // switched on during a game, the game starts again so that it is recorded from its start.
  function showRecord() {
    $("record").setAttribute("aria-pressed", String(!!settings.record));
    $("record").textContent = settings.record ? "Recording" : "Record";
    $("save-recording").hidden = !(page.running && recorded);
  }
  $("record").addEventListener("click", () => {
    store.saveSettings({ record: !settings.record });
    showRecord();
    if (settings.record && page.running && !replaying) restart();
  });
  $("save-recording").addEventListener("click", () => queue(EVENT.recording));

  // "Report a problem": one zip of what the program wrote into REPORT (at the player's asking
  // while a game runs, or at its end) with the page's own part: its settings, the browser, and
  // the game directory's pictures and briefings when the box is ticked.
  function saveReport() {
    if (page.running && !replaying) queue(EVENT.report);
    else if (FS.analyzePath(REPORT).exists) handOver("report", REPORT);
  }
  $("report-button").addEventListener("click", () => {
    $("reporting").classList.add("shown");
    $("report-save").focus();
  });
  $("report-save").addEventListener("click", () => {
    $("reporting").classList.remove("shown");
    saveReport();
    canvas.focus();
  });
  $("report-close").addEventListener("click", () => {
    $("reporting").classList.remove("shown");
    canvas.focus();
  });
  function packReport(folder) {
    const entry = (name) => ({ name, data: FS.readFile(folder + "/" + name) });
    const text = (name, value) => ({ name, data: new TextEncoder().encode(value) });
    const version = new TextDecoder().decode(FS.readFile(folder + "/version.txt")) +
      "browser: " + navigator.userAgent + "\n";
    const files = [entry("README.txt"), entry("recording.script"), text("settings.json", JSON.stringify(settings) + "\n"),
      text("version.txt", version), entry("game-directory.txt"), entry("machine.txt"), entry("screen.png")];
    if ($("report-files").checked)
      for (const name of FS.readdir(GAME).sort())
        if (/\.(pcx|txt)$/i.test(name) && !name.startsWith(".")) files.push({ name: "game/" + name, data: FS.readFile(GAME + "/" + name) });
    return files;
  }
  function handOver(what, path) {
    if (what === "report") {
      const files = packReport(path);
      page.reported = files.map((f) => f.name);
      offer(Zip.write(files), "vortellan-report-" + stamp() + ".zip", "application/zip");
    } else if (what === "recording") {
      offer(FS.readFile(path), "vortellan-" + stamp() + ".script", "text/plain");
    } else {
      offer(FS.readFile(path), path.split("/").pop(), "image/png");
    }
  }

  // A recording (or any script of the scripted host) played in the page, visibly, the player's
  // input dropped; the end says what the replay found.
  function replay(data, speed = REPLAY_SPEED, without = []) {
    try {
      prepareGame();
      for (const name of without) FS.unlink(GAME + "/" + name);
      FS.writeFile(REPLAY, data);
    } catch (error) {
      return failedToPrepare(error);
    }
    run(speed);
  }
  page.replay = (bytes, speed, without) => replay(bytes, speed, without);

  // ---- A run and its end ------------------------------------------------------------------

  let downloadUrl = "";
  function readFile(path) {
    return FS.analyzePath(path).exists ? FS.readFile(path) : null;
  }
  // The errors vortellan-check reports for the game directory's files and pictures, one a line.
  function checkGame() {
    return Module.ccall("web_check", "string", ["string"], [GAME]).split("\n").filter((line) => line);
  }
  function showEnd(status) {
    const handOff = dosEntry(GAME, HAND_OFF);
    const bat = handOff ? readFile(GAME + "/" + handOff) : null;
    const text = bat ? new TextDecoder("latin1").decode(bat) : "";
    const report = UTF8ToString(Module._web_error_output()).split("\n")[0];
    const fly = /^fly -wworld(\S*)\.fst\r?$/m.exec(text);
    let outcome, explained = "", advice = [];
    const said = UTF8ToString(Module._web_error_output()).split("\n").filter((line) => line);
    if (replaying) {
      outcome = status === 65 ? "The replay went another way than the recording." :
        Module._web_stopped_by_page() ? "You stopped the replay." :
        "The recording played to its end (exit status " + status + ").";
    } else if (status !== 0) {
      outcome = "The game stopped with run-time error " + status + ".";
      advice = checkGame();
      explained = advice.length ? "What the author of the game directory can do:" : "";
    } else if (fly) {
      const name = Module.ccall("web_mission_name", "string", ["string"], [fly[1]]);
      outcome = "You chose to fly: " + (name ? name + ", " : "") + "world " + fly[1] + ".";
      explained = "In the full game the flight would start now; this page shows the menus only.";
    } else if (Module._web_stopped_by_page()) {
      outcome = "You stopped the game.";
    } else {
      outcome = "You left the game.";
    }
    $("outcome").textContent = outcome;
    $("explained").textContent = explained;
    $("report").textContent = (replaying ? said : [report, ...advice]).filter((line) => line).join("\n");
    const recording = recorded ? readFile(RECORDING) : null;
    const saveLink = $("recording-download");
    if (saveLink.href.startsWith("blob:")) URL.revokeObjectURL(saveLink.href);
    saveLink.hidden = !recording;
    if (recording) {
      saveLink.href = URL.createObjectURL(new Blob([recording], { type: "text/plain" }));
      saveLink.download = "vortellan-" + stamp() + ".script";
      saveLink.textContent = "the recording of this game (" + recording.length + " bytes)";
    }
    const download = $("download");
    if (downloadUrl) URL.revokeObjectURL(downloadUrl);
    downloadUrl = "";
    if (bat) {
      downloadUrl = URL.createObjectURL(new Blob([bat], { type: "application/octet-stream" }));
      download.href = downloadUrl;
      download.textContent = "mission.bat, the hand-off file for the DOS game (" + bat.length + " bytes)";
      download.dataset.bytes = String(bat.length);
      download.hidden = false;
      store.put("handOff", { bytes: bat, at: Date.now() });
    } else {
      download.hidden = true;
    }
    $("again").hidden = false;
    $("result").classList.add("shown");
    page.ended = { status, outcome, explained, report, advice, bytes: bat ? bat.length : -1, said,
      recorded: recording ? recording.length : -1 };
    $("again").focus();
  }

  // Before the program starts on the author's files: the checks of vortellan-check, and the
  // errors shown with "Play anyway".
  function start() {
    page.ended = null;
    page.checked = null;
    $("result").classList.remove("shown");
    $("check").classList.remove("shown");
    try {
      prepareGame();
    } catch (error) {
      return failedToPrepare(error);
    }
    if (directory) {
      const problems = checkGame();
      page.checked = problems;
      if (problems.length) {
        $("problems").textContent = problems.join("\n");
        $("check").classList.add("shown");
        $("anyway").focus();
        return;
      }
    }
    run();
  }
  $("anyway").addEventListener("click", () => {
    $("check").classList.remove("shown");
    run();
  });
  $("check-demo").addEventListener("click", forget);

  function failedToPrepare(error) {
    $("outcome").textContent = "The page could not prepare the game directory.";
    $("explained").textContent = "";
    $("report").textContent = String(error && error.message || error);
    $("download").hidden = true;
    $("again").hidden = false;
    $("result").classList.add("shown");
    page.ended = { status: -1, outcome: $("outcome").textContent, report: String(error), bytes: -1 };
  }

  // A replay when speed is given, else a game, recorded when Record is on.
  async function run(speed) {
    replaying = speed !== undefined;
    recorded = !replaying && !!settings.record;
    if (FS.analyzePath(RECORDING).exists) FS.unlink(RECORDING);
    page.framesDrawn = 0;
    ++page.runs;
    events.length = 0;
    canvas.style.cursor = "";
    page.running = true;
    if (touching) queue(EVENT.pointerKind, 1);
    $("stop").disabled = false;
    showRecord();
    canvas.focus();
    removeTree(REPORT);
    const status = replaying
      ? await Module.ccall("web_replay", "number", ["string", "string", "number"], [GAME, REPLAY, speed], { async: true })
      : await Module.ccall("web_run", "number", ["string", "string"], [GAME, recorded ? RECORDING : ""], { async: true });
    page.running = false;
    $("stop").disabled = true;
    showRecord();
    waiting = null;
    if (startAgain) {
      const then = startAgain;
      startAgain = null;
      then();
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
    loading.classList.add("done");
    $("stop").disabled = true;
    $("outcome").textContent = "The program failed in the browser";
    $("explained").textContent = "";
    $("report").textContent = String(what);
    $("download").hidden = true;
    $("again").hidden = true;
    $("result").classList.add("shown");
    page.ended = { status: -1, outcome: $("outcome").textContent, report: String(what), bytes: -1 };
  }

  // The page's own start: the stored copy and settings read while the program downloads.
  const restored = store.getAll(["directory", "settings"]).then(([kept, saved]) => {
    if (kept && Array.isArray(kept.files) && kept.files.length) directory = kept;
    settings = saved || {};
    wantsFullscreen = !!settings.fullscreen;
    describeDirectory();
    showRecord();
  });
  async function programReady() {
    await restored;
    start();
  }

  // The loading line: emscripten reports its downloads as "... (done/total)".
  function status(text) {
    const bar = $("loading-bar"), m = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text || "");
    if (m) {
      bar.max = Number(m[2]);
      bar.value = Number(m[1]);
    }
    if (text) $("loading-text").textContent = "Loading the game\u2026";
  }

  // ---- Offline: the service worker ----------------------------------------------------------

  // Registered once the program's first frame is on the screen, or after OFFLINE_LATEST_MS
  // without one: the registration takes the page a couple of milliseconds its start needs.
  const OFFLINE_LATEST_MS = 3000;
  let offlineKept = false;
  function keepOffline() {
    if (offlineKept || !("serviceWorker" in navigator) || location.protocol === "file:") return;
    offlineKept = true;
    let reloading = false;
    navigator.serviceWorker.addEventListener("controllerchange", () => {
      // A new version took over: this page's files are the old one's, so it loads afresh.
      if (page.updateOffered && !reloading) {
        reloading = true;
        location.reload();
      }
    });
    navigator.serviceWorker.register("sw.js").then((registration) => {
      function offer(worker) {
        page.updateOffered = true;
        notify("A new version is ready.", "Reload", () => worker.postMessage("take over"));
      }
      function watch(worker) {
        worker.addEventListener("statechange", () => {
          if (worker.state === "installed" && navigator.serviceWorker.controller) offer(worker);
        });
      }
      if (registration.waiting && navigator.serviceWorker.controller) offer(registration.waiting);
      if (registration.installing) watch(registration.installing);
      registration.addEventListener("updatefound", () => watch(registration.installing));
      page.serviceWorker = true;
    }).catch((error) => console.warn("no offline copy: " + error));
  }
  setTimeout(keepOffline, OFFLINE_LATEST_MS);

  describeDirectory();
  page.storeRefusals = 0;
  return {
    page,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    setStatus: status,
    // With a status to show, emscripten starts the program a timer's tick after everything has
    // loaded; once nothing is left to load there is none.
    monitorRunDependencies: (left) => {
      if (!left) delete Module.setStatus;
    },
    onRuntimeInitialized: programReady,
    onAbort: failed,
    instantiateWasm: compiled ? (imports, receive) => {
      compiled.then((module) => WebAssembly.instantiate(module, imports)).then(receive, failed);
      return {};
    } : undefined,
  };
})();
