#!/usr/bin/env python3
"""Turns the benchmark programs' JSON output into one table.

Every row sets a figure of the system against a reference measured in the same run: the ratio
is system / reference, so below 1 the system is faster (or smaller). Each figure is the median
over the repetitions; peak memory is the largest seen. Rows with a target say met or missed.

Usage: report.py RESULTS_DIR   (the *.json files of the benchmark programs, window.json from
bench/window_memory.sh, pointer.json from bench/pointer_cost.sh and wine.json from
bench/wine_cost.py when they ran)
"""
import json
import os
import statistics
import sys


def load(directory):
    runs = {}  # name -> list of iteration entries
    errors = {}
    context = None
    for file in sorted(os.listdir(directory)):
        if not file.endswith("_bench.json"):
            continue
        with open(os.path.join(directory, file)) as f:
            data = json.load(f)
        context = context or data.get("context")
        for b in data.get("benchmarks", []):
            # Benchmarks timed by hand (the whole-program runs) carry a suffix in their name.
            name = b.get("run_name", b["name"]).removesuffix("/manual_time")
            if b.get("error_occurred"):
                errors[name] = b.get("error_message", "error")
                continue
            if b.get("run_type", "iteration") != "iteration":
                continue
            runs.setdefault(name, []).append(b)
    window = None
    path = os.path.join(directory, "window.json")
    if os.path.exists(path):
        with open(path) as f:
            window = json.load(f)
    pointer = None
    path = os.path.join(directory, "pointer.json")
    if os.path.exists(path):
        with open(path) as f:
            pointer = json.load(f)
    wine = None
    path = os.path.join(directory, "wine.json")
    if os.path.exists(path):
        with open(path) as f:
            wine = json.load(f)
    return runs, errors, context, window, pointer, wine


class Figures:
    def __init__(self, runs, errors):
        self.runs = runs
        self.errors = errors

    def missing(self, name):
        if name in self.errors:
            text = " ".join(self.errors[name].split())
            return "error: " + (text if len(text) <= 60 else text[:57] + "...")
        if name not in self.runs:
            return "not run"
        return None

    def seconds(self, name):
        """Median time of one iteration in seconds: CPU time in the process, or the child's CPU
        time for the whole-program runs (their manual time)."""
        entries = self.runs[name]
        key = "real_time" if name.startswith(("Program/", "Tools/", "NullProcess")) else "cpu_time"
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[entries[0].get("time_unit", "ns")]
        return statistics.median(e[key] for e in entries) * scale

    def peak_kib(self, name):
        return max(e.get("peak_rss_kib", 0) for e in self.runs[name])


def fmt_time(s):
    if s >= 1e-3:
        return f"{s * 1e3:.2f} ms"
    if s >= 1e-6:
        return f"{s * 1e6:.1f} us"
    return f"{s * 1e9:.0f} ns"


