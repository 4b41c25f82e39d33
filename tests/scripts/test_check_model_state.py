#!/usr/bin/env python3
"""The model-state check on small trees: each kind of process-wide state it
must find, the look-alikes it must leave alone, and its allow-list."""
import unittest

from script_tree import run_on_tree


CLEAN = {
    "src/model/combat/combat_rules.h": (
        "#pragma once\n"
        "#include <string>\n"
        "class CombatRules {\n"
        " public:\n"
        "  static constexpr double MIN_TURN_SEC = 1.0;\n"
        "  static inline const std::string NAME = \"rules\";\n"
        "  static const std::vector<int> TABLE;\n"
        "  static int strike_weight(const Units& units);\n"
        "  static double turn_time_limit_for(const CombatState& state, int side);\n"
        "  int counter = 0;\n"
        "};\n"),
    "src/model/combat/combat_rules.cpp": (
        '#include "model/combat/combat_rules.h"\n'
        "namespace {\n"
        "const char* const KEY = \"strike_turn_sec\";\n"
        "constexpr int LIMIT = 3;\n"
        "// std::atomic<int> in a comment, Paths:: in a comment, static int x;\n"
        "int helper(int a);\n"
        "}  // namespace\n"
        "const std::vector<int> CombatRules::TABLE = {1, 2};\n"
        "int CombatRules::strike_weight(const Units& units) {\n"
        "  static const std::string label = \"Paths::content()\";\n"
        "  int weight = 0;\n"
        "  return weight;\n"
        "}\n"),
    # Code outside the model may read the process's folders.
    "src/services/app/services.cpp": '#include "core/paths.h"\nstd::string root() { return Paths::content(); }\nint g_count = 0;\n',
}


def run(tree, allow=None):
    tree = dict(tree)
    if allow is not None:
        tree["scripts/model-state-allow.txt"] = allow
    return run_on_tree("check_model_state.py", tree)


class CheckModelState(unittest.TestCase):
    def test_a_clean_tree_passes(self):
        code, out = run(CLEAN)
        self.assertEqual(code, 0, out)
        self.assertIn("model state: ok", out)

    def test_each_kind_of_process_state_is_named(self):
        cases = [
            ("a Paths read", "src/model/data/names.cpp",
             "std::string path() { return Paths::content_path(\"data/names.json\"); }\n",
             "src/model/data/names.cpp:1: model code names Paths::"),
            ("a Paths default argument in a header", "src/model/data/cards.h",
             "#pragma once\nvoid load(const std::string& p = Paths::content_path(\"x\"));\n",
             "src/model/data/cards.h:2: model code names Paths::"),
            ("the folders' header", "src/model/data/cards.cpp", '#include "core/paths.h"\n',
             "src/model/data/cards.cpp:1: model code includes core/paths.h"),
            ("an atomic", "src/model/combat/timers.cpp", "std::atomic<double> g_strike{10.0};\n",
             "src/model/combat/timers.cpp:1: model code declares shared mutable state"),
            ("an atomic's header", "src/model/combat/timers.cpp", "#include <atomic>\n",
             "src/model/combat/timers.cpp:1: model code declares shared mutable state"),
            ("a thread_local", "src/model/combat/timers.cpp", "void f() {\n  thread_local int n = 0;\n}\n",
             "src/model/combat/timers.cpp:2: model code declares shared mutable state"),
            ("a function's static cache", "src/model/bots/tuning.cpp",
             "Tuning& tuning() {\n  static Tuning t;\n  return t;\n}\n",
             "src/model/bots/tuning.cpp:2: model code declares a mutable static: static Tuning t;"),
            ("a class's non-const static member", "src/model/bots/tuning.h",
             "#pragma once\nclass T {\n  static inline std::vector<int> table{1};\n};\n",
             "src/model/bots/tuning.h:3: model code declares a mutable static"),
            ("a global in an anonymous namespace", "src/model/combat/timers.cpp",
             "namespace {\nstd::mutex g_timer_load_mutex;\n}\n",
             "src/model/combat/timers.cpp:2: model code declares a mutable global: std::mutex g_timer_load_mutex;"),
            ("a global pointer to const data", "src/model/combat/timers.cpp",
             "const char* g_name = \"x\";\n",
             "src/model/combat/timers.cpp:1: model code declares a mutable global"),
            ("a static global with an initialiser", "src/model/combat/timers.cpp",
             "static double g_bonus = 5.0;\n",
             "src/model/combat/timers.cpp:1: model code declares a mutable static"),
        ]
        for what, rel, text, message in cases:
            with self.subTest(what):
                tree = dict(CLEAN)
                tree[rel] = text
                code, out = run(tree)
                self.assertEqual(code, 1, out)
                self.assertIn(message, out)
                self.assertIn("model state: 1 problem(s)", out)

    def test_an_allowed_file_passes_and_a_stale_entry_fails(self):
        tree = dict(CLEAN)
        tree["src/model/data/names.cpp"] = "Names& names() {\n  static Names n;\n  return n;\n}\n"
        entry = "src/model/data/names.cpp  # being moved into a record\n"
        code, out = run(tree, entry)
        self.assertEqual(code, 0, out)
        code, out = run(CLEAN, entry)
        self.assertEqual(code, 1, out)
        self.assertIn("src/model/data/names.cpp is allowed but has no finding any more", out)


