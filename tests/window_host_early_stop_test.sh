#!/usr/bin/env bash
# The window host's first moments, over a stale fly form an earlier run left: whatever stops it
# there must leave the quit form, or, when it stops before the host has even started, the old
# form and nothing else. A stale fly form after the start would be flown again by the batch loop.
#   - 200 starts, each sent two different stop signals at one random moment of its first 100 ms
#     (a host whose stop handlers were not yet there when the signals were sent may leave the
#     old form untouched and nothing else; every other start must leave the quit form);
#   - standard error a pipe nobody reads, and lines said before the quit form is in place;
#   - standard input, output and error closed at the start.
#   bash tests/window_host_early_stop_test.sh BUILD_DIR SOURCE_DIR
# Exit 77 (skipped) only when no X server can be started here.
set -u

build=$(cd "${1:?usage: $0 BUILD_DIR SOURCE_DIR}" && pwd)
source_dir=$(cd "${2:?usage: $0 BUILD_DIR SOURCE_DIR}" && pwd)
program="$build/vortellan"

source "$source_dir/tests/support/window_game.sh"
window_test_needs python3
window_test_setup early-stop

stale=$'@echo off\r\nfly -wworld3.fst\r\nwar.bat\r\n'
quit=$'@echo off\r\nexit\r\n'

# Lines said before the quit form is in place (no main.pcx, no display: the host says both on
# standard error and ends with 1), with standard error a pipe whose reader has gone, and with the
# standard streams closed.
python3 - "$program" "$work" <<'EOF'
import os, subprocess, sys

program, work = sys.argv[1:3]
stale = b"@echo off\r\nfly -wworld3.fst\r\nwar.bat\r\n"
quit_form = b"@echo off\r\nexit\r\n"

def closed_pipe():
    read, write = os.pipe()
    os.close(read)
    return write

def closed_streams():
    for fd in (0, 1, 2):
        os.close(fd)

cases = [
    ("standard error a pipe with no reader", {"stderr": "pipe"}),
    ("standard input, output and error closed", {"preexec_fn": closed_streams}),
]
env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
env["SDL_VIDEODRIVER"] = "x11"
faults = 0
for name, how in cases:
    game = os.path.join(work, name.replace(" ", "-").replace(",", ""))
    os.makedirs(game)
    with open(os.path.join(game, "mission.bat"), "wb") as f:
        f.write(stale)
    kwargs = dict(how)
    pipe = None
    if kwargs.get("stderr") == "pipe":
        pipe = closed_pipe()
        kwargs["stderr"] = pipe
    status = subprocess.run([program, game], env=env, timeout=120, **kwargs).returncode
    if pipe is not None:
        os.close(pipe)
    with open(os.path.join(game, "mission.bat"), "rb") as f:
        left = f.read()
    files = sorted(os.listdir(game))
    if status == 1 and left == quit_form and files == ["mission.bat"]:
        print(f"ok: {name}: status 1, the quit form and nothing else")
    else:
        print(f"FAIL: {name}: status {status}, mission.bat {left!r}, files {files}")
        faults += 1
sys.exit(1 if faults else 0)
EOF
check "lines to a gone or closed standard error before the quit form" test $? -eq 0

# Standard streams closed at the start: the files and connections the host opens must never take
# their numbers, or a line meant for standard error would land in one of them. Seen while the
# window is open: 0, 1 and 2 are the null device.
python3 - "$program" "$work" "$source_dir/data" <<'EOF'
import os, shutil, signal, subprocess, sys, time

program, work, data = sys.argv[1:4]
game = os.path.join(work, "closed-streams-window")
shutil.copytree(data, game)

def closed_streams():
    for fd in (0, 1, 2):
        os.close(fd)

p = subprocess.Popen([program, game], preexec_fn=closed_streams)
fds = f"/proc/{p.pid}/fd"
# Until the display connection and the window's files are open, or the host has ended.
while p.poll() is None and len(os.listdir(fds)) < 6:
    time.sleep(0.01)
