#!/usr/bin/env python3
"""The Windows scripted host under wine against the Linux one, on the same machine and script.

Usage: wine_cost.py LINUX_BUILD_DIR WINDOWS_BUILD_DIR OUT.json [REPETITIONS [EARLIER_DIR]]

Both run start, main menu, Esc Y (the quit) in a fresh copy of the demo game directory. The
figure is CPU time, user + system: for Linux the child's, from wait4; under wine the program's
process (wine64 becomes it) plus what the wine server spent for it meanwhile, read from /proc,
as the server does part of every Windows call's work. The server is kept running for the whole
measurement, and one unmeasured run first fills the caches, so the prefix's start-up is not
counted. Median of the repetitions, interleaved.

The server is not the only other process that works for a Windows call: the prefix's own
services (winedevice.exe with the mount manager, services.exe, plugplay.exe, ...) answer some,
so their CPU time meanwhile is counted too.

A process under wine costs far more to start than a Linux one, whatever it then does: so each
side is also run as `vortellan-headless --version` (the same program, started and ended without
its PC), and the run's own cost, start-menu-quit less that, is compared as well. And each side
runs an empty program (`int main(void) { return 0; }`, built here with the same compilers,
static for Windows as the programs are): the floor under which no program gets, and for wine
the figure that says whether the target can be met at all.

EARLIER_DIR, a folder holding another build's vortellan-headless.exe, runs that one too, in
the same rounds: a change's effect, measured on the same machine at the same moments, as runs
apart on a busy machine differ by more than the change.
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

SCRIPT = "key esc\nkey y\n"


def cpu_ms_of(usage):
    return 1e3 * (usage.ru_utime + usage.ru_stime)


def run(argv, cwd, env):
    """The exit status and the CPU milliseconds of one child process."""
    child = subprocess.Popen(argv, cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    child.returncode = os.waitstatus_to_exitcode(status)
    return child.returncode, cpu_ms_of(usage)


def cpu_ms_of_process(pid):
    """A running process's CPU time so far, to the nanosecond (the scheduler's own account: the
    user and system ticks of /proc/PID/stat come in hundredths of a second)."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/schedstat") as f:
            total += int(f.read().split()[0])
    return total / 1e6


def prefix_pids(prefix):
    """The wine server of this prefix and the prefix's own service processes that are running:
    every process with this WINEPREFIX in its environment (the program's own is not yet there)."""
    server, services = None, []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            env = open(f"/proc/{entry}/environ", "rb").read().split(b"\0")
            if f"WINEPREFIX={prefix}".encode() not in env:
                continue
            if os.path.basename(os.readlink(f"/proc/{entry}/exe")).startswith("wineserver"):
                server = int(entry)
            else:
                services.append(int(entry))
        except OSError:
            continue
    return server, services


def cpu_ms_of_processes(pids):
    """The CPU time so far of those of the processes still running."""
    total = 0
    for pid in pids:
        try:
            total += cpu_ms_of_process(pid)
        except OSError:
            continue
    return total


