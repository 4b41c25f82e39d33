#!/usr/bin/env python3
"""Fails when model code (src/model) reaches process-wide state: names the
process's folders (Paths::, core/paths.h) or declares a variable that
outlives a match and can change (a non-const global or static, an atomic, a
thread_local). Constants are fine; so is state inside an object a match owns.

It also fails when a header of the match model (src/model/match) brings in
the full JSON library (core/dict.h or nlohmann/json.hpp), directly or through
other project headers (includes resolved as the compiler does, from the
including file's folder and then from src/); core/dict_fwd.h is the header
to name the dictionary with. A header that must keep it for now is listed,
with its reason, in scripts/model-headers-allow.txt ("path  # reason"),
and the check names each listed one that still pulls it in.

Files still being moved off such state are listed, each with its reason, in
scripts/model-state-allow.txt ("path  # reason"); a listed file that no
longer has a finding is reported too, so the list only shrinks.

  scripts/check_model_state.py [--root DIR]
"""
import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cpp_source import allow_entries, report, strip_code  # noqa: E402

MODEL_DIR = "src/model"
ALLOW_FILE = os.path.join("scripts", "model-state-allow.txt")
HEADERS_DIR = "src/model/match"
HEADERS_ALLOW_FILE = os.path.join("scripts", "model-headers-allow.txt")
FULL_JSON = ("src/core/dict.h",)
FULL_JSON_SYSTEM = ("nlohmann/json.hpp",)
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
SOURCE_EXT = (".h", ".hpp", ".cpp", ".cc")

