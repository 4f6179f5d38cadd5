#!/usr/bin/env python3
"""Checks that the modules of one source folder include each other in one order.

A module is a file stem of the folder (registry.h and registry.cpp are the
module registry). A module that includes another module's header depends on
it; the folder is in order when no module depends on itself through others.
The library check (check_includes.py) cannot see this: the modules of one
folder build as one library and may include each other freely there.

Exit status 0 when there is no circle; otherwise one line per circle, with the
includes that make it, and status 1.
"""

import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = (".h", ".cpp")


def module_of(file_name):
    for suffix in SOURCE_SUFFIXES:
        if file_name.endswith(suffix):
            return file_name[: -len(suffix)]
    return None


def read_edges(folder):
    """{module: {included module: "file:line"}} for the includes within the folder."""
    name = os.path.basename(os.path.normpath(folder))
    files = sorted(f for f in os.listdir(folder) if module_of(f) and os.path.isfile(os.path.join(folder, f)))
    modules = {module_of(f) for f in files}
    edges = {m: {} for m in modules}
    count = 0
    for file_name in files:
        source = module_of(file_name)
        with open(os.path.join(folder, file_name), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = match.group(1)
                if target.startswith(name + "/"):
                    target = target[len(name) + 1:]
                if "/" in target or not target.endswith(".h"):
                    continue
                included = target[:-2]
                if included not in modules or included == source:
                    continue
                count += 1
                edges[source].setdefault(included, f"{file_name}:{number}")
    return edges, count


def circles(edges):
    """The strongly connected components with more than one module (Tarjan),
    each as one closed path through it, starting at its first module by name."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in sorted(edges[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = set()
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.add(w)
                if w == v:
                    break
            if len(component) > 1:
                found.append(component)

    for v in sorted(edges):
        if v not in index:
            visit(v)

    paths = []
    for component in sorted(found, key=min):
        start = min(component)
        # The shortest way back to the start inside the component.
        previous, frontier = {start: None}, [start]
        back = None
        while frontier and back is None:
            following = []
            for v in frontier:
                for w in sorted(edges[v]):
                    if w == start:
                        back = v
                        break
                    if w in component and w not in previous:
                        previous[w] = v
                        following.append(w)
                if back is not None:
                    break
            frontier = following
        path = [start]
        v = back
        while v != start:
            path.insert(1, v)
            v = previous[v]
        paths.append(path + [start])
    return paths


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder", help="the source folder whose modules are checked")
    args = parser.parse_args()

    edges, count = read_edges(args.folder)
    if not count:
        print("no include between the modules was read: is the folder right?")
        return 1
    found = circles(edges)
    for path in found:
        steps = ", ".join(f"{edges[a][b]} includes {b}.h" for a, b in zip(path, path[1:]))
        print(f"circle {' -> '.join(path)}: {steps}")
    print(f"{count} includes between {len(edges)} modules checked, {len(found)} circle{'' if len(found) == 1 else 's'}")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
