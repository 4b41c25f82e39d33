#!/usr/bin/env python3
"""Fails when a class under src/ is above the size limit and the allow list does not say why it is one concern.

A class's size is the lines of its definition (class X { ... };) plus the lines of
every member function defined outside it (X::f(...) { ... }), wherever they are
under src/: spreading a class over more files does not make it smaller.
Allow list: scripts/class-size-allow.txt, "Class  # why it is one concern". An entry
whose class is gone or back under the limit fails the check, so the list only shrinks.
"""
import argparse
import collections
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cpp_source import allow_entries, report, strip_code  # noqa: E402

LIMIT = 900
ALLOW_FILE = "scripts/class-size-allow.txt"
SOURCE_EXT = (".h", ".hpp", ".cpp", ".cc")
CLASS_HEAD = re.compile(r"\b(?:class|struct)\s+(?:alignas\s*\([^)]*\)\s*)?(?P<name>\w+)\s*(?:final\s*)?(?::[^{]*)?$")
# Qual::name( with the qualifier's template arguments allowed: the last qualifier is the class.
# A member initializer's name, up to its '(' or '{'.
INITIALIZER = re.compile(r"\s*[\w:<>,\s]*?(?=[({])")
MEMBER_HEAD = re.compile(r"(?P<qual>(?:\w+(?:<[^<>]*>)?::)+)(?P<name>~?\w+|operator\s*(?:\(\s*\)|[^\s(]+))\s*\(")


def matching(code, i, open_c, close_c):
    """Index just past the bracket that closes the one at I."""
    depth = 0
    n = len(code)
    while i < n:
        c = code[i]
        if c == open_c:
            depth += 1
        elif c == close_c:
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return n


def body_start(code, head_end):
    """For a function head ending at HEAD_END (just past its parameters' ')'), the index of
    the body's '{', skipping a constructor's member initializers; None for a declaration."""
    i, n = head_end, len(code)
    while i < n and code[i] not in "{;:=":
        if code[i] == "(":
            i = matching(code, i, "(", ")")
            continue
        i += 1
    if i >= n or code[i] in ";=":
        return None
    if code[i] == "{":
        return i
    # ':' starts the initializers: name(...) or name{...}, separated by commas, then the body.
    i += 1
    while i < n:
        m = INITIALIZER.match(code, i)
        if not m:
            return None
        i = matching(code, m.end(), code[m.end()], ")" if code[m.end()] == "(" else "}")
        # A pack expansion's "..." and spaces, then the next initializer or the body.
        while i < n and (code[i].isspace() or code[i] == "."):
            i += 1
        if i < n and code[i] == ",":
            i += 1
            continue
        return i if i < n and code[i] == "{" else None
    return None


def sizes(text):
    """[(class, lines)] of the class definitions and out-of-line member functions in TEXT."""
    code = strip_code(text)
    code = "\n".join("" if l.lstrip().startswith("#") else l for l in code.split("\n"))
    found = []
    line_of = lambda k: code.count("\n", 0, k) + 1  # noqa: E731
    i, start, n = 0, 0, len(code)
    while i < n:
        c = code[i]
        if c in ";}":
            start = i + 1
        elif c == "{":
            head = code[start:i]
            flat = " ".join(head.split())
            if re.search(r"\bnamespace\b", flat) or re.search(r'\bextern\s*"', flat) or flat.endswith('extern ""'):
                start = i + 1  # namespaces hold what they hold: look inside
            else:
                m = CLASS_HEAD.search(flat)
                if m and "(" not in flat and "=" not in flat and not re.search(r"\benum\b", flat):
                    end = matching(code, i, "{", "}")
                    found.append((m.group("name"), line_of(end) - line_of(start + len(head) - len(head.lstrip())) + 1))
                    i = end
                    start = i
                    continue
                # A member function's head: the last Qual::name( at this level, its body this brace.
                # The function's own name comes before the head's first '(' (an initializer's
                # std::make_unique<...>( or a parameter's type never counts).
                fn = next((mm for mm in MEMBER_HEAD.finditer(head) if "(" not in head[:mm.start()]), None)
                if fn:
                    params_end = matching(code, start + fn.end() - 1, "(", ")")
                    body = body_start(code, params_end)
                    if body is not None and body >= i:
                        end = matching(code, body, "{", "}")
                        qual = fn.group("qual").rstrip(":").split("::")[-1]
                        qual = re.sub(r"<.*", "", qual)
                        head_line = line_of(start + len(head) - len(head.lstrip()))
                        found.append((qual, line_of(end) - head_line + 1))
                        i = end
                        start = i
                        continue
                i = matching(code, i, "{", "}")
                start = i
                continue
        i += 1
    return found


def measure(root):
    total = collections.Counter()
    files = collections.defaultdict(set)
    for folder, _, names in sorted(os.walk(os.path.join(root, "src"))):
        for name in sorted(names):
            if not name.endswith(SOURCE_EXT):
                continue
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            with open(path, encoding="utf-8", errors="replace") as f:
                for cls, lines in sizes(f.read()):
                    total[cls] += lines
                    files[cls].add(rel)
    return total, files


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--list", type=int, metavar="N", help="print the N largest classes and stop")
    args = parser.parse_args(argv)
    root = os.path.abspath(args.root)
    total, files = measure(root)
    if args.list:
        for cls, lines in total.most_common(args.list):
            print(f"{lines:6d}  {cls}  ({', '.join(sorted(files[cls]))})")
        return 0
    allowed = {}
    problems = []
    for number, entry, reason in allow_entries(os.path.join(root, ALLOW_FILE)):
        allowed[entry] = number
        if not reason:
            problems.append(f"{ALLOW_FILE}:{number}: {entry} is allowed without a reason")
        elif total[entry] <= LIMIT:
            problems.append(f"{ALLOW_FILE}:{number}: {entry} is {total[entry]} lines, within the limit of {LIMIT}; "
                            "remove the entry")
    for cls, lines in total.most_common():
        if lines <= LIMIT:
            break
        if cls not in allowed:
            problems.append(f"{cls} is {lines} lines (limit {LIMIT}; {', '.join(sorted(files[cls]))}): "
                            "split it by concern, or say in the allow list why it is one")
    return report("class size", problems)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
