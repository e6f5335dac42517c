#!/usr/bin/env python3
"""Checks that #include "..." between our folders runs one way, down the layers, and that no files
include one another in a circle.

    scripts/layers.py [ROOT]        exit status 1 and one line per fault when something is wrong
    scripts/layers.py --graph       the folder graph in Graphviz dot, for `dot -Tsvg`

The layers, top first. A folder may include its own files and those of any folder of a lower layer;
folders of the same layer know nothing of each other.
"""
import os
import re
import sys

LAYERS = [
    ("the tools", ["tools/langdb", "tools/gallery"]),
    ("the program", ["src/frame"]),
    ("localisation", ["src/localisation"]),
    ("component packs", ["src/platform/packs"]),
    ("component model", ["src/platform/vcl"]),
    ("file formats", ["src/platform/jet"]),
    ("data access and registry", ["src/platform/ado", "src/platform/registry"]),
    ("settings", ["src/settings"]),
    ("base", ["src/base"]),
]
RANK = {folder: rank for rank, (_, folders) in enumerate(LAYERS) for folder in folders}
INCLUDE = re.compile(r'^\s*#\s*include\s+(["<])([^">]+)[">]', re.M)
SOURCES = (".h", ".hpp", ".cpp")


def folder_of(path):
    return next((f for f in RANK if path == f or path.startswith(f + "/")), None)


def resolve(root, source, quote, name):
    """The project file an include names, as the compiler finds it: a quoted name first beside the
    including file, then (quoted or in angle brackets) under src/ or tools/, as the include paths are
    set. None for a file of no project folder (a system or Qt header)."""
    candidates = []
    if quote == '"':
        candidates.append(os.path.join(os.path.dirname(source), name))
    candidates += [os.path.join(base, name) for base in ("src", "tools")]
    for candidate in candidates:
        path = os.path.normpath(candidate)
        if not path.startswith(".." + os.sep) and os.path.isfile(os.path.join(root, path)):
            return path.replace(os.sep, "/")
    return None


def scan(root):
    edges = {}  # file -> set of files it includes
    for top in ("src", "tools"):
        for directory, _, files in os.walk(os.path.join(root, top)):
            for file in files:
                if not file.endswith(SOURCES):
                    continue
                path = os.path.relpath(os.path.join(directory, file), root)
                with open(os.path.join(root, path), encoding="utf-8") as f:
                    names = INCLUDE.findall(f.read())
                edges[path] = {r for r in (resolve(root, path, q, n) for q, n in names) if r and r != path}
    return edges


def upward(edges):
    faults = []
    for source, targets in sorted(edges.items()):
        a = folder_of(source)
        if a is None:
            faults.append(f"{source}: in no layer (add its folder to scripts/layers.py)")
            continue
        for target in sorted(targets):
            b = folder_of(target)
            if b is None:
                faults.append(f"{source} -> {target}: the target is in no layer")
            elif a != b and RANK[b] <= RANK[a]:
                faults.append(f"{source} -> {target}: {a} may not include {b}")
    return faults


def cycles(edges):
    faults, state, stack = [], {}, []

    def visit(node):
        state[node] = 1
        stack.append(node)
        for target in sorted(edges.get(node, ())):
            if state.get(target) == 1:
                faults.append("circle: " + " -> ".join(stack[stack.index(target):] + [target]))
            elif target not in state:
                visit(target)
        stack.pop()
        state[node] = 2

    for node in sorted(edges):
        if node not in state:
            visit(node)
    return faults


def graph(edges):
    pairs = {(folder_of(s), folder_of(t)) for s, ts in edges.items() for t in ts}
    lines = ["digraph layers {", "  rankdir=TB; node [shape=box];"]
    for rank, (title, folders) in enumerate(LAYERS):
        names = " ".join(f'"{f}";' for f in folders)
        lines.append(f'  subgraph cluster_{rank} {{ label="{title}"; {names} }}')
    lines += [f'  "{a}" -> "{b}";' for a, b in sorted(pairs) if a and b and a != b]
    lines.append("}")
    return "\n".join(lines)


def main(argv):
    args = [a for a in argv if not a.startswith("--")]
    root = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    edges = scan(root)
    if "--graph" in argv:
        print(graph(edges))
        return 0
    faults = upward(edges) + cycles(edges)
    for fault in faults:
        print(fault)
    if not faults:
        print(f"layers: {len(edges)} files, {sum(map(len, edges.values()))} includes, none upward, no circle")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
