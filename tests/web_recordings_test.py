#!/usr/bin/env python3
"""The recordings of tests/recordings/ replayed in the web page, in a real headless Chromium.

    python3 tests/web_recordings_test.py SITE_DIR HEADLESS_PROGRAM SOURCE_DIR

Each game games.txt names is replayed by the scripted host (HEADLESS_PROGRAM) in a fresh copy of
the demo game directory less the files games.txt names, and by the page (its replay, the same
copy made in its memory) as fast as the program runs. The page must end with the status
games.txt gives, as the scripted host does, pass every expect-screen and expect-file line of the
recording and leave the same mission.bat bytes. A failure names the recording, the host and
the step. Then the deliberately broken recording of tests/recordings/broken/ must fail in the
page too, at its line, and a recording dropped on the page plays visibly and ends the same.
"""
import base64
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
import chromium_page  # noqa: E402

PATIENCE = chromium_page.PATIENCE
EXPECT_FAILED = 65

check = chromium_page.Checks()


def scripted(headless, game, script, without, work, name):
    """The scripted host's replay: its exit status and the mission.bat it leaves (None: none)."""
    directory = os.path.join(work, name)
    shutil.copytree(game, directory)
    for f in without:
        os.remove(os.path.join(directory, f))
    shots = directory + ".shots"
    os.makedirs(shots)
    result = subprocess.run([headless, script, directory], cwd=shots, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, timeout=PATIENCE)
    bat = os.path.join(directory, "mission.bat")
    return result.returncode, open(bat, "rb").read() if os.path.exists(bat) else None


def in_page(browser, script, without, speed=0):
    """The page's replay of script: its end as the page has it, and the mission.bat it leaves."""
    data = base64.b64encode(open(script, "rb").read()).decode()
    runs = browser.evaluate("Module.page.runs")
    browser.evaluate("Module.page.ended = null, Module.page.replay(Uint8Array.from(atob(%r), (c) => c.charCodeAt(0)),"
                     " %d, %s), true" % (data, speed, list(without)))
    ended = browser.wait_for("Module.page.runs > %d && Module.page.ended" % runs, PATIENCE)
    bat = browser.evaluate("(() => { const p = '/game/mission.bat';"
                           " return FS.analyzePath(p).exists ? btoa(String.fromCharCode(...FS.readFile(p))) : null; })()")
    return ended, base64.b64decode(bat) if bat is not None else None


def said(ended):
    return " ".join(ended["said"]) if ended else "the page never ended the replay"


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        return 64
    site_dir, headless, source = (os.path.abspath(a) for a in sys.argv[1:4])
    game = os.path.join(source, "data")
    recordings = os.path.join(source, "tests", "recordings")
    work = tempfile.mkdtemp(prefix="vortellan-web-recordings-")
    site = chromium_page.Site(site_dir)
    browser = chromium_page.Browser(1280, 1000)
    try:
        browser.navigate(site.url)
        if not check("the page starts the program", browser.wait_for(
                "typeof Module === 'object' && Module.page && Module.page.runs >= 1 && Module.page.framesDrawn > 0")):
            return 1
        played = screens = 0
        for line in open(os.path.join(recordings, "games.txt")):
            fields = line.split()
            if not fields:
                continue
            name, expected, without = fields[0], int(fields[1]), fields[3:] if fields[2:3] == ["without"] else []
            script = os.path.join(recordings, name + ".script")
            status, bat = scripted(headless, game, script, without, work, name)
            ended, page_bat = in_page(browser, script, without)
            check("%s: the scripted host ends with %d (got %d)" % (name, expected, status), status == expected)
            check("%s: the web host ends with %d (got %s: %s)" % (name, expected, ended and ended["status"], said(ended)),
                  bool(ended) and ended["status"] == expected)
            check("%s: the web host passes every check of the recording (%s)" % (name, said(ended)),
                  bool(ended) and not any("expect-" in s for s in ended["said"]))
            check("%s: the web host leaves the scripted host's mission.bat (%r, %r)" % (name, bat, page_bat),
                  bat == page_bat)
            played += 1
            screens += len(re.findall(r"^expect-screen ", open(script).read(), re.M))
        print("note: %d recordings replayed in the web page, %d screen digests checked" % (played, screens))

        # The broken recording: one screen's digest has a digit changed.
        broken = os.path.join(recordings, "broken", "typical_wrong_screen.script")
        line = next(n for n, text in enumerate(open(broken), 1) if text.startswith("expect-screen"))
        ended, _ = in_page(browser, broken, [])
        check("broken: the web host fails it with %d (got %s: %s)" % (EXPECT_FAILED, ended and ended["status"], said(ended)),
              bool(ended) and ended["status"] == EXPECT_FAILED)
        check("broken: the web host names its line %d (%s)" % (line, said(ended)),
              bool(ended) and any(s.startswith("web host: line %d: expect-screen: the screen is" % line)
                                  for s in ended["said"]))
        check("broken: the page says the replay went another way (%r)" % (ended and ended["outcome"]),
              bool(ended) and ended["outcome"] == "The replay went another way than the recording.")

        # A player's way in: the typical run's recording dropped on the picture plays at a pace
        # to follow, drawing as it goes, and ends as the recording did.
        typical = open(os.path.join(recordings, "typical.script"), "rb").read()
        runs = browser.evaluate("Module.page.ended = null, Module.page.framesDrawn = 0, Module.page.runs")
        browser.evaluate("""(() => {
          const transfer = new DataTransfer();
          transfer.items.add(new File([Uint8Array.from(atob(%r), (c) => c.charCodeAt(0))], 'typical.script'));
          document.getElementById('stage').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
          return true; })()""" % base64.b64encode(typical).decode())
        ended = browser.wait_for("Module.page.runs > %d && Module.page.ended" % runs, PATIENCE)
        frames = browser.evaluate("Module.page.framesDrawn")
        check("typical.script dropped on the page plays to its end, its checks passed (%r), %d frames drawn"
              % (ended and ended["outcome"], frames),
              bool(ended) and ended["status"] == 0 and ended["bytes"] == 38 and
              ended["outcome"] == "The recording played to its end (exit status 0)." and frames > 5)
    finally:
        if check.failures:
            print("\n".join("console: " + line for line in browser.console[-20:]))
        browser.close()
        site.close()
        shutil.rmtree(work, ignore_errors=True)
    return check.summary()


if __name__ == "__main__":
    sys.exit(main())
