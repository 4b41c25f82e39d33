#!/usr/bin/env python3
"""The unheard-signal check on small trees: the ways a signal is heard, the
look-alikes that do not count, and its allow list."""
import unittest

from script_tree import run_on_tree

HEADER = (
    "#pragma once\n"
    "#include <QObject>\n"
    "class Door : public QObject {\n"
    "  Q_OBJECT\n"
    " public:\n"
    "  void open();\n"
    " Q_SIGNALS:\n"
    "  void opened(int how);\n"
    "  void knocked(const QString& who,\n"
    "               int times);\n"
    " public Q_SLOTS:\n"
    "  void close();\n"
    " private:\n"
    "  void creak();\n"
    "};\n")


def run(listener, allow=None):
    tree = {"src/screens/door.h": HEADER, "src/screens/door.cpp": "void Door::open() { Q_EMIT opened(1); }\n",
            "src/program/house.cpp": listener}
    if allow is not None:
        tree["scripts/unheard-signals-allow.txt"] = allow
    return run_on_tree("check_signals.py", tree)


BOTH_HEARD = ("void wire(Door* d, Hall* h) {\n"
              "  QObject::connect(d, &Door::opened, h, &Hall::light);\n"
              "  QObject::connect(d, SIGNAL(knocked(QString, int)), h, SLOT(answer()));\n"
              "}\n")


class CheckSignals(unittest.TestCase):
    def test_signals_connected_by_member_pointer_or_old_style_are_heard(self):
        code, out = run(BOTH_HEARD)
        self.assertEqual(code, 0, out)
        self.assertIn("unheard signals: ok", out)

    def test_an_emit_a_call_a_comment_or_a_string_does_not_count(self):
        cases = [
            ("only emitted", "void f(Door* d) { Q_EMIT d->knocked(\"x\", 1); }\n"),
            ("called through its class", "void f(Door* d) { d->Door::knocked(\"x\", 1); }\n"),
            ("named in a comment", "// connect(d, &Door::knocked, ...)\n/* &Door::knocked */\n"),
            ("named in a string", "const char* why = \"&Door::knocked\";\n"),
        ]
        for what, text in cases:
            with self.subTest(what):
                code, out = run("void g(Door* d) { QObject::connect(d, &Door::opened, d, &Door::close); }\n" + text)
                self.assertEqual(code, 1, out)
                self.assertIn("src/screens/door.h: Door::knocked is emitted but nothing under src/ connects to it", out)
                self.assertNotIn("Door::opened is", out)
                # Slots and plain methods are not signals.
                self.assertNotIn("Door::close", out)
                self.assertNotIn("Door::creak", out)

    def test_a_listed_signal_passes_with_its_reason_and_is_named(self):
        code, out = run("void g(Door* d) { QObject::connect(d, &Door::opened, d, &Door::close); }\n",
                        "# doors\nDoor::knocked  # wired with the hall\n")
        self.assertEqual(code, 0, out)
        self.assertIn("note: Door::knocked is still unheard (wired with the hall)", out)

    def test_the_allow_list_only_shrinks_and_every_entry_gives_its_reason(self):
        cases = [
            ("an entry whose signal is heard now", BOTH_HEARD, "Door::knocked  # wired with the hall\n",
             "scripts/unheard-signals-allow.txt:1: Door::knocked is allowed but is heard or gone; remove the entry"),
            ("an entry whose signal is gone", BOTH_HEARD, "Door::rang  # wired with the bell\n",
             "scripts/unheard-signals-allow.txt:1: Door::rang is allowed but is heard or gone; remove the entry"),
            ("an entry without a reason", "void g(Door* d) { QObject::connect(d, &Door::opened, d, &Door::close); }\n",
             "\nDoor::knocked\n",
             "scripts/unheard-signals-allow.txt:2: Door::knocked is allowed without a reason; add one after '#'"),
        ]
        for what, listener, allow, problem in cases:
            with self.subTest(what):
                code, out = run(listener, allow)
                self.assertEqual(code, 1, out)
                self.assertIn(problem, out)


if __name__ == "__main__":
    unittest.main()
