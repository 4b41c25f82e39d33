#!/usr/bin/env python3
"""Fails when code includes a header of a higher layer, or when the library
targets depend on each other in a cycle.

Layers, lowest first: base, model, services, screens, program. A file may
include headers of its own layer and of the layers below it. The known
violations that are still being removed are listed, each with its reason, in
scripts/layering-allow.txt; a listed include that no longer exists is
reported too, so the list only shrinks.

  scripts/check_layers.py [--graph build/dev [--print-graph]]

With --graph, the CMake target graph of that build folder is written with
`cmake --graphviz` and checked for cycles among the quorval libraries; with
--print-graph as well, each library is printed with the libraries it links
directly ("quorval_ai -> quorval_ai_model quorval_app quorval_match").
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ALLOW_FILE = os.path.join(ROOT, "scripts", "layering-allow.txt")
LAYER_NAMES = ["base", "model", "services", "screens", "program"]
# Longest prefix wins; paths are relative to the repository root.
LAYER_OF_PREFIX = {
    "src/core/": 0,
    "src/data/": 1,
    "src/combat/": 1,
    "src/match/model/": 1,
    "src/match/rules/": 1,
    "src/match/shop/": 1,
    "src/ai/model/": 1,
    "src/royale/": 1,
    "src/match/": 2,
    "src/ai/": 2,
    "src/app/": 2,
    "src/platform/": 2,
    "src/online/": 2,
    "src/replay/": 2,
    "src/ui/": 3,
    "src/vfx/": 3,
    "src/program/": 4,
    "tools/": 4,
}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_EXT = (".h", ".hpp", ".cpp", ".cc")


def layer_of(rel):
    best = None
    for prefix, layer in LAYER_OF_PREFIX.items():
        if rel.startswith(prefix) and (best is None or len(prefix) > len(best[0])):
            best = (prefix, layer)
    return None if best is None else best[1]


def resolve(including_rel, name):
    """The repository path an include names, or None when it is not ours."""
    for candidate in (os.path.join(os.path.dirname(including_rel), name), os.path.join("src", name)):
        candidate = os.path.normpath(candidate)
        if os.path.isfile(os.path.join(ROOT, candidate)):
            return candidate
    return None


def source_files():
    for top in ("src", "tools"):
        for folder, _, files in os.walk(os.path.join(ROOT, top)):
            for f in sorted(files):
                if f.endswith(SOURCE_EXT):
                    yield os.path.relpath(os.path.join(folder, f), ROOT)


def read_allow_list():
    """The allowed upward includes and the allowed library cycles, each with its reason."""
    includes, cycles = {}, set()
    if not os.path.isfile(ALLOW_FILE):
        return includes, cycles
    with open(ALLOW_FILE, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            entry, _, reason = line.partition("#")
            parts = entry.split()
            if len(parts) == 4 and parts[0] == "include" and parts[2] == "->" and reason.strip():
                includes[(parts[1], parts[3])] = reason.strip()
            elif len(parts) == 4 and parts[0] == "cycle" and parts[2] == "<->" and reason.strip():
                cycles.add(frozenset((parts[1], parts[3])))
            else:
                sys.exit(f"{ALLOW_FILE}:{number}: expected 'include FILE -> HEADER  # reason' "
                         "or 'cycle TARGET <-> TARGET  # reason'")
    return includes, cycles


def check_includes():
    allowed, _ = read_allow_list()
    used = set()
    errors = []
    for rel in source_files():
        own = layer_of(rel)
        if own is None:
            continue
        with open(os.path.join(ROOT, rel), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = resolve(rel, m.group(1))
                theirs = layer_of(target) if target else None
                if theirs is None or theirs <= own:
                    continue
                if (rel, target) in allowed:
                    used.add((rel, target))
                    continue
                errors.append(f"{rel}:{number}: {LAYER_NAMES[own]} code includes {target} ({LAYER_NAMES[theirs]})")
    for key in sorted(set(allowed) - used):
        errors.append(f"{ALLOW_FILE}: '{key[0]} -> {key[1]}' is allowed but no longer included; remove the entry")
    return errors


def find_cycle(edges):
    """One cycle of the directed graph as a list of nodes, or None."""
    state = {}
    stack = []

    def visit(node):
        state[node] = 1
        stack.append(node)
        for nxt in sorted(edges.get(node, ())):
            if state.get(nxt) == 1:
                return stack[stack.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt)
                if found:
                    return found
        stack.pop()
        state[node] = 2
        return None

    for node in sorted(edges):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def check_graph(build_dir, print_graph=False):
    with tempfile.TemporaryDirectory() as tmp:
        dot = os.path.join(tmp, "targets.dot")
        result = subprocess.run(["cmake", f"--graphviz={dot}", "."], cwd=build_dir, capture_output=True, text=True)
        if result.returncode != 0 or not os.path.isfile(dot):
            return [f"cmake --graphviz failed in {build_dir}: {result.stderr.strip()}"]
        names = {}
        edges = {}
        with open(dot, encoding="utf-8") as f:
            text = f.read()
        for node, label in re.findall(r'"(node\d+)"\s*\[\s*label\s*=\s*"([^"]+)"', text):
            names[node] = label
        for a, b in re.findall(r'"(node\d+)"\s*->\s*"(node\d+)"', text):
            la, lb = names.get(a, a), names.get(b, b)
            if la.startswith("quorval_") and lb.startswith("quorval_"):
                edges.setdefault(la, set()).add(lb)
    if print_graph:
        for lib in sorted(set(edges) | {b for links in edges.values() for b in links}):
            print(lib + " -> " + " ".join(sorted(edges.get(lib, ()))))
    errors = []
    _, allowed = read_allow_list()
    while True:
        cycle = find_cycle(edges)
        if not cycle:
            break
        pair = (cycle[0], cycle[1])
        if frozenset(pair) in allowed:
            edges[pair[0]].discard(pair[1])
            continue
        errors.append("library cycle: " + " -> ".join(cycle))
        edges[pair[0]].discard(pair[1])
    return errors


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--graph", metavar="BUILD_DIR", help="also check the CMake target graph of this build")
    parser.add_argument("--print-graph", action="store_true",
                        help="with --graph, print each library and the libraries it links directly")
    args = parser.parse_args()
    errors = check_includes()
    if args.graph:
        errors += check_graph(os.path.abspath(args.graph), args.print_graph)
    elif args.print_graph:
        parser.error("--print-graph needs --graph BUILD_DIR")
    for e in errors:
        print(e, file=sys.stderr)
    if errors:
        print(f"layering: {len(errors)} problem(s)", file=sys.stderr)
        return 1
    print("layering: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
