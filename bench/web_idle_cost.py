#!/usr/bin/env python3
"""What the page costs while the player does nothing, and how soon it shows the main menu.

    python3 bench/web_idle_cost.py [SITE_DIR]      (default: build-web/site, from scripts/web.sh)

In a headless Chromium (Debian's chromium, flags as in the page's test):
  - load to main menu: from the page starting to load to the frame of the main menu as it
    then stays (the page's own clock, performance.now()), as a player who comes back finds it:
    after a first visit (timed on its own: nothing is cached yet) and a second one the player
    stays on for a few seconds (the browser keeps the site in the page's service worker's cache
    at the first, and the program's code as it compiled it some two seconds into the second),
    five fresh loads, median;
  - idle cost: the CPU time of every process of the browser over an untouched main menu, as a
    share of one core, beside the same browser on a blank page: the median of four windows of
    10 seconds each, as the browser's own work now and then (a renderer it ends or starts ahead,
    its service worker stopped) falls in one window or another, whatever the page. The measure
    starts 5 seconds after the menu appeared: until then the browser is still compiling the
    program's code in the background (its optimising tier), a cost of the load that is printed on
    its own;
  - the browser's turns the program took meanwhile (each a yield or an idle wait).
  - the floor: a static page of the same layout (the site's index.html, the main menu as a PNG
    in the canvas's place, no program), visited the same way and then loaded in turns with the
    page, median; the page's load against it;
  - the site's size, whole and gzipped (as a server sending gzip would);
  - the site is served with gzip as a static host sends it (GzipHandler below), for every load;
  - load to main menu over a throttled network (DevTools network conditions; the cache and the
    page's service worker bypassed, so every byte comes over it): 10 Mbit/s with 40 ms latency
    and 1.6 Mbit/s with 150 ms, median of three loads each.
Targets: the menu under 1 s and at most twice the static page, the idle page at most 1.5 times
the blank page (or a clock tick above it, as the system counts CPU time in ticks: 0.1% of a
window); throttled, under 1 s and 3 s.
"""
import base64
import gzip
import os
import re
import shutil
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))
import chromium_page  # noqa: E402

# What a static host sends gzipped (GitHub Pages, nginx with gzip_static): the text files and
# the program's code. The demo data and the icons go as they are.
GZIP_TYPES = (".html", ".js", ".wasm", ".webmanifest")


class GzipHandler(chromium_page.QuietHandler):
    """The site as a real static host serves it: Content-Encoding: gzip (level 9, made once per
    file) to a browser that accepts it, for the kinds of file in GZIP_TYPES."""

    packed = {}

    def do_GET(self):
        path = self.translate_path(self.path)
        if (not path.endswith(GZIP_TYPES) or not os.path.isfile(path)
                or "gzip" not in self.headers.get("Accept-Encoding", "")):
            return super().do_GET()
        modified = os.path.getmtime(path)
        stamp = self.date_time_string(int(modified))
        # Revalidated as the plain server does, so that the browser's cache works the same.
        if self.headers.get("If-Modified-Since") == stamp:
            self.send_response(304)
            self.end_headers()
            return None
        key = (path, modified)
        if key not in self.packed:
            with open(path, "rb") as f:
                self.packed[key] = gzip.compress(f.read(), 9)
        body = self.packed[key]
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Last-Modified", stamp)
        self.end_headers()
        self.wfile.write(body)
        return None


IDLE_SECONDS = 10
IDLE_WINDOWS = 4
SETTLE_SECONDS = 5
LOADS = 5
# How long the player stays on the second visit, before the timed ones: the browser writes the
# program's code it compiled once no more of it has been compiled for two seconds.
STAY_SECONDS = 5
# The static page's picture is there.
STATIC_SHOWN = "window.menuMs"
THROTTLED_LOADS = 3
# (name, bits per second, latency in ms, target in ms)
NETWORKS = [("10 Mbit/s, 40 ms", 10_000_000, 40, 1000), ("1.6 Mbit/s, 150 ms", 1_600_000, 150, 3000)]


def settled(browser):
    browser.wait_for("typeof Module === 'object' && Module.page && Module.page.framesDrawn > 0", 10)
    # Nothing drawn for a second: the menu is complete and the program waits.
    last = None
    for _ in range(100):
        now = browser.evaluate("Module.page.framesDrawn")
        if now == last:
            return
        last = now
        time.sleep(1)


