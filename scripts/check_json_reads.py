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

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cpp_source import strip_code  # noqa: E402

FOLDERS = ("src", "tools")
SOURCE_EXT = (".h", ".hpp", ".cpp", ".cc")
BOUNDED_READER = "src/core/dict.cpp"
LIBRARY_TYPES = ["Dict", "json", "ordered_json", "basic_json"]
READERS = ["parse", "sax_parse", "accept", "from_cbor", "from_msgpack", "from_ubjson", "from_bjdata", "from_bson"]
ALIAS = re.compile(r"\busing\s+(\w+)\s*=\s*(?:::)?nlohmann\s*::")
TYPEDEF = re.compile(r"\btypedef\s+(?:::)?nlohmann\s*::[\w:<>, ]+?\s(\w+)\s*;")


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
