#!/usr/bin/env python3
"""Fails when code parses JSON text other than through the bounded reader.

Outside text (files, answers of servers, packs) is read with parse_dict or
dict_from_text of src/core/dict.h: they refuse text nested deeper than 64
levels before anything recursive sees it, and objects of too many keys. Any
other entry into the JSON library (Dict::parse, nlohmann::json::parse, its
SAX, binary and accept readers, also through an alias of the library's types)
bypasses both. Only the bounded reader itself, src/core/dict.cpp, may call
them. Comments and string literals are not code and are not searched.

  scripts/check_json_reads.py [--root DIR]

Checks every C++ file under src/ and tools/ (tests and benchmarks parse their
own text and are not checked).
"""
import argparse
import os
import re
import sys

FOLDERS = ("src", "tools")
SOURCE_EXT = (".h", ".hpp", ".cpp", ".cc")
BOUNDED_READER = "src/core/dict.cpp"
LIBRARY_TYPES = ["Dict", "json", "ordered_json", "basic_json"]
READERS = ["parse", "sax_parse", "accept", "from_cbor", "from_msgpack", "from_ubjson", "from_bjdata", "from_bson"]
ALIAS = re.compile(r"\busing\s+(\w+)\s*=\s*(?:::)?nlohmann\s*::")
TYPEDEF = re.compile(r"\btypedef\s+(?:::)?nlohmann\s*::[\w:<>, ]+?\s(\w+)\s*;")


def strip_code(text):
    """The text with comments and string and character literals blanked out
    (line breaks kept, so line numbers stay)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("".join(ch if ch == "\n" else " " for ch in text[i:j]))
            i = j
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            open_paren = text.find("(", i + 2)
            delim = text[i + 2:open_paren] if open_paren >= 0 else ""
            end = text.find(")" + delim + '"', open_paren + 1) if open_paren >= 0 else -1
            j = n if end < 0 else end + len(delim) + 2
            out.append("".join(ch if ch == "\n" else " " for ch in text[i:j]))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(" " * (j - i))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def direct_reads(code):
    """(line, call) of every direct parse in the stripped code."""
    types = set(LIBRARY_TYPES)
    types.update(m.group(1) for m in ALIAS.finditer(code))
    types.update(m.group(1) for m in TYPEDEF.finditer(code))
    call = re.compile(r"\b(" + "|".join(sorted(types)) + r")\s*(?:<[^<>;]*>)?\s*::\s*(" + "|".join(READERS) +
                      r")\s*\(")
    found = []
    for m in call.finditer(code):
        # A qualified name of our own (CommandLine::parse) is not the library:
        # the type must not itself be the tail of another scope than nlohmann.
        before = code[:m.start()].rstrip()
        if before.endswith("::") and not re.search(r"\bnlohmann\s*::$", before):
            continue
        line = code.count("\n", 0, m.start()) + 1
        found.append((line, m.group(1) + "::" + m.group(2)))
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    faults, files = [], 0
    for folder in FOLDERS:
        for base, _, names in os.walk(os.path.join(root, folder)):
            for name in sorted(names):
                if not name.endswith(SOURCE_EXT):
                    continue
                path = os.path.join(base, name)
                rel = os.path.relpath(path, root).replace(os.sep, "/")
                files += 1
                if rel == BOUNDED_READER:
                    continue
                with open(path, encoding="utf-8", errors="replace") as f:
                    code = strip_code(f.read())
                for line, what in direct_reads(code):
                    faults.append("%s:%d: %s reads JSON text past the bounded reader; use parse_dict or "
                                  "dict_from_text (core/dict.h)" % (rel, line, what))
    for fault in sorted(faults):
        print(fault)
    if faults:
        print("json reads: %d direct parse%s of JSON text" % (len(faults), "" if len(faults) == 1 else "s"))
        return 1
    print("json reads: ok (%d files)" % files)
    return 0


if __name__ == "__main__":
    sys.exit(main())
