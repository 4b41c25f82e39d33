#!/usr/bin/env python3
"""The layering check on small trees: an upward include, an include of a
library the including one does not link, and a clean tree."""
import unittest

from script_tree import run_on_tree


CMAKE = """
quorval_library(quorval_core core LINKS nlohmann_json::nlohmann_json)
quorval_library(quorval_data model/data LINKS quorval_core)
# the combat model links the data, the tavern links combat
quorval_library(quorval_combat model/combat LINKS quorval_data)
quorval_library(quorval_tavern model/match/tavern LINKS quorval_combat)
quorval_library(quorval_app services/app LINKS quorval_data Qt6::Core)
quorval_library(quorval_match services/match LINKS quorval_tavern quorval_app Qt6::Core)
quorval_library(quorval_program program LINKS quorval_match)
"""

CLEAN = {
    "src/core/dict.h": "#pragma once\n",
    "src/model/data/card_data.h": '#pragma once\n#include "core/dict.h"\n',
    "src/model/combat/combat_state.h": '#pragma once\n#include "model/data/card_data.h"\n',
    "src/model/combat/combat_state.cpp": '#include "combat_state.h"\n#include <vector>\n',
    # reached through combat: the closure, not only the direct links
    "src/model/match/tavern/shop_row.h": '#pragma once\n#include "model/data/card_data.h"\n#include "model/combat/combat_state.h"\n',
    "src/services/app/clock.h": '#pragma once\n#include "model/data/card_data.h"\n',
    "src/services/match/game_manager.h": '#pragma once\n#include "model/match/tavern/shop_row.h"\n#include "services/app/clock.h"\n',
    "src/program/main.cpp": '#include "services/match/game_manager.h"\n',
    "tools/sim/main.cpp": '#include "model/combat/combat_state.h"\n',
}


def run(tree, extra_allow=None):
    tree = dict(tree, **{"CMakeLists.txt": CMAKE})
    if extra_allow:
        tree["scripts/layering-allow.txt"] = extra_allow
    return run_on_tree("check_layers.py", tree)


class CheckLayers(unittest.TestCase):
    def test_a_clean_tree_passes(self):
        code, out = run(CLEAN)
        self.assertEqual(code, 0, out)
        self.assertIn("layering: ok", out)

    def test_failing_trees_name_the_include(self):
        cases = [
            ("an upward include", "src/model/data/card_data.h",
             '#pragma once\n#include "services/app/clock.h"\n',
             "src/model/data/card_data.h:2: model code includes src/services/app/clock.h (services)"),
            ("an upward include written with angle brackets", "src/core/dict.h",
             "#pragma once\n#include <model/data/card_data.h>\n",
             "src/core/dict.h:2: base code includes src/model/data/card_data.h (model)"),
            ("a library of the same layer that is not linked", "src/model/data/card_data.h",
             '#pragma once\n#include "model/combat/combat_state.h"\n',
             "src/model/combat/combat_state.h belongs to quorval_combat, which quorval_data does not link"),
            ("a same-layer service not linked", "src/services/app/clock.h",
             '#pragma once\n#include "services/match/game_manager.h"\n',
             "src/services/match/game_manager.h belongs to quorval_match, which quorval_app does not link"),
            ("a file in a folder no library builds", "src/model/stray/thing.cpp", '#include "core/dict.h"\n',
             "src/model/stray/thing.cpp: its folder is no library's folder"),
        ]
        for what, rel, text, message in cases:
            with self.subTest(what):
                tree = dict(CLEAN)
                tree[rel] = text
                code, out = run(tree)
                self.assertEqual(code, 1, out)
                self.assertIn(message, out)
                self.assertIn("layering: 1 problem(s)", out)

    def test_an_allowed_include_passes_and_a_stale_entry_fails(self):
        tree = dict(CLEAN)
        tree["src/model/data/card_data.h"] = '#pragma once\n#include "model/combat/combat_state.h"\n'
        entry = "include src/model/data/card_data.h -> src/model/combat/combat_state.h  # being moved\n"
        code, out = run(tree, entry)
        self.assertEqual(code, 0, out)
        code, out = run(CLEAN, entry)
        self.assertEqual(code, 1, out)
        self.assertIn("is allowed but no longer included", out)


if __name__ == "__main__":
    unittest.main()
