#!/usr/bin/env python3
"""The class-size check on small trees: a class counted with every member
defined outside it, wherever it lives; free functions, initializers and other
classes left out; and its allow list (reasons, only shrinking)."""
import unittest

from script_tree import run_on_tree

HEADER = (
    "#pragma once\n"
    "namespace game {\n"
    "class Engine final : public Base {\n"   # 3
    " public:\n"
    "  Engine(int a, Sink s);\n"
    "  int operator()(int x) const;\n"
    "  struct Step { int n = 0; };\n"
    "};\n"                                   # 8: 6 lines
    "}  // namespace game\n")

# 4 + 3 + 5 = 12 lines of Engine, 3 of Step's member, none of the free function.
SOURCE = (
    "#include \"engine.h\"\n"
    "namespace game {\n"
    "Engine::Engine(int a, Sink s)\n"
    "    : _a{a}, _sink(std::make_unique<Sink>(std::move(s))), _list{1, 2} {\n"
    "  if (a) { _a = 2; }\n"
    "}\n"
    "int Engine::operator()(int x) const {\n"
    "  return x + _a;\n"
    "}\n"
    "static int helper(std::string_view v) {\n"
    "  auto f = [](int k) { return k; };\n"
    "  return f(int(v.size()));\n"
    "}\n"
    "void Engine::run() {\n"
    "  // void Other::fake() { in a comment\n"
    "  const char* t = \"Other::x() {\";\n"
    "  helper(t);\n"
    "}\n"
    "int Engine::Step::twice() const {\n"
    "  return n * 2;\n"
    "}\n"
    "}  // namespace game\n")


def big_class(name, lines):
    body = "".join(f"  int f{i}();\n" for i in range(lines - 2))
    return f"class {name} {{\n{body}}};\n"


def run(tree, allow=None, *args):
    tree = dict(tree)
    if allow is not None:
        tree["scripts/class-size-allow.txt"] = allow
    return run_on_tree("check_class_size.py", tree, *args)


class CheckClassSize(unittest.TestCase):
    def test_a_class_counts_its_definition_and_its_members_everywhere(self):
        code, out = run({"src/model/engine.h": HEADER, "src/model/engine.cpp": SOURCE}, None, "--list", "5")
        self.assertEqual(code, 0, out)
        sizes = {line.split()[1]: int(line.split()[0]) for line in out.splitlines()}
        self.assertEqual(sizes.get("Engine"), 6 + 4 + 3 + 5, out)
        # Step is defined inside Engine, so its definition is Engine's lines; its member is its own.
        self.assertEqual(sizes.get("Step"), 3, out)
        for other in ("Other", "std", "helper", "game"):
            self.assertNotIn(other, sizes, out)

    def test_a_class_spread_over_files_is_one_class(self):
        half = "".join(f"void Big::f{i}() {{\n  work();\n}}\n" for i in range(160))
        tree = {"src/a/big.h": big_class("Big", 400), "src/a/big_one.cpp": half,
                "src/a/big_two.cpp": half.replace("::f", "::g"), "src/a/small.h": big_class("Small", 899)}
        code, out = run(tree)
        self.assertEqual(code, 1, out)
        self.assertIn("Big is 1360 lines", out)
        self.assertIn("src/a/big_one.cpp", out)
        self.assertNotIn("Small", out)
        code, out = run({"src/a/big.h": big_class("Big", 400), "src/a/big_one.cpp": half})
        self.assertEqual(code, 0, out)

    def test_the_allow_list_needs_reasons_and_only_shrinks(self):
        tree = {"src/a/big.h": big_class("Big", 950), "src/a/small.h": big_class("Small", 20)}
        code, out = run(tree, "Big  # one table of the fight's rules, read top to bottom\n")
        self.assertEqual(code, 0, out)
        code, out = run(tree, "Big\n")
        self.assertEqual(code, 1, out)
        self.assertIn("Big is allowed without a reason", out)
        code, out = run(tree, "Big  # why\nSmall  # it was big once\n")
        self.assertEqual(code, 1, out)
        self.assertIn("Small is 20 lines, within the limit of 900; remove the entry", out)


if __name__ == "__main__":
    unittest.main()