links = {}
for fd in (0, 1, 2):
    try:
        links[fd] = os.readlink(f"{fds}/{fd}")
    except OSError:
        links[fd] = "closed"
p.send_signal(signal.SIGTERM)
status = p.wait(timeout=120)
with open(os.path.join(game, "mission.bat"), "rb") as f:
    left = f.read()
ok = all(link == "/dev/null" for link in links.values()) and left == b"@echo off\r\nexit\r\n"
print(("ok" if ok else "FAIL") + f": streams closed at the start are {links}, status {status}, mission.bat {left!r}")
sys.exit(0 if ok else 1)
EOF
check "standard streams closed at the start are the null device" test $? -eq 0

# The 200 starts, six at a time, each in a game directory of its own worker.
python3 - "$program" "$source_dir/data" "$work" <<'EOF'
import os, random, shutil, signal, subprocess, sys, threading, time

program, data, work = sys.argv[1:4]
stale = b"@echo off\r\nfly -wworld3.fst\r\nwar.bat\r\n"
quit_form = b"@echo off\r\nexit\r\n"
pairs = [(signal.SIGTERM, signal.SIGHUP), (signal.SIGINT, signal.SIGINT), (signal.SIGHUP, signal.SIGTERM)]
stops = (1 << (signal.SIGINT - 1)) | (1 << (signal.SIGTERM - 1)) | (1 << (signal.SIGHUP - 1))

def handlers_installed(pid):
    """Whether the process catches the stop signals: the host's own start has begun."""
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("SigCgt:"):
                    return int(line.split()[1], 16) & stops == stops
    except OSError:
        pass
    return False

starts, workers = 200, 6
seed = int.from_bytes(os.urandom(4), "little")
rng = random.Random(seed)
print(f"random seed for the moments: {seed}")
lock = threading.Lock()
faults, counts = [], {"never started": 0, "quit form": 0}
next_start = [0]

def worker(n):
    game = os.path.join(work, f"game{n}")
    shutil.copytree(data, game)
    files = sorted(os.listdir(game)) + ["mission.bat"]
    while True:
        with lock:
            i = next_start[0]
            if i >= starts:
                return
            next_start[0] += 1
            delay = rng.uniform(0, 0.1)
        with open(os.path.join(game, "mission.bat"), "wb") as f:
            f.write(stale)
        first, second = pairs[i % len(pairs)]
        p = subprocess.Popen([program, game], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(delay)
        started = handlers_installed(p.pid)
        try:
            p.send_signal(first)
            p.send_signal(second)
        except ProcessLookupError:
            pass
        try:
            status = p.wait(timeout=120)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
            with lock:
                faults.append(f"start {i}: did not end")
            continue
        with open(os.path.join(game, "mission.bat"), "rb") as f:
            left = f.read()
        now = sorted(os.listdir(game))
        with lock:
            if left == quit_form:
                counts["quit form"] += 1
            elif started:
                faults.append(f"start {i} ({delay * 1000:.0f} ms, status {status}): mission.bat {left!r}")
            elif left == stale and now == sorted(files):
                # Stopped before the host's handlers were seen: the old form, nothing else.
                counts["never started"] += 1
            else:
                faults.append(f"start {i}: stopped before its start, yet left {left!r}, files {now}")

threads = [threading.Thread(target=worker, args=(n,)) for n in range(workers)]
for t in threads:
    t.start()
for t in threads:
    t.join()
print(f"{starts} starts: {counts['quit form']} left the quit form, {counts['never started']} "
      f"ended before the host started with the old form untouched, {len(faults)} faults")
for fault in faults[:20]:
    print("  " + fault)
sys.exit(1 if faults or sum(counts.values()) != starts else 0)
EOF
check "200 starts stopped twice in their first 100 ms never leave the stale fly form" test $? -eq 0

summary
