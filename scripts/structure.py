#!/usr/bin/env python3
"""Prints the program's folder graph from the #include lines of its sources, then the floors.

    python3 scripts/structure.py [ROOT]

Every folder holding C or C++ sources is a node (tests/ and bench/ are left out: they may
reach anywhere). A file in folder A that includes a header of folder B is one edge A -> B;
the graph counts the #include lines behind each. A quoted include is looked up beside the
including file first, then from the root, as the build's include path has it; an include
that names no file of the tree (a system header, a generated one) is no edge.

The floors: each folder stands one floor above the highest folder it includes, so the ones
that include nothing are the ground. On such a picture every edge runs downwards; any folders
that include each other in a ring share one floor and are named as a cycle, and a folder
that includes a folder on its own floor is named too. Exit status 1 when either is found.
"""
import os
import re
import sys

SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".h", ".hpp", ".inc")
LEFT_OUT = {"tests", "bench"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def source_files(root):
    for top, dirs, files in os.walk(root):
        rel_top = os.path.relpath(top, root)
        dirs[:] = sorted(
            d
            for d in dirs
            if not d.startswith((".", "build")) and not (rel_top == "." and d in LEFT_OUT)
        )
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.normpath(os.path.join(rel_top, name))


def folder(path):
    return os.path.dirname(path) or "."


def include_graph(root):
    """{(from_folder, to_folder): include lines} and the set of every source folder."""
    files = list(source_files(root))
    known = set(files)
    edges = {}
    for path in files:
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for line in f:
                m = INCLUDE.match(line)
                if not m:
                    continue
                beside = os.path.normpath(os.path.join(folder(path), m.group(1)))
                target = beside if beside in known else os.path.normpath(m.group(1))
                if target not in known or folder(target) == folder(path):
                    continue
                key = (folder(path), folder(target))
                edges[key] = edges.get(key, 0) + 1
    return edges, {folder(p) for p in files}


def strongly_connected(nodes, edges):
    """Tarjan's components; every node in exactly one, each a sorted list."""
    out = {n: sorted(b for (a, b) in edges if a == n) for n in nodes}
    index, low, stack, on_stack, components = {}, {}, [], set(), []

    def visit(n):
        index[n] = low[n] = len(index)
        stack.append(n)
        on_stack.add(n)
        for m in out[n]:
            if m not in index:
                visit(m)
                low[n] = min(low[n], low[m])
            elif m in on_stack:
                low[n] = min(low[n], index[m])
        if low[n] == index[n]:
            component = []
            while True:
                m = stack.pop()
                on_stack.discard(m)
                component.append(m)
                if m == n:
                    break
            components.append(sorted(component))

    for n in sorted(nodes):
        if n not in index:
            visit(n)
    return components


def floors(nodes, edges):
    """{node: floor} and the rings (folders including each other, which share a floor).

    First each folder stands one floor above the highest it includes; then, from the top
    down, each is raised to right under the lowest folder that includes it, so a shared
    layer sits beneath its users rather than down at the ground beside what it uses.
    """
    components = strongly_connected(nodes, edges)
    component_of = {n: i for i, c in enumerate(components) for n in c}
    down = {i: set() for i in range(len(components))}
    for a, b in edges:
        if component_of[a] != component_of[b]:
            down[component_of[a]].add(component_of[b])
    up = {i: {j for j in down if i in down[j]} for i in down}
    floor = {}
    # Tarjan emits a component only after every component it reaches.
    for i in range(len(components)):
        floor[i] = 1 + max(floor[j] for j in down[i]) if down[i] else 0
    for i in sorted(floor, key=lambda i: -floor[i]):
        if up[i]:
            floor[i] = min(floor[j] for j in up[i]) - 1
    rings = [c for c in components if len(c) > 1]
    return {n: floor[component_of[n]] for n in nodes}, rings


def main(argv):
    root = os.path.abspath(argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    edges, nodes = include_graph(root)
    floor_of, rings = floors(nodes, edges)
    order = sorted(nodes, key=lambda n: (-floor_of[n], n))

    print("Includes between folders (A -> B: files of A include headers of B, #include lines):")
    width = max((len(n) for n in nodes), default=0)
    for a in order:
        targets = sorted((b for (x, b) in edges if x == a), key=lambda b: (-floor_of[b], b))
        if targets:
            print(f"  {a:<{width}} -> " + ", ".join(f"{b} {edges[(a, b)]}" for b in targets))

    print()
    print("Floors, the top first (every folder stands above each folder it includes):")
    for level in range(max(floor_of.values(), default=0), -1, -1):
        print(f"  {level:2}  " + "   ".join(n for n in order if floor_of[n] == level))

    problems = [f"Cycle: {' <-> '.join(ring)}" for ring in rings]
    problems += [
        f"Same floor: {a} -> {b}"
        for (a, b) in sorted(edges)
        if floor_of[a] == floor_of[b] and not any(a in r and b in r for r in rings)
    ]
    print()
    print("\n".join(problems) if problems else "Every include runs down a floor or more: none within a floor, none up.")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
