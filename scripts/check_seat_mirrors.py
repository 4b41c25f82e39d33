#!/usr/bin/env python3
"""Fails when a class under src/services or src/screens declares a field that
holds a seat's gold, tavern tier, hit points, round or phase, or a rule value
the match model owns (a cost, a price, an income): the client shows the seat's
view and asks the model, it keeps no copy of either.

A field is a data member of a class or struct (static constants are not
fields) whose type is a plain value (a whole or real number, a MatchPhase, or
an optional or list of them) and whose name has one of the watched words in
it, split at underscores and case changes ("_online_gold", "maxTier"): gold,
hp, round, phase, income, reroll, price, or a tavern's, top or max tier, an
upgrade or reroll cost. A name that also names a measure ("_gold_px") holds
the measure. Widgets, views and handles are other types and pass.

A field that must stay for now is listed in scripts/seat-mirrors-allow.txt
as "path  Class::field  # reason"; an entry without a reason fails, and so
does an entry that no longer matches a field, so the list only shrinks.

  scripts/check_seat_mirrors.py [--root DIR]
"""
import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cpp_source import allow_entries, report, strip_code  # noqa: E402

DIRS = ("src/services", "src/screens")
ALLOW_FILE = os.path.join("scripts", "seat-mirrors-allow.txt")
SOURCE_EXT = (".h", ".hpp", ".cpp", ".cc")

WATCHED = {"gold", "hp", "round", "phase", "income", "reroll", "price"}
# A tier is the tavern's (a card's tier is the card's); a cost the upgrade's or the reroll's.
WATCHED_PAIRS = {("tavern", "tier"), ("max", "tier"), ("top", "tier"), ("upgrade", "cost"), ("reroll", "cost")}
# A name with a measure in it holds the measure (a width, a time), not the value.
MEASURES = {"px", "msec", "ms", "sec", "width", "height", "size", "alpha", "anim"}
VALUE = r"(?:unsigned\s+|signed\s+)?(?:int|long|short|int64_t|int32_t|uint64_t|uint32_t|qint64|qint32|size_t|double|float|MatchPhase)"
VALUE_TYPE = re.compile(
    r"^(?:mutable\s+|static\s+|inline\s+|std::atomic<)*"
    r"(?:" + VALUE + r"|std::optional<\s*" + VALUE + r"\s*>|std::vector<\s*" + VALUE + r"\s*>"
    r"|std::array<\s*" + VALUE + r"\s*,[^>]*>|std::map<[^;]*,\s*" + VALUE + r"\s*>)>?$")
MEMBER = re.compile(r"^(?P<type>[\w:<>,\s]+?)\s+(?P<name>[A-Za-z_]\w*)\s*(?:\[[^\]]*\])?\s*(?:=[^;]*|\{[^;{}]*\})?$")
CLASS_HEAD = re.compile(r"\b(?:class|struct)\s+(?:\[\[[^\]]*\]\]\s*)?(?P<name>[A-Za-z_]\w*)(?:\s+final)?\s*(?::[^(){};]*)?$")
ACCESS = re.compile(r"^(?:(?:public|private|protected)\s*:|Q_OBJECT|Q_SIGNALS\s*:|Q_SLOTS\s*:)\s*")


def words_of(name):
    spaced = re.sub(r"([a-z0-9])([A-Z])", r"\1_\2", name)
    # A plural names the same value ("costs", "rounds").
    return [w.lower()[:-1] if len(w) > 3 and w.lower().endswith("s") else w.lower() for w in spaced.split("_") if w]


def watched(name):
    words = words_of(name)
    if MEASURES.intersection(words):
        return False
    if WATCHED.intersection(words):
        return True
    return any(a in words and b in words for a, b in WATCHED_PAIRS)


def fields(rel, text):
    """(class, field, line) of every watched value field declared in text."""
    code = strip_code(text)
    found = []
    stack = []  # the class name for a class body, None for any other block
    start = 0
    line = 1
    i = 0
    n = len(code)
    while i < n:
        c = code[i]
        if c == "\n":
            line += 1
        if c in "{};":
            stmt = code[start:i]
            lead = stmt.strip()
            while True:
                m = ACCESS.match(lead)
                if not m:
                    break
                lead = lead[m.end():].strip()
            lead = " ".join(l for l in lead.split("\n") if not l.strip().startswith("#"))
            lead = " ".join(lead.split())
            if c == "{":
                m = CLASS_HEAD.search(lead)
                is_class = bool(m) and "(" not in lead and not re.search(r"\benum\b", lead) and "=" not in lead
                stack.append(m.group("name") if is_class else None)
            elif c == "}":
                if stack:
                    stack.pop()
            elif stack and stack[-1] and lead:
                m = MEMBER.match(lead)
                if m and "(" not in lead and not re.search(r"\b(?:constexpr|const|using|typedef|friend|return)\b", lead) \
                        and not re.match(r"^static\b", lead):
                    kind = m.group("type").strip()
                    if VALUE_TYPE.match(kind) and watched(m.group("name")):
                        found.append((stack[-1], m.group("name"), line))
            start = i + 1
        i += 1
    return found


def read_allow(root):
    """{(path, Class::field): (line, reason)} of the allow list."""
    allowed = {}
    for number, entry, reason in allow_entries(os.path.join(root, ALLOW_FILE)):
        words = entry.split()
        allowed[(words[0], words[1] if len(words) > 1 else "")] = (number, reason)
    return allowed


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    args = parser.parse_args(argv)
    root = os.path.abspath(args.root)
    allowed = read_allow(root)
    problems = []
    seen = set()
    for top in DIRS:
        for folder, _, files in sorted(os.walk(os.path.join(root, top))):
            for name in sorted(files):
                if not name.endswith(SOURCE_EXT):
                    continue
                path = os.path.join(folder, name)
                rel = os.path.relpath(path, root).replace(os.sep, "/")
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for cls, field, number in fields(rel, text):
                    key = (rel, f"{cls}::{field}")
                    seen.add(key)
                    if key not in allowed:
                        problems.append(f"{rel}:{number}: {cls}::{field} holds a seat's value or a rule value the "
                                        "model owns; read the seat's view or ask the model instead")
    for key, (number, reason) in sorted(allowed.items(), key=lambda kv: kv[1][0]):
        if not key[1]:
            problems.append(f"{ALLOW_FILE}:{number}: an entry is \"path  Class::field  # reason\"")
        elif not reason:
            problems.append(f"{ALLOW_FILE}:{number}: {key[0]} {key[1]} is allowed without a reason")
        elif key not in seen:
            problems.append(f"{ALLOW_FILE}:{number}: {key[0]} {key[1]} is allowed but no longer declared; "
                            "remove the entry")
    return report("seat mirrors", problems)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