def fmt_mib(kib):
    return f"{kib / 1024:.2f} MiB"


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    runs, errors, context, window, pointer, wine = load(sys.argv[1])
    fig = Figures(runs, errors)
    rows = []  # (what, system figure, reference, reference figure, ratio, target, result)
    broken = False

    def timed(what, system, reference_label, reference, limit=None):
        nonlocal broken
        for name in (system, reference):
            problem = fig.missing(name)
            if problem:
                broken = True
                rows.append((what, problem if name == system else "", reference_label,
                             problem if name == reference else "", "", target_text(limit), "MISSED" if limit else ""))
                return
        s, r = fig.seconds(system), fig.seconds(reference)
        ratio = s / r
        result = "" if limit is None else ("met" if ratio <= limit else "MISSED")
        rows.append((what, fmt_time(s), reference_label, fmt_time(r), f"{ratio:.2f}", target_text(limit), result))

    def target_text(limit):
        if limit is None:
            return "(report)"
        if limit < 1:
            return f"<= {limit:.2f} ({1 / limit:.0f}x faster)"
        return f"<= {limit:.2f}"

    pictures = [("flat", "mostly flat"), ("demo", "demo main.pcx"), ("noise", "noise")]
    for key, label in pictures:
        system = f"LoadPcx/{key}"
        timed(f"LoadPcx {label}", system, "libavcodec", f"Libavcodec/{key}", 0.2)
        timed(f"LoadPcx {label}", system, "SDL2_image", f"Sdl2Image/{key}", 0.25)
        timed(f"LoadPcx {label}", system, "FreeImage_Load (path)", f"FreeImage/{key}")
        timed(f"LoadPcx {label}", system, "FreeImage from memory", f"FreeImageMemory/{key}")
        timed(f"LoadPcx {label}", system, "read + memcpy (limit)", f"ReadAndCopy/{key}", 6)

    timed("CopyPage, 32-bit moves", "CopyPage/wide", "memcpy 64,000 B", "MemcpyPage", 1.5)
    timed("CopyPage, 16-bit moves", "CopyPage/narrow", "memcpy 64,000 B", "MemcpyPage", 1.5)
    timed("RestoreBlock screen, 32-bit", "RestoreBlock/wide", "memcpy 64,000 B", "MemcpyBlock", 1.5)
    timed("RestoreBlock screen, 16-bit", "RestoreBlock/narrow", "memcpy 64,000 B", "MemcpyBlock", 1.5)
    timed("FillRect screen", "FillRect", "memset 64,000 B", "MemsetPage", 1.5)
    timed("DrawLine x8, screen panel", "DrawLines", "memset/stores, same px", "StoreLines")
    timed("DrawText 23-line briefing", "DrawText/page", "store the same ink px", "StoreInk/page")
    timed("TextWidth 23 lines", "TextWidth/page", "sum of CharWidth+1", "SumWidths/page")
    timed("MatchInterfaceColours worst", "MatchInterfaceColours/worst", "closed-form match", "ClosedFormMatch/worst")
    timed("MatchInterfaceColours demo", "MatchInterfaceColours/demo", "closed-form match", "ClosedFormMatch/demo")
    for mode in range(3):
        timed(f"BackdropLayer Render mode {mode}", f"BackdropRender/mode{mode}", "memcpy of a page", "MemcpyFrame")

    # Whole processes: absolute targets, the ratio against a process that does nothing.
    def process(what, system, limit_ms):
        nonlocal broken
        for name in (system, "NullProcess"):
            problem = fig.missing(name)
            if problem:
                broken = True
                rows.append((what, problem, "null process", "", "", f"< {limit_ms} ms CPU", "MISSED"))
                return
        s, r = fig.seconds(system), fig.seconds("NullProcess")
        rows.append((what, fmt_time(s) + " CPU", "null process", fmt_time(r) + " CPU", f"{s / r:.2f}",
                     f"< {limit_ms} ms CPU", "met" if s * 1e3 < limit_ms else "MISSED"))

    process("headless start->menu->quit", "Program/menu_quit", 10)
    process("headless typical run", "Program/typical_run", 20)
    process("vortellan-check on the demo directory", "Tools/check_demo", 50)
    process("vortellan-pcx on a 1920 x 1080 PNG", "Tools/pcx_1080p", 1000)

    problems = [fig.missing(n) for n in ("Program/menu_quit", "Program/typical_run", "NullProcess")]
    null = None if fig.missing("NullProcess") else fig.peak_kib("NullProcess")
    if any(problems):
        rows.append(("headless peak RSS", next(p for p in problems if p), "null process", "", "", "< 8 MiB", "MISSED"))
        broken = True
    else:
        peak = max(fig.peak_kib("Program/menu_quit"), fig.peak_kib("Program/typical_run"))
        rows.append(("headless peak RSS", fmt_mib(peak), "null process", fmt_mib(null), f"{peak / null:.2f}",
                     "< 8 MiB", "met" if peak < 8 * 1024 else "MISSED"))
    # A long game costs no more memory than a short one: the scripted host reads its script as
    # it plays.
    problems = [fig.missing(n) for n in ("Program/round_trips_10", "Program/round_trips_10000")]
    if any(problems):
        rows.append(("headless peak RSS, 10,000 menu round trips", next(p for p in problems if p), "10 round trips",
                     "", "", "<= 1.10", "MISSED"))
        broken = True
    else:
        long_game, short_game = fig.peak_kib("Program/round_trips_10000"), fig.peak_kib("Program/round_trips_10")
        ratio = long_game / short_game
        rows.append(("headless peak RSS, 10,000 menu round trips", fmt_mib(long_game), "10 round trips",
                     fmt_mib(short_game), f"{ratio:.2f}", "<= 1.10", "met" if ratio <= 1.1 else "MISSED"))
    # The window host against the floor: the least SDL2 program that opens the same window and
    # shows one frame in it, with the same renderer.
    if window and window.get("status") == "measured":
        kib, floor = window["peak_rss_kib"], window.get("floor_peak_rss_kib")
        rows.append((f"window host peak RSS, menu + Esc Y ({window.get('renderer', '?')})", fmt_mib(kib),
                     "SDL2 floor: window + 1 frame", fmt_mib(floor) if floor else "not measured",
                     f"{kib / floor:.2f}" if floor else "", "(report)", ""))
    else:
        rows.append(("window host peak RSS, menu + Esc Y", (window or {}).get("status", "not measured"), "", "", "",
                     "(report)", ""))

    # From bench/pointer_cost.sh: the start and the memory against the floor, the wake-ups at an
    # untouched menu (the floor's beside them), and the moving pointer against a window that
    # does the least on each move.
    if pointer and pointer.get("status") == "measured" and pointer.get("pairs"):
        for pair in pointer["pairs"]:
            host, floor, ref = pair["host"], pair["floor"], pair["reference"]
            name = pair.get("chosen") or pair["renderer"]
            for what, h, against, r, ratio, limit in (
                    (f"window host exec to first frame ({name})", f"{host['first_frame_ms']:.1f} ms",
                     "SDL2 floor: window + 1 frame", f"{floor['first_frame_ms']:.1f} ms", pair["first_frame_ratio"],
                     1.1),
                    (f"window host peak RSS ({name})", fmt_mib(host["peak_rss_kib"]), "SDL2 floor: window + 1 frame",
                     fmt_mib(floor["peak_rss_kib"]), pair["rss_ratio"], 1.3),
                    (f"window host, pointer at 250/s ({name})", f"{100 * host['cpu_share']:.1f}% core",
                     "SDL2 window, redrawn per move", f"{100 * ref['cpu_share']:.1f}% core", pair["cpu_ratio"], 1.5)):
                rows.append((what, h, against, r, f"{ratio:.2f}", f"<= {limit:.2f}",
                             "met" if ratio <= limit else "MISSED"))
            # No ratio to a floor that sleeps through: the count itself is the figure.
            rows.append((f"window host idle menu, wake-ups ({name})", f"{host['wakes_per_second']:.1f}/s",
                         "SDL2 floor: window + 1 frame", f"{floor['wakes_per_second']:.1f}/s", "", "0/s",
                         "met" if host["idle_wakes"] == 0 else "MISSED"))
    else:
        status = (pointer or {}).get("status", "not measured")
        for what, limit in (("window host exec to first frame", "<= 1.10"), ("window host peak RSS", "<= 1.30"),
                            ("window host, pointer at 250/s", "<= 1.50"), ("window host idle menu, wake-ups", "0/s")):
            rows.append((what, status, "", "", "", limit, "MISSED"))

    # From bench/wine_cost.py: the Windows build's scripted host under wine against the Linux
    # one, whole and less the start of a process (each side's --version), and the zip's size.
    if wine and wine.get("status") == "measured":
        rows.append(("headless.exe start->menu->quit, wine", f"{wine['wine_cpu_ms']:.1f} ms", "Linux vortellan-headless",
                     f"{wine['linux_cpu_ms']:.1f} ms", f"{wine['ratio']:.2f}", "<= 2.00",
                     "met" if wine["ratio"] <= 2 else "MISSED"))
        if wine.get("run_ratio") is not None:
            rows.append(("  the same less --version's start, wine", f"{wine['wine_run_cpu_ms']:.1f} ms",
                         "the same on Linux", f"{wine['linux_run_cpu_ms']:.1f} ms", f"{wine['run_ratio']:.2f}",
                         "(report)", ""))
        if wine.get("floor_ratio") is not None:
            # Above 2, the target is out of reach of any program: this is wine's own start.
            rows.append(("  an empty program, wine (the floor)", f"{wine['wine_empty_cpu_ms']:.1f} ms",
                         "Linux vortellan-headless", f"{wine['linux_cpu_ms']:.1f} ms", f"{wine['floor_ratio']:.2f}",
                         "(report)", ""))
        if "zip_bytes" in wine:
            rows.append(("Windows zip", f"{wine['zip_bytes'] / 1e6:.2f} MB", "", "", "", "<= 4 MB",
                         "met" if wine["zip_bytes"] <= 4e6 else "MISSED"))
    elif wine:
        rows.append(("headless.exe start->menu->quit, wine", wine.get("status"), "", "", "", "<= 2.00", "MISSED"))

    cores = os.cpu_count()
    header = ("benchmark", "system", "reference", "reference fig.", "ratio", "target (ratio)", "result")
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
    line = lambda r: "  ".join(str(c).ljust(w) for c, w in zip(r, widths)).rstrip()
    cpu = ""
    if context:
        cpu = f", {context.get('num_cpus', '?')} CPUs at {context.get('mhz_per_cpu', '?')} MHz"
    # The repetitions each benchmark ran (NullProcess runs in two programs, so its entries are
    # twice that).
    reps = max((e.get("repetitions", 1) for v in runs.values() for e in v), default=0)
    print(f"VORTELLAN benchmarks: release build, nproc {cores}{cpu}, median of {reps} interleaved repetitions")
    print("ratio = system / reference (below 1: the system is faster or smaller)")
    print()
    print(line(header))
    print(line(tuple("-" * w for w in widths)))
    for r in rows:
        print(line(r))
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main())
