#!/usr/bin/env python3
"""Fails when a Qt signal declared under src/ is heard by nothing under src/.

A signal that only tests listen to is something the real program never reacts
to (a button that emits and nothing happens). A signal counts as heard when
code under src/ names it as a member pointer (&Class::name, not called) or in
an old-style SIGNAL(name(...)); comments and string literals do not count.

A signal that is unheard for now is listed, with its reason, in
scripts/unheard-signals-allow.txt ("Class::signal  # reason"). An entry
without a reason fails the check, and so does one whose signal is heard or
gone, so the list only shrinks.

  scripts/check_signals.py [--root DIR]
"""
import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cpp_source import allow_entries, report, strip_code  # noqa: E402

SOURCE_DIR = "src"
ALLOW_FILE = os.path.join("scripts", "unheard-signals-allow.txt")
SOURCE_EXT = (".h", ".hpp", ".cpp")

CLASS = re.compile(r"^\s*(?:class|struct)\s+(?:\w+\s+)?(\w+)\b[^;{]*\{", re.M)
SECTION = re.compile(r"^\s*(signals|Q_SIGNALS|public|protected|private)(\s+(slots|Q_SLOTS))?\s*:", re.M)
METHOD = re.compile(r"^\s*(?:[\w:<>,\s\*&]+?)\s+(\w+)\s*\([^;]*\)\s*;", re.M)


def class_body(text, start):
    depth, i = 1, start
    while i < len(text) and depth:
        depth += {"{": 1, "}": -1}.get(text[i], 0)
        i += 1
    return text[start:i]


def declared_signals(rel, text):
    """(Class, signal) pairs declared in one header's Q_OBJECT classes."""
    found = []
    if "Q_OBJECT" not in text:
        return found
    for cm in CLASS.finditer(text):
        body = class_body(text, cm.end())
        marks = list(SECTION.finditer(body))
        for k, m in enumerate(marks):
            if m.group(1) not in ("signals", "Q_SIGNALS"):
                continue
            end = marks[k + 1].start() if k + 1 < len(marks) else len(body)
            for mm in METHOD.finditer(body[m.end():end]):
                found.append((cm.group(1), mm.group(1), rel))
    return found


def read_sources(root):
    texts = {}
    for folder, _, files in sorted(os.walk(os.path.join(root, SOURCE_DIR))):
        for name in sorted(files):
            if name.endswith(SOURCE_EXT):
                path = os.path.join(folder, name)
                rel = os.path.relpath(path, root).replace(os.sep, "/")
                with open(path, encoding="utf-8", errors="replace") as f:
                    texts[rel] = strip_code(f.read())
    return texts


def unheard(root):
    """{"Class::signal": header} for every signal nothing under src/ names."""
    texts = read_sources(root)
    signals = []
    for rel, text in texts.items():
        if rel.endswith((".h", ".hpp")):
            signals.extend(declared_signals(rel, text))
    every = "\n".join(texts.values())
    result = {}
    for cls, name, header in signals:
        member = re.compile(r"::\s*" + re.escape(name) + r"\b(?!\s*\()")
        old_style = re.compile(r"SIGNAL\(\s*" + re.escape(name) + r"\s*\(")
        if member.search(every) or old_style.search(every):
            continue
        result[f"{cls}::{name}"] = header
    return result


def read_allow(root):
    """{"Class::signal": (line number, reason)} of the allow list."""
    return {entry: (number, reason) for number, entry, reason in allow_entries(os.path.join(root, ALLOW_FILE))}


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    args = parser.parse_args(argv)
    root = os.path.abspath(args.root)
    found = unheard(root)
    allowed = read_allow(root)
    problems = []
    for signal, header in sorted(found.items()):
        if signal not in allowed:
            problems.append(f"{header}: {signal} is emitted but nothing under src/ connects to it")
    for signal, (number, reason) in sorted(allowed.items(), key=lambda e: e[1][0]):
        if signal not in found:
            problems.append(f"{ALLOW_FILE}:{number}: {signal} is allowed but is heard or gone; remove the entry")
        elif not reason:
            problems.append(f"{ALLOW_FILE}:{number}: {signal} is allowed without a reason; add one after '#'")
    for signal, (number, reason) in sorted(allowed.items(), key=lambda e: e[1][0]):
        if signal in found and reason:
            print(f"note: {signal} is still unheard ({reason})")
    return report("unheard signals", problems)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
