#!/usr/bin/env python3
"""The seat-mirror check on small trees: the fields it must find, the
look-alikes it must leave alone, and its allow list (reasons, only shrinking)."""
import unittest

from script_tree import run_on_tree

MIRRORS = (
    "#pragma once\n"
    "class Board {\n"
    " public:\n"
    "  int current_tier() const { return _tavern_tier; }\n"
    "  static constexpr int MAX_TIER = 6;\n"
    " private:\n"
    "  int _gold = 0;\n"
    "  std::optional<MatchPhase> lastPhase;\n"
    "  int _tavern_tier = 1;\n"
    "  std::vector<int> upgrade_costs;\n"
    "};\n")

CLEAN = (
    "#pragma once\n"
    "// int _gold = 0; in a comment\n"
    "struct Hud {\n"
    "  QPointer<QLabel> _gold;\n"
    "  int _gold_px = 12;\n"
    "  int tier = 1;\n"
    "  SeatView _view;\n"
    "  static constexpr int REROLL_COST = 1;\n"
    "  void show(int gold) {\n"
    "    int round = gold;\n"
    "    (void)round;\n"
    "  }\n"
    "};\n"
    "enum class Kind { GOLD, ROUND };\n")


def run(tree, allow=None):
    tree = dict(tree)
    if allow is not None:
        tree["scripts/seat-mirrors-allow.txt"] = allow
    return run_on_tree("check_seat_mirrors.py", tree)


class CheckSeatMirrors(unittest.TestCase):
    def test_look_alikes_pass(self):
        code, out = run({"src/screens/table/hud.h": CLEAN, "src/model/match/seat.h": MIRRORS})
        self.assertEqual(code, 0, out)

    def test_each_mirror_is_named(self):
        code, out = run({"src/services/match/board.h": MIRRORS})
        self.assertEqual(code, 1, out)
        for field in ("Board::_gold", "Board::lastPhase", "Board::_tavern_tier", "Board::upgrade_costs"):
            self.assertIn(field, out)
        self.assertNotIn("MAX_TIER", out)
        self.assertIn("src/services/match/board.h:7:", out)

    def test_the_allow_list_needs_reasons_and_only_shrinks(self):
        tree = {"src/screens/board.h": "struct Board {\n  int _gold = 0;\n};\n"}
        code, out = run(tree, "src/screens/board.h  Board::_gold  # shown as the widget's number\n")
        self.assertEqual(code, 0, out)
        code, out = run(tree, "src/screens/board.h  Board::_gold\n")
        self.assertEqual(code, 1, out)
        self.assertIn("without a reason", out)
        code, out = run(tree, "src/screens/board.h  Board::_gold  # why\nsrc/screens/board.h  Board::_round  # gone\n")
        self.assertEqual(code, 1, out)
        self.assertIn("Board::_round is allowed but no longer declared", out)


if __name__ == "__main__":
    unittest.main()
