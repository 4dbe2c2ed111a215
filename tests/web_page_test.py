#!/usr/bin/env python3
"""The site in a real headless Chromium, driven as a player drives it.

    python3 tests/web_page_test.py SITE_DIR HEADLESS_PROGRAM SOURCE_DIR [KEEP_DIR]

SITE_DIR is build-web/site, HEADLESS_PROGRAM the scripted host (build/vortellan-headless),
whose shots are what the canvas must show. Checks: the site's size (at most 600 KB, 250 KB
gzipped); the main menu appears within a second, and its canvas pixels, read at each screen
pixel's block, are the scripted host's shot of the same state, again after the page is resized
and on a HiDPI screen, as is the page's screenshot where the 4:3 picture belongs; an idle menu
draws nothing; full screen on the button and on Alt+Enter; the
pointer hidden over the picture; the typical run clicked on the canvas ends with "fly world 6"
and a downloaded mission.bat of 38 bytes; play again, Esc then Y reports the quit and the
17-byte form; an author's directory dropped on the page (another MAIN.PCX) is what the menu
shows, and one dropped while the program runs starts it afresh; a run-time error's one-line
report; the page's Stop; a folder picked with the page's button; a site without its program; its
code sent as another type; a later visit compiling almost none of the program again. A screenshot
of the page is kept in KEEP_DIR.
"""
import base64
import gzip
import hashlib
import io
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zipfile
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
import chromium_page  # noqa: E402

# The longest any wait below lasts: only a page that hangs reaches it, so that no result depends
# on how busy the machine is.
PATIENCE = chromium_page.PATIENCE

QUIT_FORM = b"@echo off\r\nexit\r\n"
FLY_FORM = b"@echo off\r\nfly -wworld6.fst\r\nwar.bat\r\n"
SCREEN_W, SCREEN_H = 320, 200

check = chromium_page.Checks()


def read_png_rgb(path):
    """The pixels of an 8-bit RGB, non-interlaced PNG (what the scripted host writes)."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    depth, colour = data[24], data[25]  # IHDR comes first
    assert depth == 8 and colour == 2, "%s is not 8-bit RGB" % path
    return png_rgb_of(data)


def scripted_menu(headless, game, work, name):
    """The scripted host's shot of the main menu in a copy of the game directory game."""
    directory = os.path.join(work, name)
    shutil.copytree(game, directory)
    result = subprocess.run([headless, "-"], input=b"shot menu.png\nkey esc\nkey y\n", cwd=directory,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=PATIENCE)
    if result.returncode != 0:
        raise RuntimeError("the scripted host ended with %d: %s" % (result.returncode, result.stdout.decode()))
    return read_png_rgb(os.path.join(directory, "menu.png"))


# The canvas holds the picture enlarged by whole multiples (each screen pixel a block of one
# size), which the browser stretches over the picture's place: the canvas's content box, its
# padding the bars on either side.
LAYOUT_JS = """
  const c = document.getElementById('screen'), W = c.width, H = c.height, style = getComputedStyle(c);
  const [top, right, bottom, left] = ['Top', 'Right', 'Bottom', 'Left'].map((side) => parseFloat(style['padding' + side]));
"""
SAMPLE_JS = "(() => {" + LAYOUT_JS + """
  const d = c.getContext('2d').getImageData(0, 0, W, H).data;
  let out = '';
  for (let sy = 0; sy < 200; ++sy)
    for (let sx = 0; sx < 320; ++sx) {
      const i = (Math.floor((sy + 0.5) * H / 200) * W + Math.floor((sx + 0.5) * W / 320)) * 4;
      out += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
    }
  return btoa(out);
})()"""
POINT_JS = "((sx, sy) => {" + LAYOUT_JS + """
  const box = c.getBoundingClientRect();
  return [box.left + left + (sx + 0.5) * (box.width - left - right) / 320,
          box.top + top + (sy + 0.5) * (box.height - top - bottom) / 200];
})(%d, %d)"""
# The device pixels the page lays the picture out in (the canvas's box, bars and all).
OUT_JS = "Module.page.canvasSize().slice(2)"


def canvas_pixels(browser):
    return base64.b64decode(browser.evaluate(SAMPLE_JS))


def shown_pixels(browser):
    """The screen as the browser shows it, the canvas stretched over the picture's place: the
    page's screenshot (one device pixel a point) read at the middle of each screen pixel."""
    points = browser.evaluate("""(() => {
  // Where the picture belongs: the largest 4:3 rectangle centred in the canvas's box.
  const box = document.getElementById('screen').getBoundingClientRect(), W = box.width, H = box.height;
  let w, h;
  if (W * 3 <= H * 4) { w = W; h = Math.floor(W * 3 / 4); } else { h = H; w = Math.floor(H * 4 / 3); }
  const x0 = box.left + Math.floor((W - w) / 2), y0 = box.top + Math.floor((H - h) / 2), out = [];
  for (let sy = 0; sy < 200; ++sy)
    for (let sx = 0; sx < 320; ++sx)
      out.push(Math.floor(x0 + (sx + 0.5) * w / 320), Math.floor(y0 + (sy + 0.5) * h / 200));
  return out;
})()""")
    shot = base64.b64decode(browser.page_call("Page.captureScreenshot", format="png")["data"])
    width = struct.unpack(">I", shot[16:20])[0]
    rgb = png_rgb_of(shot)
    return b"".join(rgb[(y * width + x) * 3:(y * width + x) * 3 + 3] for x, y in zip(points[0::2], points[1::2]))


def differing(a, b):
    return sum(1 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3])


def settle(browser, timeout=None):
    """Waits until the program waits for the player again, with nothing more drawn."""
    start = browser.evaluate("[Module.page.waits, Module.page.framesDrawn]")
    deadline, last = time.time() + (timeout or PATIENCE), None
    while time.time() < deadline:
        time.sleep(0.1)
        now = browser.evaluate("[Module.page.waits, Module.page.framesDrawn, !!Module.page.ended,"
                               " !!(Module.page.waitingForPlayer && Module.page.waitingForPlayer())]")
        # Ended; or asleep until the player acts, nothing drawn since the last look; or waiting
        # again with nothing more drawn.
        if now[2] or (now[3] and now == last) or (now[0] > start[0] and now == last):
            return
        last = now


