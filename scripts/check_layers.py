#!/usr/bin/env python3
"""Fails when code includes a header of a higher layer, or when the library
targets depend on each other in a cycle.

Layers, lowest first: base, model, services, screens, program, each a top
folder of src/ (tools/ is program code). A file may include headers of its own
layer and of the layers below it, and a file of a library only headers of that
library and of the libraries it links, directly or through others (the
quorval_library calls of CMakeLists.txt say which). The known
violations that are still being removed are listed, each with its reason, in
scripts/layering-allow.txt; a listed include that no longer exists is
reported too, so the list only shrinks.

  scripts/check_layers.py [--root DIR] [--graph build/dev [--print-graph]]

With --graph, the CMake target graph of that build folder is written with
`cmake --graphviz` and checked for cycles among the quorval libraries; with
--print-graph as well, each library is printed with the libraries it links
directly ("quorval_bots -> quorval_bots_model quorval_app quorval_match").
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

LAYER_NAMES = ["base", "model", "services", "screens", "program"]
# A file's layer is the top folder it lives in; paths are relative to the root.
LAYER_OF_PREFIX = {
    "src/core/": 0,
    "src/model/": 1,
    "src/services/": 2,
    "src/screens/": 3,
    "src/program/": 4,
    "tools/": 4,
}
# Both spellings: a header of ours written with <...> is checked like "...".
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
SOURCE_EXT = (".h", ".hpp", ".cpp", ".cc")
# quorval_library(NAME FOLDER LINKS ...) and later target_link_libraries(NAME PUBLIC ...).
LIBRARY = re.compile(r"quorval_library\(\s*(\w+)\s+(\S+)\s+LINKS\s+([^)]*)\)")
EXTRA_LINKS = re.compile(r"target_link_libraries\(\s*(quorval_\w+)\s+(?:PUBLIC|INTERFACE)\s+([^)]*)\)")


def layer_of(rel):
    best = None
    for prefix, layer in LAYER_OF_PREFIX.items():
        if rel.startswith(prefix) and (best is None or len(prefix) > len(best[0])):
            best = (prefix, layer)
    return None if best is None else best[1]


def resolve(root, including_rel, name, quoted):
    """The repository path an include names, or None when it is not ours."""
    candidates = [os.path.join("src", name)]
    if quoted:
        candidates.insert(0, os.path.join(os.path.dirname(including_rel), name))
    for candidate in candidates:
        candidate = os.path.normpath(candidate)
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


def source_files(root):
    for top in ("src", "tools"):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for f in sorted(files):
                if f.endswith(SOURCE_EXT):
                    yield os.path.relpath(os.path.join(folder, f), root)


def read_libraries(root):
    """Each library's folder under src/ and the set of quorval libraries it links, directly or not."""
    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
        text = re.sub(r"#[^\n]*", "", f.read())
    folder_of, links = {}, {}
    for name, folder, linked in LIBRARY.findall(text):
        folder_of[name] = "src/" + folder.strip("/")
        links[name] = {t for t in linked.split() if t.startswith("quorval_")}
    for name, linked in EXTRA_LINKS.findall(text):
        links.setdefault(name, set()).update(t for t in linked.split() if t.startswith("quorval_"))
    closure = {}

    def close(name, seen):
        if name in closure:
            return closure[name]
        result = set()
        for dep in links.get(name, ()):
            if dep not in seen:
                result |= {dep} | close(dep, seen | {dep})
        closure[name] = result
        return result

    for name in links:
        close(name, {name})
    library_of_folder = {folder: name for name, folder in folder_of.items()}
    return library_of_folder, closure


def read_allow_list(allow_file):
    """The allowed includes and the allowed library cycles, each with its reason."""
    includes, cycles = {}, set()
    if not os.path.isfile(allow_file):
        return includes, cycles
    with open(allow_file, encoding="utf-8") as f:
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
                sys.exit(f"{allow_file}:{number}: expected 'include FILE -> HEADER  # reason' "
                         "or 'cycle TARGET <-> TARGET  # reason'")
    return includes, cycles


def include_problem(rel, target, library_of_folder, closure):
    """Why including TARGET from REL breaks the layering, or None."""
    own, theirs = layer_of(rel), layer_of(target)
    if own is None or theirs is None:
        return None
    if theirs > own:
        return f"{LAYER_NAMES[own]} code includes {target} ({LAYER_NAMES[theirs]})"
    if not rel.startswith("src/"):
        return None  # a tool's own target decides what it links
    including = library_of_folder.get(os.path.dirname(rel))
    included = library_of_folder.get(os.path.dirname(target))
    if including is None or included is None or including == included:
        return None
    if included not in closure.get(including, set()):
        return f"{target} belongs to {included}, which {including} does not link"
    return None


def check_includes(root, allow_file):
    allowed, _ = read_allow_list(allow_file)
    library_of_folder, closure = read_libraries(root)
    used = set()
    errors = []
    for rel in source_files(root):
        if rel.startswith("src/") and os.path.dirname(rel) not in library_of_folder:
            errors.append(f"{rel}: its folder is no library's folder in CMakeLists.txt")
            continue
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = resolve(root, rel, m.group(2), m.group(1) == '"')
                problem = include_problem(rel, target, library_of_folder, closure) if target else None
                if problem is None:
                    continue
                if (rel, target) in allowed:
                    used.add((rel, target))
                    continue
                errors.append(f"{rel}:{number}: {problem}")
    for key in sorted(set(allowed) - used):
        errors.append(f"{allow_file}: '{key[0]} -> {key[1]}' is allowed but no longer included; remove the entry")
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


def check_graph(build_dir, allow_file, print_graph=False):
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
    _, allowed = read_allow_list(allow_file)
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
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                        help="the repository to check (default: the one this script is in)")
    parser.add_argument("--graph", metavar="BUILD_DIR", help="also check the CMake target graph of this build")
    parser.add_argument("--print-graph", action="store_true",
                        help="with --graph, print each library and the libraries it links directly")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    allow_file = os.path.join(root, "scripts", "layering-allow.txt")
    errors = check_includes(root, allow_file)
    if args.graph:
        errors += check_graph(os.path.abspath(args.graph), allow_file, args.print_graph)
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
