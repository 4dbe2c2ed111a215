#!/usr/bin/env python3
"""What the page costs while the player does nothing, and how soon it shows the main menu.

    python3 bench/web_idle_cost.py [SITE_DIR]      (default: build-web/site, from scripts/web.sh)

In a headless Chromium (Debian's chromium, flags as in the page's test):
  - load to main menu: from the page starting to load to the frame of the main menu as it
    then stays (the page's own clock, performance.now()), over five fresh loads, median;
  - idle cost: the CPU time of every process of the browser over 10 seconds of an untouched
    main menu, as a share of one core, beside the same browser over 10 seconds of a blank page.
    The measure starts 5 seconds after the menu appeared: until then the browser is still
    compiling the program's code in the background (its optimising tier), a cost of the load
    that is printed on its own;
  - the browser's turns the program took meanwhile (each a yield or an idle wait).
  - the site's size, whole and gzipped (as a server sending gzip would);
  - load to main menu over a throttled network (DevTools network conditions; the cache and the
    page's service worker bypassed, so every byte comes over it): 10 Mbit/s with 40 ms latency
    and 1.6 Mbit/s with 150 ms, median of three loads each.
Targets: the menu under 1 s, the idle page under 2% of a core; throttled, under 1 s and 3 s.
"""
import gzip
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))
import chromium_page  # noqa: E402

IDLE_SECONDS = 10
SETTLE_SECONDS = 5
LOADS = 5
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


def cpu_share(browser, seconds):
    before = browser.cpu_seconds()
    time.sleep(seconds)
    return (browser.cpu_seconds() - before) / seconds


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    site_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build-web", "site")
    if not os.path.exists(os.path.join(site_dir, "vortellan.wasm")):
        print("%s has no site: build it with scripts/web.sh" % site_dir, file=sys.stderr)
        return 1
    site = chromium_page.Site(site_dir)
    browser = chromium_page.Browser(1280, 1000)
    try:
        load_ms = []
        for _ in range(LOADS):
            browser.navigate(site.url)
            settled(browser)
            load_ms.append(browser.evaluate("Module.page.lastFrameMs"))
            browser.navigate("about:blank")
            time.sleep(0.5)
        throttled = []
        browser.page_call("Network.enable")
        browser.page_call("Network.setCacheDisabled", cacheDisabled=True)
        browser.page_call("Network.setBypassServiceWorker", bypass=True)
        for name, bits, latency, target in NETWORKS:
            browser.page_call("Network.emulateNetworkConditions", offline=False, latency=latency,
                              downloadThroughput=bits / 8, uploadThroughput=bits / 8)
            times = []
            for _ in range(THROTTLED_LOADS):
                browser.navigate(site.url)
                settled(browser)
                times.append(browser.evaluate("Module.page.lastFrameMs"))
                browser.navigate("about:blank")
                time.sleep(0.5)
            throttled.append((name, target, times))
        browser.page_call("Network.emulateNetworkConditions", offline=False, latency=0, downloadThroughput=-1,
                          uploadThroughput=-1)
        browser.page_call("Network.setCacheDisabled", cacheDisabled=False)
        browser.page_call("Network.setBypassServiceWorker", bypass=False)
        time.sleep(2)
        blank = cpu_share(browser, IDLE_SECONDS)
        browser.navigate(site.url)
        settled(browser)
        after_load = cpu_share(browser, SETTLE_SECONDS)
        turns = browser.evaluate("[Module.page.tasks, Module.page.waits]")
        idle = cpu_share(browser, IDLE_SECONDS)
        after = browser.evaluate("[Module.page.tasks, Module.page.waits, Module.page.framesDrawn]")
    finally:
        browser.close()
        site.close()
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
    print("load to main menu: %.0f ms median of %d (%s ms)  target < 1000 ms: %s"
          % (menu, LOADS, ", ".join("%.0f" % v for v in load_ms), "met" if menu < 1000 else "MISSED"))
    print("idle main menu: %.2f%% of a core (the browser on a blank page: %.2f%%)  target < 2%%: %s"
          % (idle * 100, blank * 100, "met" if idle < 0.02 else "MISSED"))
    print("the %d seconds after the menu appeared, still compiling: %.2f%% of a core"
          % (SETTLE_SECONDS, after_load * 100))
    print("over the %d idle seconds: %d yields, %d idle waits, frames drawn in all %d"
          % (IDLE_SECONDS, after[0] - turns[0], after[1] - turns[1], after[2]))
    return 0 if menu < 1000 and idle < 0.02 and met else 1


if __name__ == "__main__":
    sys.exit(main())