def click_screen(browser, x, y, w, h):
    """A left click in the middle of a button's rectangle, in screen pixels, on the canvas."""
    px, py = browser.evaluate(POINT_JS % (x + w // 2, y + h // 2))
    browser.click(px, py)
    settle(browser)


def wait_run(browser, runs, timeout=None):
    """Waits for run number runs to show its main menu and settle."""
    ok = browser.wait_for("typeof Module === 'object' && Module.page && Module.page.runs >= %d && Module.page.framesDrawn > 0" % runs, timeout)
    settle(browser)
    return ok


def download(browser, work, name, element="download", filename="mission.bat"):
    """Clicks the page's element (a download link or button); answers the bytes of the file saved."""
    directory = os.path.join(work, name)
    os.makedirs(directory)
    browser.call("Browser.setDownloadBehavior", behavior="allow", downloadPath=directory)
    box = point_of(browser, element)
    browser.click(box[0], box[1])
    path = os.path.join(directory, filename)
    deadline = time.time() + PATIENCE
    while time.time() < deadline and not os.path.exists(path):
        time.sleep(0.05)
    return open(path, "rb").read() if os.path.exists(path) else None


def point_of(browser, element):
    """The middle of the page's element of that id, in CSS pixels."""
    return browser.evaluate("(() => { const b = document.getElementById(%r).getBoundingClientRect();"
                            " return [b.left + b.width / 2, b.top + b.height / 2]; })()" % element)


def tap(browser, x, y):
    """A finger's tap at (x, y), as a touch screen sends it."""
    browser.page_call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
    browser.page_call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])