def build_empty_programs(work):
    """An empty program for each side, or None for a side whose compiler is not there."""
    source = os.path.join(work, "empty.c")
    with open(source, "w") as f:
        f.write("int main(void) { return 0; }\n")
    built = {}
    for kind, compiler, out, flags in (("linux", "cc", "empty", []),
                                       ("wine", "x86_64-w64-mingw32-gcc-posix", "empty.exe", ["-static", "-s"])):
        path = os.path.join(work, out)
        ok = shutil.which(compiler) and subprocess.run([compiler, "-O2", *flags, source, "-o", path],
                                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
        built[kind] = path if ok else None
    return built


def main():
    linux_build, windows_build, out = (os.path.abspath(a) for a in sys.argv[1:4])
    repetitions = int(sys.argv[4]) if len(sys.argv) > 4 else 5
    earlier = os.path.join(os.path.abspath(sys.argv[5]), "vortellan-headless.exe") if len(sys.argv) > 5 else None
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    linux = os.path.join(linux_build, "vortellan-headless")
    windows = os.path.join(windows_build, "vortellan-headless.exe")
    wine = shutil.which("wine64") or "/usr/lib/wine/wine64"
    wineserver = shutil.which("wineserver") or "/usr/lib/wine/wineserver"
    for path in (linux, windows, wine):
        if not os.access(path, os.X_OK):
            json.dump({"status": f"not measured ({path} missing)"}, open(out, "w"))
            return 0
    work = tempfile.mkdtemp()
    prefix = os.path.join(windows_build, "wine-bench")
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="winemenubuilder.exe=d",
               XDG_DATA_HOME=os.path.join(work, "share"), XDG_CONFIG_HOME=os.path.join(work, "config"))
    server = None
    try:
        if not os.path.isdir(prefix):
            subprocess.run([wine, "wineboot", "--init"], env=env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, check=True)
        subprocess.run([wineserver, "-p"], env=env, stderr=subprocess.DEVNULL)
        empty = build_empty_programs(work)
        runs = {"linux": [("quit", [linux, "quit.txt"]), ("version", [linux, "--version"])],
                "wine": [("quit", [wine, windows, "quit.txt"]), ("version", [wine, windows, "--version"])]}
        if earlier and os.path.isfile(earlier):
            runs["earlier"] = [("quit", [wine, earlier, "quit.txt"]), ("version", [wine, earlier, "--version"])]
        for kind in ("linux", "wine"):
            if empty[kind]:
                runs[kind].append(("empty", ([wine] if kind == "wine" else []) + [empty[kind]]))
        samples = {}
        statuses = set()
        services = []  # as found at the last run
        for i in range(repetitions + 1):
            for kind in runs:
                for what, argv in runs[kind]:
                    game = os.path.join(work, f"{kind}-{what}-{i}")
                    shutil.copytree(os.path.join(root, "data"), game)
                    with open(os.path.join(game, "quit.txt"), "w") as f:
                        f.write(SCRIPT)
                    if kind == "linux":
                        status, ms = run(argv, game, env)
                    else:
                        # Looked for before every run: the services start with the first.
                        server, services = prefix_pids(prefix)
                        others = ([server] if server else []) + services
                        before = cpu_ms_of_processes(others)
                        status, ms = run(argv, game, env)
                        ms += cpu_ms_of_processes(others) - before
                    statuses.add(status)
                    if i > 0:  # the first round only warms the caches and starts the prefix
                        samples.setdefault(f"{kind}_{what}", []).append(ms)
        m = {k: statistics.median(v) for k, v in samples.items()}
        own_linux, own_wine = m["linux_quit"] - m["linux_version"], m["wine_quit"] - m["wine_version"]
        result = {"status": "measured" if statuses == {0} else f"error: exit statuses {sorted(statuses)}",
                  "linux_cpu_ms": m["linux_quit"], "wine_cpu_ms": m["wine_quit"],
                  "ratio": m["wine_quit"] / m["linux_quit"],
                  "linux_start_cpu_ms": m["linux_version"], "wine_start_cpu_ms": m["wine_version"],
                  "linux_run_cpu_ms": own_linux, "wine_run_cpu_ms": own_wine,
                  "run_ratio": own_wine / own_linux if own_linux > 0 else None,
                  "repetitions": repetitions, "server_counted": server is not None,
                  "services_counted": len(services)}
        if "wine_empty" in m:
            # The empty program's cost under wine against the whole Linux run: above 2, no
            # program can meet the target, whatever it does.
            result["wine_empty_cpu_ms"] = m["wine_empty"]
            result["floor_ratio"] = m["wine_empty"] / m["linux_quit"]
        if "linux_empty" in m:
            result["linux_empty_cpu_ms"] = m["linux_empty"]
        if "earlier_quit" in m:
            result["earlier_wine_cpu_ms"] = m["earlier_quit"]
            result["earlier_wine_start_cpu_ms"] = m["earlier_version"]
            result["earlier_wine_run_cpu_ms"] = m["earlier_quit"] - m["earlier_version"]
        zips = [f for f in os.listdir(windows_build) if f.endswith("-windows-x64.zip")]
        if zips:
            result["zip_bytes"] = os.path.getsize(os.path.join(windows_build, zips[0]))
        json.dump(result, open(out, "w"))
        print(json.dumps(result))
    finally:
        subprocess.run([wineserver, "-k"], env=env)
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