def static_page(site_dir, menu_png, into):
    """The floor a page of this layout cannot load under: the site's own index.html with the
    main menu as a PNG (the canvas's box as the page shows it) in the canvas's place and no script but
    the one that notes when the picture is there (nor the program's preloads), beside the manifest
    and icon it links."""
    with open(os.path.join(site_dir, "index.html")) as f:
        html = f.read()
    canvas = html[html.index("<canvas id=\"screen\""):html.index("</canvas>") + len("</canvas>")]
    html = html.replace(canvas, "<img id=\"screen\" src=\"menu.png\" alt=\"\">")
    html = re.sub(r"<script[^>]*>.*?</script>\n?", "", html, flags=re.S)
    html = html.replace("</body>", "<script>document.getElementById('loading').className = 'done';\n"
                        "document.getElementById('screen').decode().then(() => { window.menuMs = performance.now(); });"
                        "</script>\n</body>")
    html = "".join(line for line in html.splitlines(True) if "rel=\"preload\"" not in line)
    for name in ("manifest.webmanifest", "icon-192.png"):
        shutil.copy(os.path.join(site_dir, name), into)
    with open(os.path.join(into, "index.html"), "w") as f:
        f.write(html)
    with open(os.path.join(into, "menu.png"), "wb") as f:
        f.write(menu_png)


def cpu_share(browser, seconds):
    before = browser.cpu_seconds()
    time.sleep(seconds)
    return (browser.cpu_seconds() - before) / seconds


def idle_share(browser):
    """The median share of IDLE_WINDOWS windows of IDLE_SECONDS, and all of them."""
    shares = [cpu_share(browser, IDLE_SECONDS) for _ in range(IDLE_WINDOWS)]
    return statistics.median(shares), shares


def visit(browser, url, shown=None):
    """A load of url: the page's own time to the main menu as it then stays (or, for the static
    page, to its picture: shown)."""
    browser.navigate(url)
    if shown:
        return browser.wait_for(shown, 10)
    settled(browser)
    return browser.evaluate("Module.page.lastFrameMs")


def menu_loads(browser, url, count, shown=None):
    """The times of count fresh loads."""
    times = []
    for _ in range(count):
        times.append(visit(browser, url, shown))
        browser.navigate("about:blank")
        time.sleep(0.5)
    return times


