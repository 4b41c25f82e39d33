#!/usr/bin/env python3
"""The check for JSON read past the bounded reader, on small trees: the
library's readers called directly, through an alias and in tools are found;
the bounded reader itself, our own parse functions, comments, texts and tests
are not."""
import unittest

from script_tree import run_on_tree


CLEAN = {
    "src/core/dict.cpp": "bool parse_dict() { return Dict::sax_parse(a, b, &builder); }\n",
    "src/services/app/command_line.cpp": "CommandLine c = CommandLine::parse(args);\nauto m = ServerMessage::parse(t);\n",
    "src/services/app/reader.cpp": (
        "// not Dict::parse(text), which is unbounded\n"
        "/* nor nlohmann::json::parse(text) */\n"
        'const char* help = "Dict::parse(x)";\n'
        'const char* raw = R"x(Dict::parse(")x";\n'
        "Dict d; parse_dict(text, d); Dict e = dict_from_text(text);\n"
        "ConfigFile cfg; cfg.parse(text);\n"
    ),
    "tests/core/test_dict.cpp": "Dict d = Dict::parse(R\"({})\");\n",
    "bench/parse.cpp": "Dict d = Dict::parse(text);\n",
}

FAULTS = [
    ("src/services/app/strategy_hints.cpp", "int a;\nDict d = Dict::parse(file.data, nullptr, false);\n",
     "src/services/app/strategy_hints.cpp:2: Dict::parse"),
    ("tools/content-check/user_path_check.cpp", "auto j = nlohmann::ordered_json::parse(text);\n",
     "tools/content-check/user_path_check.cpp:1: ordered_json::parse"),
    ("src/screens/vfx/vfx_shader.cpp", "using Json = nlohmann::json;\nauto j = Json :: parse(text);\n",
     "src/screens/vfx/vfx_shader.cpp:2: Json::parse"),
    ("src/core/content_canonical.cpp", "bool ok = Dict::accept(text);\n", "src/core/content_canonical.cpp:1: Dict::accept"),
    ("src/model/data/cards.cpp", "Dict d = Dict::from_cbor(bytes);\n", "src/model/data/cards.cpp:1: Dict::from_cbor"),
    ("src/services/online/x.cpp", "Dict::sax_parse(t.begin(), t.end(), &sax);\n", "src/services/online/x.cpp:1: Dict::sax_parse"),
    ("src/services/app/y.cpp", "auto j = nlohmann::basic_json<>::parse(text);\n", "src/services/app/y.cpp:1: basic_json::parse"),
]


def run(tree):
    return run_on_tree("check_json_reads.py", tree)


class CheckJsonReads(unittest.TestCase):
    def test_a_clean_tree_passes(self):
        code, out = run(CLEAN)
        self.assertEqual(code, 0, out)
        self.assertIn("json reads: ok (3 files)", out)

    def test_each_direct_parse_is_named_with_its_place(self):
        for rel, text, expected in FAULTS:
            with self.subTest(rel=rel):
                tree = dict(CLEAN)
                tree[rel] = text
                code, out = run(tree)
                self.assertEqual(code, 1, out)
                self.assertIn(expected + " reads JSON text past the bounded reader", out)
                self.assertIn("json reads: 1 direct parse of JSON text", out)

    def test_every_fault_of_a_tree_is_reported(self):
        tree = dict(CLEAN)
        for rel, text, _ in FAULTS:
            tree[rel] = text
        code, out = run(tree)
        self.assertEqual(code, 1, out)
        self.assertIn("json reads: %d direct parses of JSON text" % len(FAULTS), out)


if __name__ == "__main__":
    unittest.main()