PATHS_USE = re.compile(r"\bPaths::")
PATHS_INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]core/paths\.h[">]')
ATOMIC = re.compile(r"\bstd::atomic\b|^\s*#\s*include\s*<atomic>|\bthread_local\b")
# A static variable: "static" then a type and a name, maybe an initialiser, no
# parameter list (a function), not const.
STATIC_VAR = re.compile(r"^\s*static\s+(?P<decl>[^;()]*?)\s*(?:=[^;]*|\{[^;]*\})?;\s*$")
# A variable at namespace scope: an unindented declaration with no parameter list.
NAMESPACE_VAR = re.compile(r"^(?P<decl>[A-Za-z_][\w:<>,\s\*&\[\]]*?\s[\*&]*[A-Za-z_]\w*(?:\[[^\]]*\])?)\s*(?:=[^;]*|\{[^;]*\})?;\s*$")
NOT_A_VARIABLE = re.compile(
    r"^(?:static_assert|using|typedef|template|return|class|struct|enum|union|namespace|extern|friend|"
    r"public|private|protected|case|default|goto|break|continue|delete|throw|co_return)\b")


def is_const(decl):
    """Whether the declared variable itself cannot change (a pointer to const data still can)."""
    words = decl.replace("*", " * ").replace("&", " & ").split()
    lead = [w for w in words if w not in ("inline", "static")]
    if lead and lead[0] == "constexpr":
        return True
    if "*" in words:
        # "T* const name": the pointer itself is constant.
        return len(words) >= 2 and words[-2] == "const"
    return bool(lead) and lead[0] == "const" or (len(words) >= 2 and words[-2] == "const")


def findings(rel, text):
    found = []
    code = strip_code(text)
    for number, line in enumerate(code.split("\n"), 1):
        raw = text.split("\n")[number - 1] if number - 1 < len(text.split("\n")) else line
        if PATHS_INCLUDE.match(raw):
            found.append(f"{rel}:{number}: model code includes core/paths.h (the process's folders)")
        if PATHS_USE.search(line):
            found.append(f"{rel}:{number}: model code names Paths:: (the process's folders)")
        if ATOMIC.search(line) or (raw.lstrip().startswith("#") and "<atomic>" in raw):
            found.append(f"{rel}:{number}: model code declares shared mutable state (atomic or thread_local)")
            continue
        m = STATIC_VAR.match(line)
        if m and not is_const(m.group("decl")) and not line.lstrip().startswith("static_assert"):
            found.append(f"{rel}:{number}: model code declares a mutable static: {line.strip()}")
            continue
        if rel.endswith((".cpp", ".cc")) and line[:1] not in (" ", "\t", "#", "}", "{", ""):
            m = NAMESPACE_VAR.match(line)
            if m and not NOT_A_VARIABLE.match(line) and not is_const(m.group("decl")):
                found.append(f"{rel}:{number}: model code declares a mutable global: {line.strip()}")
    return sorted(set(found), key=lambda f: (f.split(":")[0], int(f.split(":")[1])))


def includes_of(root, rel, cache):
    """The includes of a file: (kind, name) with kind "file" for a project
    header (its repository path) and "system" for any other."""
    if rel in cache:
        return cache[rel]
    out = []
    with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
        for line in f.read().split("\n"):
            m = INCLUDE.match(line)
            if not m:
                continue
            quoted, name = m.group(1) == '"', m.group(2)
            candidates = [os.path.join("src", name)]
            if quoted:
                candidates.insert(0, os.path.join(os.path.dirname(rel), name))
            found = None
            for c in candidates:
                c = os.path.normpath(c).replace(os.sep, "/")
                if os.path.isfile(os.path.join(root, c)):
                    found = c
                    break
            out.append(("file", found) if found else ("system", name))
    cache[rel] = out
    return out


def full_json_chain(root, header, cache):
    """The shortest include chain from header to the full JSON library, or None."""
    previous = {header: None}
    queue = [header]
    while queue:
        current = queue.pop(0)
        for kind, name in includes_of(root, current, cache):
            if (kind == "file" and name in FULL_JSON) or (kind == "system" and name in FULL_JSON_SYSTEM):
                chain = [name]
                at = current
                while at:
                    chain.append(at)
                    at = previous[at]
                return list(reversed(chain))
            if kind == "file" and name not in previous:
                previous[name] = current
                queue.append(name)
    return None


def header_problems(root):
    allowed = read_allow(root, HEADERS_ALLOW_FILE)
    cache = {}
    problems = []
    flagged = set()
    for folder, _, files in sorted(os.walk(os.path.join(root, HEADERS_DIR))):
        for name in sorted(files):
            if not name.endswith((".h", ".hpp")):
                continue
            rel = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
            chain = full_json_chain(root, rel, cache)
            if not chain:
                continue
            flagged.add(rel)
            if rel not in allowed:
                problems.append(f"{rel}: a match model header includes the full JSON library: " + " -> ".join(chain))
    for rel, number in sorted(allowed.items()):
        if rel not in flagged:
            problems.append(f"{HEADERS_ALLOW_FILE}:{number}: {rel} is allowed but no longer includes the full JSON "
                            "library; remove the entry")
    return problems, sorted(flagged & set(allowed))


def read_allow(root, allow_file=ALLOW_FILE):
    return {entry: number for number, entry, _ in allow_entries(os.path.join(root, allow_file))}


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    args = parser.parse_args(argv)
    root = os.path.abspath(args.root)
    allowed = read_allow(root)
    problems = []
    flagged = set()
    for folder, _, files in sorted(os.walk(os.path.join(root, MODEL_DIR))):
        for name in sorted(files):
            if not name.endswith(SOURCE_EXT):
                continue
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            with open(path, encoding="utf-8", errors="replace") as f:
                found = findings(rel, f.read())
            if not found:
                continue
            flagged.add(rel)
            if rel not in allowed:
                problems.extend(found)
    for rel, number in sorted(allowed.items()):
        if rel not in flagged:
            problems.append(f"{ALLOW_FILE}:{number}: {rel} is allowed but has no finding any more; remove the entry")
    header_found, still_allowed = header_problems(root)
    problems.extend(header_found)
    for rel in still_allowed:
        print(f"note: {rel} still includes the full JSON library (listed in {HEADERS_ALLOW_FILE})")
    return report("model state", problems)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