def stay(browser, url, shown=None):
    """A visit the player stays on for STAY_SECONDS."""
    visit(browser, url, shown)
    time.sleep(STAY_SECONDS)


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    site_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build-web", "site")
    if not os.path.exists(os.path.join(site_dir, "vortellan.wasm")):
        print("%s has no site: build it with scripts/web.sh" % site_dir, file=sys.stderr)
        return 1
    site = chromium_page.Site(site_dir, handler_class=GzipHandler)
    browser = chromium_page.Browser(1280, 1000)
    # Timed as a player's browser runs the page, with no DevTools client taking its console:
    # while one does (the runtime's events on), the engine keeps a stack trace of every
    # exception thrown, caught or not, and emscripten's file system throws one for each name it
    # looks up and does not find (some 11 ms of a load here). The static page is timed the same.
    browser.page_call("Runtime.disable")
    static_dir = tempfile.mkdtemp(prefix="vortellan-static-page-")
    static_site = None
    try:
        # The player's first visit, then the second, stayed on; the static page is made from
        # the menu as that visit shows it (the canvas's box, bars and all, as the browser
        # stretched the canvas over it), one PNG pixel a device pixel.
        first_ms = menu_loads(browser, site.url, 1)[0]
        stay(browser, site.url)
        box = browser.evaluate("(() => { const b = document.getElementById('screen').getBoundingClientRect();"
                               " return [b.left, b.top, b.width, b.height]; })()")
        shot = browser.page_call("Page.captureScreenshot", format="png", clip={
            "x": box[0], "y": box[1], "width": box[2], "height": box[3], "scale": 1})["data"]
        browser.navigate("about:blank")
        static_page(site_dir, base64.b64decode(shot), static_dir)
        static_site = chromium_page.Site(static_dir, handler_class=GzipHandler)
        static_first_ms = menu_loads(browser, static_site.url, 1, STATIC_SHOWN)[0]
        stay(browser, static_site.url, STATIC_SHOWN)
        browser.navigate("about:blank")
        time.sleep(0.5)
        # Then the two in turns, under the same server, so that the machine's speed (which
        # wanders over tens of seconds) falls on both alike.
        load_ms, static_ms = [], []
        for _ in range(LOADS):
            load_ms += menu_loads(browser, site.url, 1)
            static_ms += menu_loads(browser, static_site.url, 1, STATIC_SHOWN)
        throttled = []
        browser.page_call("Network.enable")
        browser.page_call("Network.setCacheDisabled", cacheDisabled=True)
        browser.page_call("Network.setBypassServiceWorker", bypass=True)
        for name, bits, latency, target in NETWORKS:
            browser.page_call("Network.emulateNetworkConditions", offline=False, latency=latency,
                              downloadThroughput=bits / 8, uploadThroughput=bits / 8)
            throttled.append((name, target, menu_loads(browser, site.url, THROTTLED_LOADS)))
        browser.page_call("Network.emulateNetworkConditions", offline=False, latency=0, downloadThroughput=-1,
                          uploadThroughput=-1)
        browser.page_call("Network.setCacheDisabled", cacheDisabled=False)
        browser.page_call("Network.setBypassServiceWorker", bypass=False)
        time.sleep(2)
        blank, blanks = idle_share(browser)
        browser.navigate(site.url)
        settled(browser)
        after_load = cpu_share(browser, SETTLE_SECONDS)
        turns = browser.evaluate("[Module.page.tasks, Module.page.waits]")
        idle, idles = idle_share(browser)
        after = browser.evaluate("[Module.page.tasks, Module.page.waits, Module.page.framesDrawn]")
    finally:
        browser.close()
        site.close()
        if static_site:
            static_site.close()
        shutil.rmtree(static_dir)
    menu = statistics.median(load_ms)
    names = sorted(os.listdir(site_dir))
    whole = sum(os.path.getsize(os.path.join(site_dir, n)) for n in names)
    packed = sum(len(gzip.compress(open(os.path.join(site_dir, n), "rb").read(), 9)) for n in names)
    print("the site: %d files, %d bytes, %d gzipped" % (len(names), whole, packed))
    met = True
    for name, target, times in throttled:
        median = statistics.median(times)
        met &= median < target
        print("load to main menu at %s: %.0f ms median of %d (%s ms)  target < %d ms: %s"
              % (name, median, len(times), ", ".join("%.0f" % v for v in times), target,
                 "met" if median < target else "MISSED"))
    print("load to main menu, a player's first visit: %.0f ms (the static page: %.0f ms)" % (first_ms, static_first_ms))
    print("load to main menu, the player back: %.0f ms median of %d (%s ms)  target < 1000 ms: %s"
          % (menu, LOADS, ", ".join("%.0f" % v for v in load_ms), "met" if menu < 1000 else "MISSED"))
    floor = statistics.median(static_ms)
    print("the static page of the same layout, the menu as a PNG, the player back: %.0f ms median of %d (%s ms);"
          " the page %.2fx it  target <= 2x: %s"
          % (floor, LOADS, ", ".join("%.0f" % v for v in static_ms), menu / floor,
             "met" if menu <= 2 * floor else "MISSED"))
    tick = 1 / (os.sysconf("SC_CLK_TCK") * IDLE_SECONDS)
    idle_met = idle <= max(1.5 * blank, blank + tick) + 1e-9
    print("idle main menu: %.2f%% of a core, median of %d windows of %d s (%s); the browser on a blank page:"
          " %.2f%% (%s)  target <= 1.5x the blank page or a tick above it: %s"
          % (idle * 100, IDLE_WINDOWS, IDLE_SECONDS, ", ".join("%.1f" % (v * 100) for v in idles), blank * 100,
             ", ".join("%.1f" % (v * 100) for v in blanks), "met" if idle_met else "MISSED"))
    print("the %d seconds after the menu appeared, still compiling: %.2f%% of a core"
          % (SETTLE_SECONDS, after_load * 100))
    print("over the %d idle seconds: %d yields, %d idle waits, frames drawn in all %d"
          % (IDLE_SECONDS * IDLE_WINDOWS, after[0] - turns[0], after[1] - turns[1], after[2]))
    return 0 if menu < 1000 and menu <= 2 * floor and idle_met and met else 1


if __name__ == "__main__":
    sys.exit(main())