def tap_screen(browser, x, y, w, h):
    """A tap in the middle of a button's rectangle, in screen pixels, on the canvas."""
    tap(browser, *browser.evaluate(POINT_JS % (x + w // 2, y + h // 2)))
    settle(browser)


def reload(browser, runs=1):
    """The page loaded again (a player coming back), up to its program's menu."""
    browser.evaluate("window.reloading = true")
    browser.page_call("Page.reload", ignoreCache=False)
    browser.wait_for("!window.reloading && typeof Module === 'object' && !!Module.page", PATIENCE)
    return wait_run(browser, runs)


def typical_run(browser, press=click_screen):
    """The typical run from the main menu to FLY MISSION of Defend Ford Island (P-26)."""
    press(browser, 15, 10, 80, 15)   # HISTORICAL MISSION
    press(browser, 15, 25, 80, 15)   # PEARL HARBOR
    press(browser, 160, 10, 90, 15)  # UNITED STATES
    press(browser, 65, 55, 190, 15)  # Defend Ford Island (P-26)
    press(browser, 65, 175, 90, 15)  # FLY MISSION
    return browser.wait_for("Module.page.ended", PATIENCE)


def checker_errors(checker, game, files, work, name):
    """vortellan-check's error lines for the demo directory with files (name -> bytes) over it,
    as the page shows them: the file's name, the message and the hint."""
    directory = os.path.join(work, name)
    shutil.copytree(game, directory)
    for file, data in files.items():
        for twin in os.listdir(directory):
            if twin.lower() == file.lower():
                os.remove(os.path.join(directory, twin))
        open(os.path.join(directory, file), "wb").write(data)
    result = subprocess.run([checker, directory], stdout=subprocess.PIPE, timeout=PATIENCE)
    lines = []
    for line in result.stdout.decode().splitlines():
        path, sep, rest = line.partition(": error: ")
        if sep:
            lines.append(os.path.basename(path) + ": " + rest)
    return lines


def again_point(browser):
    return browser.evaluate("(() => { const b = document.getElementById('again').getBoundingClientRect();"
                            " return [b.left + b.width / 2, b.top + b.height / 2]; })()")


def drop_files(browser, files):
    """Drops files (name -> bytes) on the page as a desktop's file manager would."""
    items = ",".join("[%r, %r]" % (name, base64.b64encode(data).decode()) for name, data in files.items())
    browser.evaluate("""(() => {
      const transfer = new DataTransfer();
      for (const [name, b64] of [%s])
        transfer.items.add(new File([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))], name));
      const stage = document.getElementById('stage');
      stage.dispatchEvent(new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      stage.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      return true;
    })()""" % items)


def fit_four_by_three(w, h):
    """The largest 4:3 rectangle in w x h, as the host's layout takes it."""
    return (w, w * 3 // 4) if w * 3 <= h * 4 else (h * 4 // 3, h)


PICTURE_JS = """(() => {
  const c = document.getElementById('screen'), header = document.getElementById('bar');
  return {css: [c.clientWidth, c.clientHeight], header: header.getBoundingClientRect().height,
          viewport: [innerWidth, innerHeight], controls: getComputedStyle(document.getElementById('controls')).display,
          turn: getComputedStyle(document.getElementById('turn')).display,
          keys: getComputedStyle(document.getElementById('keys')).display};
})()"""


def phones(site, keep):
    """A phone held upright and sideways: the picture, the header, the typical run by taps and
    the exit question answered with the on-screen Y."""
    for w, h, held in [(390, 844, "upright"), (844, 390, "sideways")]:
        browser = chromium_page.Browser(w, h)
        try:
            browser.page_call("Emulation.setDeviceMetricsOverride", width=w, height=h, deviceScaleFactor=3, mobile=True)
            browser.page_call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
            browser.navigate(site.url)
            if not check("a phone held %s starts the program" % held, wait_run(browser, 1)):
                continue
            tap(browser, *browser.evaluate(POINT_JS % (300, 195)))  # a first touch on the picture
            settle(browser)
            shape = browser.evaluate(PICTURE_JS)
            # The canvas holds everything under the header, so its 4:3 picture is the largest.
            under = fit_four_by_three(w, int(h - shape["header"]))
            shown = fit_four_by_three(*shape["css"])
            check("held %s, the picture %s is the largest 4:3 under the one-line header (%s, header %.0f px)"
                  % (held, shown, under, shape["header"]),
                  abs(shown[0] - under[0]) <= 1 and abs(shown[1] - under[1]) <= 1 and shape["header"] <= 56)
            check("held %s, the controls are in the header's menu, the keys shown, the hint to turn %s (%s)"
                  % (held, "shown" if held == "upright" else "not shown", shape),
                  shape["keys"] == "flex" and shape["controls"] == "none" and
                  (shape["turn"] == "block") == (held == "upright"))
            if keep:
                shot = browser.page_call("Page.captureScreenshot", format="png")["data"]
                open(os.path.join(keep, "web_page_phone_%s.png" % held), "wb").write(base64.b64decode(shot))
            ended = typical_run(browser, tap_screen)
            check("held %s, the typical run by taps ends in world 6 (%r)" % (held, ended and ended["outcome"]),
                  bool(ended) and ended["outcome"] == "You chose to fly: Defend Ford Island (P-26), world 6.")
            tap(browser, *point_of(browser, "again"))
            wait_run(browser, 2)
            for key in ("Escape", "KeyY"):
                tap(browser, *browser.evaluate("(() => { const b = document.querySelector('#keys [data-key=%s]')"
                                               ".getBoundingClientRect(); return [b.left + b.width / 2,"
                                               " b.top + b.height / 2]; })()" % key))
                settle(browser)
            ended = browser.wait_for("Module.page.ended", PATIENCE)
            check("held %s, the on-screen Esc and Y leave the game (%r)" % (held, ended and ended["outcome"]),
                  bool(ended) and ended["outcome"] == "You left the game." and ended["bytes"] == len(QUIT_FORM))
        finally:
            browser.close()


WORKER_ACTIVE_JS = ("navigator.serviceWorker.getRegistration().then((r) => !!(r && r.active && "
                    "r.active.state === 'activated' && navigator.serviceWorker.controller))")


class UntypedCodeHandler(chromium_page.QuietHandler):
    """A server that knows no type for WebAssembly."""
    extensions_map = {**chromium_page.QuietHandler.extensions_map, ".wasm": "application/octet-stream"}


# Long enough for the browser to write the code it compiled for the program.
CODE_KEPT_SECONDS = 4


def compiled_on_first_call(browser, url):
    """The program's functions the browser compiles on their first call (its WebAssembly's lazy
    compiles, from Chromium's trace) over a visit to the page up to its program's menu. The
    visit comes from another page, as a player's does, so that the page gets a renderer of its
    own: one reloaded keeps its renderer, which shares the code it compiled before."""
    browser.navigate("about:blank")
    browser.wait_for("location.href === 'about:blank' && document.readyState === 'complete'", PATIENCE)

    def visit():
        browser.navigate(url)
        wait_run(browser, 1)
    events = browser.traced("v8.wasm", visit)
    return sum(1 for event in events if event.get("name") == "wasm.CompileLazy")


def offline_and_new_version(site_dir, source, work):
    """After one visit the page plays with the network cut; a new version deployed under the old
    one is offered, and after the reload every file is the new version's."""
    deployed = os.path.join(work, "deployed")
    shutil.copytree(site_dir, deployed)
    served = chromium_page.Site(deployed)
    port = served.server.server_address[1]
    browser = chromium_page.Browser(1280, 1000)
    try:
        browser.navigate(served.url)
        wait_run(browser, 1)
        # The first visit installs the worker; from the next load on it serves the page.
        browser.wait_for("navigator.serviceWorker.getRegistration().then((r) => !!(r && r.active))", PATIENCE)
        # The second visit, the first the worker serves: the browser compiles the program's
        # functions as they are first called, as at the first. The player stays a few seconds:
        # the browser keeps the code as it compiled it (Chromium writes it once none has been
        # compiled for two seconds), and a visit after that compiles almost none of them again.
        # A busy machine may take a visit or two longer.
        first = compiled_on_first_call(browser, served.url)
        check("after one visit the site's worker serves the page", browser.wait_for(WORKER_ACTIVE_JS, PATIENCE))
        again = []
        for _ in range(3):
            time.sleep(CODE_KEPT_SECONDS)
            again.append(compiled_on_first_call(browser, served.url))
            if again[-1] * 10 < first:
                break
        check("a player's later visit compiles almost none of the program's functions again (%d, then %s)"
              % (first, ", ".join(map(str, again))), first > 100 and again[-1] * 10 < first)

        served.close()
        served = None
        browser.page_call("Network.enable")
        browser.page_call("Network.emulateNetworkConditions", offline=True, latency=0, downloadThroughput=-1,
                          uploadThroughput=-1)
        ok = reload(browser)
        ended = typical_run(browser) if ok else None
        check("with the network cut a reload starts the program and the typical run ends in world 6 (%r)"
              % (ended and ended["outcome"]),
              bool(ended) and ended["outcome"] == "You chose to fly: Defend Ford Island (P-26), world 6.")
        browser.page_call("Network.emulateNetworkConditions", offline=False, latency=0, downloadThroughput=-1,
                          uploadThroughput=-1)

        # The new version: its page and code marked, its worker stamped again by the build's script.
        for name, mark in (("index.html", "<meta name=\"deployed\" content=\"new\">\n"),
                           ("page.js", "\nwindow.deployed = \"new\";\n")):
            with open(os.path.join(deployed, name), "a") as f:
                f.write(mark)
        subprocess.run(["cmake", "-DSITE_DIR=" + deployed,
                        "-DSW_TEMPLATE=" + os.path.join(source, "hosts", "web", "site", "sw.js"),
                        "-P", os.path.join(source, "hosts", "web", "stamp_site.cmake")], check=True, timeout=PATIENCE)
        served = chromium_page.Site(deployed, port)
        ok = reload(browser)
        offered = browser.wait_for("Module.page.notice === 'A new version is ready.' && "
                                   "!document.getElementById('notice-action').hidden", PATIENCE)
        old = browser.evaluate("[window.deployed || 'old', document.querySelector('meta[name=deployed]') ? 'new' : 'old']")
        check("a new version deployed is offered with a reload, the page still all old (%s)" % old,
              bool(ok and offered) and old == ["old", "old"])
        browser.click(*point_of(browser, "notice-action"))
        browser.wait_for("document.readyState === 'complete' && window.deployed === 'new'", PATIENCE)
        wait_run(browser, 1)
        new = browser.evaluate("[window.deployed || 'old', document.querySelector('meta[name=deployed]') ? 'new' : 'old']")
        version = open(os.path.join(deployed, "sw.js")).read().split('const VERSION = "')[1].split('"')[0]
        caches = browser.evaluate("caches.keys()")
        check("after the reload every file is the new version's (%s), its cache alone kept (%s)" % (new, caches),
              new == ["new", "new"] and caches == ["vortellan-" + version] and
              browser.evaluate("Module.page.framesDrawn > 0 && !Module.page.notice"))
    finally:
        browser.close()
        if served:
            served.close()



def png_chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def downloaded(browser, work, name, action):
    """Clicks the page's element of that id (or calls action); answers the name and bytes of the
    file the browser saved."""
    directory = os.path.join(work, name)
    os.makedirs(directory)
    browser.call("Browser.setDownloadBehavior", behavior="allow", downloadPath=directory)
    if callable(action):
        action()
    else:
        browser.click(*point_of(browser, action))
    deadline = time.time() + PATIENCE
    while time.time() < deadline:
        done = [f for f in os.listdir(directory) if not f.endswith(".crdownload")]
        if done:
            time.sleep(0.1)
            return done[0], open(os.path.join(directory, done[0]), "rb").read()
        time.sleep(0.05)
    return None, None


def documented_report(source):
    """The problem report's entries as docs/web-host.md lists them, and its optional game/ entry."""
    text = open(os.path.join(source, "docs", "web-host.md")).read()
    table = text[text.index("| Entry | What it is |"):]
    table = table[:table.index("\n\n")]
    names = re.findall(r"^\| `([^`]+)` \|", table, re.M)
    return [n for n in names if not n.startswith("game/")], [n for n in names if n.startswith("game/")]


def listing(directory):
    """name size sha256 of each regular, not hidden file, as the hosts list a game directory."""
    lines = []
    for name in sorted(os.listdir(directory)):
        path = os.path.join(directory, name)
        if not name.startswith(".") and os.path.isfile(path):
            lines.append("%s %d %s" % (name, os.path.getsize(path), hashlib.sha256(open(path, "rb").read()).hexdigest()))
    return lines


def record_and_report(site, headless, source, work, keep):
    """Record on the page, the file replayed by the scripted host; Report a problem, unzipped."""
    game = os.path.join(source, "data")
    browser = chromium_page.Browser(1280, 1000)
    try:
        browser.navigate(site.url)
        wait_run(browser, 1)
        # Record during the first game: it starts again, recorded from its start.
        browser.click(*point_of(browser, "record"))
        check("Record starts the game again, recorded",
              wait_run(browser, 2) and browser.evaluate("document.getElementById('record').getAttribute('aria-pressed')")
              == "true" and not browser.evaluate("document.getElementById('save-recording').hidden"))
        if keep:
            shot = browser.page_call("Page.captureScreenshot", format="png")["data"]
            open(os.path.join(keep, "web_page_recording.png"), "wb").write(base64.b64decode(shot))
        # F12 at the main menu: the screen saved, a shot in the recording.
        shot_name, shot = downloaded(browser, work, "shot", lambda: browser.key("F12", "F12", 123))
        check("F12 saves the screen as %s, a 320 x 200 PNG" % shot_name,
              shot_name == "vortellan-0001.png" and shot[:8] == b"\x89PNG\r\n\x1a\n" and
              struct.unpack(">II", shot[16:24]) == (320, 200))
        typical_run(browser)
        name, recording = downloaded(browser, work, "recording", "recording-download")
        text = (recording or b"").decode()
        lines = text.splitlines()
        print("note: the typical run recorded in the page is %d bytes" % len(recording or b""))
        check("the end offers the recording as vortellan-DATE.script (%s, %d bytes, under 2 KB)"
              % (name, len(recording or b"")),
              bool(re.fullmatch(r"vortellan-\d{8}-\d{6}\.script", name or "")) and 0 < len(recording) < 2048)
        typical_digest = next(l for l in open(os.path.join(source, "tests", "recordings", "typical.script"))
                              if l.startswith("# game directory: ")).strip()
        check("its header names the version, the date, the web host and the demo's digest (%r)" % lines[:4],
              len(lines) > 4 and lines[0].startswith("# VORTELLAN ") and re.fullmatch(r"# date: \S+Z", lines[1]) and
              lines[2] == "# host: web host" and lines[3] == typical_digest)
        check("it holds the shot and its screen, then the end's screen and hand-off file",
              "shot vortellan-0001.png" in lines and
              lines[lines.index("shot vortellan-0001.png") + 1].startswith("expect-screen ") and
              lines[-3] == "end" and lines[-2].startswith("expect-screen ") and
              lines[-1] == "expect-file mission.bat " + hashlib.sha256(FLY_FORM).hexdigest())
        replayed = os.path.join(work, "recorded_game")
        shutil.copytree(game, replayed)
        script = os.path.join(work, "recorded.script")
        open(script, "wb").write(recording)
        result = subprocess.run([headless, script, replayed], cwd=work, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, timeout=PATIENCE)
        bat = open(os.path.join(replayed, "mission.bat"), "rb").read() if os.path.exists(
            os.path.join(replayed, "mission.bat")) else b""
        check("vortellan-headless replays it to the same 38-byte mission.bat, its checks passed (%d: %s)"
              % (result.returncode, result.stdout.decode()[:300]),
              result.returncode == 0 and bat == FLY_FORM and not result.stdout)
        check("the scripted host's shot is the page's (%d pixels differ)"
              % differing(read_png_rgb(os.path.join(work, "vortellan-0001.png")), png_rgb_of(shot)),
              read_png_rgb(os.path.join(work, "vortellan-0001.png")) == png_rgb_of(shot))

        # On demand: the game so far, in a game still running.
        browser.click(*again_point(browser))
        wait_run(browser, 3)
        click_screen(browser, 15, 10, 80, 15)  # HISTORICAL MISSION
        name, so_far = downloaded(browser, work, "so_far", "save-recording")
        so_far_lines = (so_far or b"").decode().splitlines()
        check("Save recording gives the game so far: its header, the click, no end yet (%s)" % name,
              bool(so_far_lines) and so_far_lines[2] == "# host: web host" and "press left" in so_far_lines and
              "end" not in so_far_lines)

        # Report a problem, without and with the pictures and briefings.
        documented, optional = documented_report(source)
        for with_files in (False, True):
            # Ctrl+F12 opens the panel as the control does.
            if with_files:
                browser.click(*point_of(browser, "report-button"))
            else:
                browser.key("F12", "F12", 123, modifiers=2)
            check("%s opens the report's panel" % ("Report a problem" if with_files else "Ctrl+F12"), browser.wait_for(
                "document.getElementById('reporting').classList.contains('shown')"))
            if with_files != browser.evaluate("document.getElementById('report-files').checked"):
                browser.click(*point_of(browser, "report-files"))
            if keep and with_files:
                shot = browser.page_call("Page.captureScreenshot", format="png")["data"]
                open(os.path.join(keep, "web_page_report.png"), "wb").write(base64.b64decode(shot))
            name, archive = downloaded(browser, work, "report_%s" % with_files, "report-save")
            check("the report is one zip, vortellan-report-DATE.zip (%s)" % name,
                  bool(re.fullmatch(r"vortellan-report-\d{8}-\d{6}\.zip", name or "")))
            if not archive:
                continue
            z = zipfile.ZipFile(io.BytesIO(archive))
            names = z.namelist()
            print("note: the report%s holds: %s" % (" with files" if with_files else "", " ".join(names)))
            pictures = sorted("game/" + f for f in os.listdir(game) if f.lower().endswith((".pcx", ".txt")))
            if with_files:
                check("with the box ticked it holds the documented entries, then the game's pictures and briefings",
                      names[:len(documented)] == documented and sorted(names[len(documented):]) == pictures and
                      optional == ["game/..."] and
                      all(z.read(p) == open(os.path.join(game, p[5:]), "rb").read() for p in pictures))
            else:
                check("it holds what the docs name and nothing else (%s)" % " ".join(documented), names == documented)
            version = z.read("version.txt").decode()
            check("its version names the version, the compiler, emscripten and the browser (%r)" % version,
                  version.startswith("VORTELLAN ") and "\ncompiler: clang " in version and
                  "\nemscripten: " in version and "\nbrowser: Mozilla/" in version)
            # The program has put the quit form in place as the game began.
            listed = z.read("game-directory.txt").decode().splitlines()
            expected = sorted(listing(game) + ["mission.bat %d %s" % (len(QUIT_FORM), hashlib.sha256(QUIT_FORM).hexdigest())])
            check("its listing is the game directory's files, sizes and SHA-256 (%s differ)"
                  % (" ".join(sorted(set(listed) ^ set(expected))) or "none"), listed == expected)
            report_lines = z.read("recording.script").decode().splitlines()
            check("its recording is the game so far, the click on HISTORICAL MISSION in it",
                  report_lines[:4] == so_far_lines[:4] and "press left" in report_lines)
            screen = z.read("screen.png")
            check("its screen is a 320 x 200 PNG and machine.txt the end report's form (%r)"
                  % z.read("machine.txt").decode()[:60],
                  screen[:8] == b"\x89PNG\r\n\x1a\n" and struct.unpack(">II", screen[16:24]) == (320, 200) and
                  b"video mode" in z.read("machine.txt").lower())
            check("its settings are the page's (%r)" % z.read("settings.json"),
                  json.loads(z.read("settings.json")).get("record") is True)
        browser.click(*point_of(browser, "record"))
        check("Record again switches it off", browser.evaluate(
            "document.getElementById('record').getAttribute('aria-pressed')") == "false")
    finally:
        browser.close()


def png_rgb_of(data):
    """The RGB pixels of a PNG the browser wrote (8-bit RGBA or RGB)."""
    pos, idat, width, channels = 8, b"", 0, 3
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            channels = {2: 3, 6: 4}[colour]
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw, stride, rows = zlib.decompress(idat), width * channels, []
    previous = bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(b for i, b in enumerate(line) if i % channels < 3))
        previous = line
    return b"".join(rows)


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        return 64
    site_dir, headless, source = (os.path.abspath(a) for a in sys.argv[1:4])
    # The checker beside the scripted host, whose words the page must use.
    checker = os.path.join(os.path.dirname(headless), "vortellan-check")
    keep = sys.argv[4] if len(sys.argv) > 4 else None
    game = os.path.join(source, "data")
    work = tempfile.mkdtemp(prefix="vortellan-web-test-")
    site = chromium_page.Site(site_dir)
    browser = None
    try:
        demo_menu = scripted_menu(headless, game, work, "demo")
        author_game = os.path.join(work, "author_game")
        os.makedirs(author_game)
        author_picture = open(os.path.join(source, "tests", "fixtures", "netpbm.pcx"), "rb").read()
        open(os.path.join(author_game, "MAIN.PCX"), "wb").write(author_picture)
        for name in os.listdir(game):
            if name.lower() != "main.pcx" and not name.startswith("."):
                shutil.copy(os.path.join(game, name), author_game)
        author_menu = scripted_menu(headless, author_game, work, "author")

        # Every file the page loads, whole and as a server sending gzip (level 9) sends it.
        site_files = [os.path.join(site_dir, name) for name in os.listdir(site_dir)]
        site_bytes = sum(os.path.getsize(path) for path in site_files)
        site_packed = sum(len(gzip.compress(open(path, "rb").read(), 9)) for path in site_files)
        check("the whole site is %d bytes, %d gzipped (at most 600 KB and 250 KB)" % (site_bytes, site_packed),
              site_bytes <= 600_000 and site_packed <= 250_000)

        browser = chromium_page.Browser(1280, 1000)
        browser.navigate(site.url)

        # ---- The main menu ----------------------------------------------------------------
        if not check("the page starts the program and draws its screen", wait_run(browser, 1)):
            return 1
        menu_ms = browser.evaluate("Module.page.lastFrameMs")
        check("the main menu is visible %.0f ms after the page started loading (under 1000)" % menu_ms,
              menu_ms < 1000)
        size = browser.evaluate(OUT_JS)
        pixels = canvas_pixels(browser)
        check("the canvas (%dx%d) shows the scripted host's main menu, pixel for pixel (%d differ)"
              % (size[0], size[1], differing(pixels, demo_menu)), pixels == demo_menu)
        if keep:
            os.makedirs(keep, exist_ok=True)
            shot = browser.page_call("Page.captureScreenshot", format="png")["data"]
            open(os.path.join(keep, "web_page.png"), "wb").write(base64.b64decode(shot))
            print("page screenshot: %s" % os.path.join(keep, "web_page.png"))
        frames = browser.evaluate("Module.page.framesDrawn")
        time.sleep(1)
        check("an idle menu draws no frames", browser.evaluate("Module.page.framesDrawn") == frames)

        # The page resized, wider than 4:3: bars at the sides, the same screen in the middle.
        browser.page_call("Emulation.setDeviceMetricsOverride", width=900, height=600, deviceScaleFactor=1,
                          mobile=False)
        ok = browser.wait_for("Module.page.framesDrawn > %d && %s[0] === 900" % (frames, OUT_JS), PATIENCE)
        settle(browser)
        pixels = canvas_pixels(browser) if ok else b""
        check("the page resized to 900 x 600 draws the menu again, pixel for pixel (%d differ)"
              % differing(pixels, demo_menu), bool(ok) and pixels == demo_menu)
        shown = shown_pixels(browser) if ok else b""
        check("and shows it stretched over the 4:3 picture between bars, each screen pixel's middle"
              " its colour (%d differ)" % differing(shown, demo_menu), bool(ok) and shown == demo_menu)

        # A HiDPI screen: the canvas has the display's own pixels, two to a point.
        browser.page_call("Emulation.setDeviceMetricsOverride", width=700, height=500, deviceScaleFactor=2,
                          mobile=False)
        ok = browser.wait_for(OUT_JS + "[0] === 1400", PATIENCE)
        settle(browser)
        pixels = canvas_pixels(browser) if ok else b""
        check("on a HiDPI screen the canvas (%s) draws the menu, pixel for pixel (%d differ)"
              % (browser.evaluate(OUT_JS),
                 differing(pixels, demo_menu)), bool(ok) and pixels == demo_menu)
        browser.page_call("Emulation.setDeviceMetricsOverride", width=900, height=600, deviceScaleFactor=1,
                          mobile=False)
        browser.wait_for(OUT_JS + "[0] === 900", PATIENCE)
        settle(browser)

        # Full screen on the page's button and on Alt+Enter, and back.
        box = browser.evaluate("(() => { const b = document.getElementById('fullscreen').getBoundingClientRect();"
                               " return [b.left + b.width / 2, b.top + b.height / 2]; })()")
        browser.click(box[0], box[1])
        check("the Full screen button puts the picture in full screen",
              browser.wait_for("document.fullscreenElement && document.fullscreenElement.id === 'stage'", PATIENCE))
        browser.key("Enter", "Enter", 13, modifiers=1)
        check("Alt+Enter leaves full screen", browser.wait_for("!document.fullscreenElement", PATIENCE))
        browser.key("Enter", "Enter", 13, modifiers=1)
        check("Alt+Enter puts the picture in full screen",
              browser.wait_for("document.fullscreenElement && document.fullscreenElement.id === 'stage'", PATIENCE))
        browser.key("Enter", "Enter", 13, modifiers=1)
        check("Alt+Enter again leaves full screen", browser.wait_for("!document.fullscreenElement", PATIENCE))
        settle(browser)

        check("the host's pointer is hidden over the picture",
              (browser.click(*browser.evaluate(POINT_JS % (300, 190))) or True) and
              browser.wait_for("document.getElementById('screen').style.cursor === 'none'", PATIENCE))
        settle(browser)

        # ---- The typical run by mouse -----------------------------------------------------
        click_screen(browser, 15, 10, 80, 15)   # HISTORICAL MISSION
        click_screen(browser, 15, 25, 80, 15)   # PEARL HARBOR
        click_screen(browser, 160, 10, 90, 15)  # UNITED STATES
        click_screen(browser, 65, 55, 190, 15)  # Defend Ford Island (P-26)
        click_screen(browser, 65, 175, 90, 15)  # FLY MISSION
        ended = browser.wait_for("Module.page.ended", PATIENCE)
        check("the typical run ends, reporting %r" % (ended and ended["outcome"]),
              bool(ended) and ended["outcome"] == "You chose to fly: Defend Ford Island (P-26), world 6." and
              ended["explained"] == "In the full game the flight would start now; this page shows the menus only.")
        saved = download(browser, work, "fly")
        check("the downloaded mission.bat is the 38 bytes of the fly form (%r)" % saved, saved == FLY_FORM)

        # ---- Play again: Esc then Y -------------------------------------------------------
        browser.click(*again_point(browser))
        check("play again starts a fresh PC at the main menu", wait_run(browser, 2) and
              canvas_pixels(browser) == demo_menu)
        browser.key("Escape", "Escape", 27)
        settle(browser)
        # The key marked Y on a German keyboard sits where the US keyboard has Z: letters follow
        # the printed key, so this is the program's Y.
        browser.key("y", "KeyZ", 89, "y")
        ended = browser.wait_for("Module.page.ended", PATIENCE)
        check("Esc then Y (the QWERTZ key marked Y) reports the quit (%r)" % (ended and ended["outcome"]),
              bool(ended) and ended["outcome"] == "You left the game.")
        saved = download(browser, work, "quit")
        check("the downloaded mission.bat is the 17 bytes of the quit form (%r)" % saved, saved == QUIT_FORM)

        # ---- An author's directory --------------------------------------------------------
        drop_files(browser, {"MAIN.PCX": author_picture})
        ok = wait_run(browser, 3)
        pixels = canvas_pixels(browser) if ok else b""
        check("an author's directory dropped on the page (MAIN.PCX) is what the menu shows (%d differ)"
              % differing(pixels, author_menu), ok and pixels == author_menu and author_menu != demo_menu)
        named = browser.evaluate("document.getElementById('files').textContent")
        check("the page names the author's directory (%r)" % named,
              named.startswith("your game directory (1 file), since "))

        # While a program runs, another directory stops it and starts a fresh PC with its files.
        demo_picture = open(os.path.join(game, "main.pcx"), "rb").read()
        drop_files(browser, {"main.pcx": demo_picture})
        check("a directory dropped while the program runs restarts it on those files",
              wait_run(browser, 4) and canvas_pixels(browser) == demo_menu)

        # A briefing gone from the disk while the program runs (as another program could take
        # it): the briefing page cannot be read, a run-time error.
        browser.evaluate("FS.unlink('/game/mission7.txt'), true")
        click_screen(browser, 15, 10, 80, 15)
        click_screen(browser, 15, 25, 80, 15)
        click_screen(browser, 160, 10, 90, 15)
        click_screen(browser, 65, 55, 190, 15)
        ended = browser.wait_for("Module.page.ended", PATIENCE)
        check("a run-time error is reported as one (%r)" % ended,
              bool(ended) and ended["status"] == 2 and "run-time error" in ended["outcome"])
        check("the page shows the error's one-line report (%r)" % (ended and ended["report"]),
              bool(ended) and ended["report"] == "Runtime error 2: file not found: mission7.txt")

        # The page's Stop: the program ends as its own quit does.
        browser.click(*again_point(browser))
        wait_run(browser, 5)
        box = browser.evaluate("(() => { const b = document.getElementById('stop').getBoundingClientRect();"
                               " return [b.left + b.width / 2, b.top + b.height / 2]; })()")
        browser.click(box[0], box[1])
        ended = browser.wait_for("Module.page.ended", PATIENCE)
        check("Stop ends the program as a quit (%r)" % ended,
              bool(ended) and ended["outcome"] == "You stopped the game." and ended["bytes"] == len(QUIT_FORM))

        # The folder picker, after the end: the picked folder's own files, in any letter case,
        # and nothing from its subfolders.
        picked = os.path.join(work, "picked")
        os.makedirs(os.path.join(picked, "pictures"))
        open(os.path.join(picked, "Main.Pcx"), "wb").write(author_picture)
        open(os.path.join(picked, "pictures", "main.pcx"), "wb").write(demo_picture)
        document = browser.page_call("DOM.getDocument")["root"]["nodeId"]
        folder = browser.page_call("DOM.querySelector", nodeId=document, selector="#folder")["nodeId"]
        browser.page_call("DOM.setFileInputFiles", nodeId=folder, files=[picked])
        ok = wait_run(browser, 6)
        pixels = canvas_pixels(browser) if ok else b""
        check("a folder picked after the end starts a fresh PC showing its Main.Pcx (%d differ)"
              % differing(pixels, author_menu), ok and pixels == author_menu)

        # ---- Names no file of a game directory has, and the hand-off in capitals ------------
        # (what is dropped, whether it holds a file to play, the names left out)
        for files, plays, left_out in [({"sub/main.pcx": demo_picture, "MAIN.PCX": author_picture}, True, 1),
                                       ({".": author_picture, "..": author_picture}, False, 2)]:
            runs = browser.evaluate("Module.page.notice = '', Module.page.runs")
            drop_files(browser, files)
            notice = browser.wait_for("Module.page.notice", PATIENCE) or ""
            if plays:
                ok = wait_run(browser, runs + 1)
                pixels = canvas_pixels(browser) if ok else b""
                check("a drop with %s plays the good file (%d differ) and says it left out %d (%r)"
                      % (sorted(files), differing(pixels, author_menu), left_out, notice),
                      pixels == author_menu and notice.startswith("Left out %d name " % left_out))
            else:
                check("a drop of only %s leaves the program running and says so (%r)" % (sorted(files), notice),
                      browser.evaluate("Module.page.running && Module.page.runs") == runs and
                      notice.startswith("Left out %d names " % left_out))

        # MISSION.BAT in capitals, as DOS directories have it: the program writes the hand-off
        # into it, and the page reads it from there.
        runs = browser.evaluate("Module.page.runs")
        drop_files(browser, {"MAIN.PCX": author_picture, "MISSION.BAT": QUIT_FORM})
        wait_run(browser, runs + 1)
        ended = typical_run(browser)
        check("with a MISSION.BAT the typical run reports the flight (%r)" % (ended and ended["outcome"]),
              bool(ended) and ended["outcome"].startswith("You chose to fly") and ended["bytes"] == len(FLY_FORM))
        check("the page offers MISSION.BAT's fly form", download(browser, work, "capitals") == FLY_FORM)

        # ---- Files that stay --------------------------------------------------------------
        zipped = download(browser, work, "export", "export", "vortellan-game.zip")
        archive = zipfile.ZipFile(io.BytesIO(zipped or b"PK\x05\x06" + bytes(18)))
        check("the exported zip holds the directory with its mission.bat (%s)" % archive.namelist(),
              archive.testzip() is None and archive.read("MAIN.PCX") == author_picture and
              archive.read("MISSION.BAT") == FLY_FORM and "pearl.pcx" in archive.namelist())
        ok = reload(browser)
        pixels = canvas_pixels(browser) if ok else b""
        named = browser.evaluate("document.getElementById('files').textContent")
        check("after a reload the dropped MAIN.PCX is what the menu shows (%d differ), named (%r)"
              % (differing(pixels, author_menu), named),
              pixels == author_menu and named.startswith("your game directory (2 files), since "))
        browser.click(*point_of(browser, "forget"))
        ok = wait_run(browser, 2)
        check("Use the demo shows the demo", ok and canvas_pixels(browser) == demo_menu)
        ok = reload(browser)
        check("and after a reload the demo stays (%r)" % browser.evaluate("document.getElementById('files').textContent"),
              ok and canvas_pixels(browser) == demo_menu and
              browser.evaluate("document.getElementById('files').textContent") == "demo game directory")

        # ---- A bad picture is said before the start ---------------------------------------
        png = b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0)) + \
            png_chunk(b"IDAT", zlib.compress(b"\x00\xff\x00\x00")) + png_chunk(b"IEND", b"")
        expected = checker_errors(checker, game, {"main.pcx": png}, work, "png_checked")
        drop_files(browser, {"main.pcx": png})
        shown = browser.wait_for("document.getElementById('check').classList.contains('shown') && "
                                 "Module.page.checked", PATIENCE)
        check("a PNG named main.pcx is reported before the start, in vortellan-check's words (%r)" % shown,
              bool(shown) and shown == expected and shown[0].startswith("main.pcx: is a PNG image, not a PCX"))
        runs = browser.evaluate("Module.page.runs")
        browser.click(*point_of(browser, "anyway"))
        check("Play anyway starts the program on it", wait_run(browser, runs + 1))

        # A run-time error's end: its line and what vortellan-check says of the cause.
        browser.click(*point_of(browser, "forget"))
        wait_run(browser, runs + 2)
        browser.evaluate("FS.unlink('/game/mission7.txt'), true")
        ended = typical_run(browser)
        game_without = os.path.join(work, "without_briefing")
        shutil.copytree(game, game_without)
        os.remove(os.path.join(game_without, "mission7.txt"))
        expected = checker_errors(checker, game_without, {}, work, "briefing_checked")
        check("after a run-time error the page says what the author can do, as vortellan-check (%r)"
              % (ended and ended["advice"]),
              bool(ended) and ended["outcome"] == "The game stopped with run-time error 2." and
              ended["advice"] == expected and len(expected) == 1)

        # A fresh profile: the exported zip, and a folder's zip made by another tool (deflated),
        # dropped on the page, play the same pictures.
        browser.close()
        browser = chromium_page.Browser(1280, 1000)
        browser.navigate(site.url)
        wait_run(browser, 1)
        other = io.BytesIO()
        with zipfile.ZipFile(other, "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr("my game/", b"")
            z.writestr("my game/Main.Pcx", author_picture)
        for n, (name, data) in enumerate([("vortellan-game.zip", zipped or b""), ("my game.zip", other.getvalue())]):
            drop_files(browser, {name: data})
            ok = wait_run(browser, 2 + n)
            pixels = canvas_pixels(browser) if ok else b""
            check("%s dropped on a fresh profile plays its pictures (%d differ)" % (name, differing(pixels, author_menu)),
                  pixels == author_menu)

        # A site put up without its program: the page says what failed, in place of an end.
        broken_dir = os.path.join(work, "broken_site")
        shutil.copytree(site_dir, broken_dir)
        os.remove(os.path.join(broken_dir, "vortellan.wasm"))
        broken = chromium_page.Site(broken_dir)
        try:
            browser.navigate(broken.url)
            ended = browser.wait_for("typeof Module === 'object' && Module.page && Module.page.ended", PATIENCE)
        finally:
            broken.close()
        check("a site without its program says the program failed in the browser (%r)" % ended,
              bool(ended) and ended["outcome"] == "The program failed in the browser" and "wasm" in ended["report"])
        # A server that sends the program's code as another type than application/wasm: the
        # browser refuses to compile it as it comes, and the page compiles it whole.
        untyped = chromium_page.Site(site_dir, handler_class=UntypedCodeHandler)
        try:
            browser.navigate(untyped.url)
            started = wait_run(browser, 1)
        finally:
            untyped.close()
        check("code sent as application/octet-stream still starts the program", bool(started))
        # The browser's storage full (a fresh profile given 200 KB): one line, and the page plays
        # the files from memory.
        browser.close()
        browser = chromium_page.Browser(1280, 1000)
        browser.navigate(site.url)
        wait_run(browser, 1)
        browser.page_call("Storage.overrideQuotaForOrigin", origin=site.url.rstrip("/"), quotaSize=200_000)
        runs = browser.evaluate("Module.page.notice = '', Module.page.runs")
        drop_files(browser, {"MAIN.PCX": author_picture, "notes.dat": os.urandom(400_000)})
        notice = browser.wait_for("Module.page.notice", PATIENCE)
        ok = wait_run(browser, runs + 1)
        check("with the storage full the page says so in one line (%r) and plays from memory" % notice,
              notice == "Your files could not be kept in this browser: its storage is full. "
                        "The page plays them from memory." and ok and canvas_pixels(browser) == author_menu)

        browser.close()
        browser = None

        record_and_report(site, headless, source, work, keep)
        phones(site, keep)
        offline_and_new_version(site_dir, source, work)
    finally:
        if browser:
            if check.failures:
                print("\n".join("console: " + line for line in browser.console[-20:]))
            browser.close()
        site.close()
        shutil.rmtree(work, ignore_errors=True)
    return check.summary()


if __name__ == "__main__":
    sys.exit(main())