class CheckMatchHeaders(unittest.TestCase):
    """The match model's headers name the dictionary by its forward header only."""

    HEADERS = {
        "src/core/dict.h": "#pragma once\n#include <nlohmann/json.hpp>\n",
        "src/core/dict_fwd.h": "#pragma once\n#include <nlohmann/json_fwd.hpp>\n",
        "src/model/data/card_data.h": '#pragma once\n#include "core/dict.h"\n',
        "src/model/data/card_ptr.h": "#pragma once\n#include <memory>\n",
        "src/model/match/seat.h": '#pragma once\n#include "core/dict_fwd.h"\n#include "model/data/card_ptr.h"\n',
        # Dictionaries in .cpp files are fine.
        "src/model/match/seat.cpp": '#include "model/match/seat.h"\n#include "core/dict.h"\n',
    }

    def test_headers_on_the_forward_header_pass(self):
        code, out = run({**CLEAN, **self.HEADERS})
        self.assertEqual(code, 0, out)

    def test_the_full_library_is_found_directly_and_through_other_headers(self):
        cases = [
            ("core/dict.h", "src/model/match/rows.h", '#pragma once\n#include "core/dict.h"\n',
             "src/model/match/rows.h -> src/core/dict.h"),
            ("the library itself", "src/model/match/rules/timers.h", "#pragma once\n#include <nlohmann/json.hpp>\n",
             "src/model/match/rules/timers.h -> nlohmann/json.hpp"),
            ("through a data header", "src/model/match/tavern/row.h",
             '#pragma once\n#include "model/data/card_data.h"\n',
             "src/model/match/tavern/row.h -> src/model/data/card_data.h -> src/core/dict.h"),
            ("through a sibling, quoted from its folder", "src/model/match/view.h",
             '#pragma once\n#include "rows.h"\n',
             "src/model/match/view.h -> src/model/match/rows.h -> src/core/dict.h"),
            ("a line comment that names the header is no include",
             "src/model/match/old.h", '#pragma once\n// #include "core/dict.h"\n', None),
        ]
        for what, rel, text, chain in cases:
            with self.subTest(what):
                tree = {**CLEAN, **self.HEADERS, rel: text}
                if rel == "src/model/match/view.h":
                    tree["src/model/match/rows.h"] = '#pragma once\n#include "core/dict.h"\n'
                code, out = run(tree)
                if chain is None:
                    self.assertEqual(code, 0, out)
                    continue
                self.assertEqual(code, 1, out)
                self.assertIn(f"{rel}: a match model header includes the full JSON library: {chain}", out)

    def test_a_listed_header_is_named_and_a_stale_entry_fails(self):
        entry = "src/model/match/rows.h  # its rows are dictionaries for now\n"
        tree = {**CLEAN, **self.HEADERS, "src/model/match/rows.h": '#pragma once\n#include "core/dict.h"\n',
                "scripts/model-headers-allow.txt": entry}
        code, out = run(tree)
        self.assertEqual(code, 0, out)
        self.assertIn("note: src/model/match/rows.h still includes the full JSON library", out)
        tree["src/model/match/rows.h"] = '#pragma once\n#include "core/dict_fwd.h"\n'
        code, out = run(tree)
        self.assertEqual(code, 1, out)
        self.assertIn("src/model/match/rows.h is allowed but no longer includes the full JSON library", out)


if __name__ == "__main__":
    unittest.main()
