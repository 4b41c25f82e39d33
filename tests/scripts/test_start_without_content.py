#!/usr/bin/env python3
"""The program started where it finds no content: it names the folders it
looked in and how to point it at the content, exits non-zero and writes
nothing, neither into the folders it was given nor into the working folder
or the user-data folder.  usage: test_start_without_content.py QUORVAL"""
import os
import subprocess
import sys
import tempfile
import unittest

PROGRAM = None


def snapshot(root):
    """Every path under root with its size, so any written file shows."""
    found = []
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(folder, name)
            found.append((os.path.relpath(path, root), os.path.getsize(path) if os.path.isfile(path) else -1))
    return sorted(found)


class StartWithoutContent(unittest.TestCase):
    def run_program(self, args, extra_env, work):
        env = {k: v for k, v in os.environ.items() if k not in ("QUORVAL_CONTENT", "DISPLAY", "WAYLAND_DISPLAY")}
        env.update(extra_env)
        return subprocess.run([PROGRAM] + args, cwd=work, env=env, capture_output=True, text=True, timeout=30)

    def test_an_empty_content_folder_is_named_and_nothing_is_written(self):
        cases = [
            ("--content on the command line", lambda empty: (["--content=" + empty], {})),
            ("QUORVAL_CONTENT", lambda empty: ([], {"QUORVAL_CONTENT": empty})),
            # No display: the message box is skipped, the message still goes to stderr.
            ("a window system with no display", lambda empty: (["--content=" + empty], {"QT_QPA_PLATFORM": "xcb"})),
        ]
        for what, setup in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as root:
                empty, work, home = (os.path.join(root, n) for n in ("empty", "work", "home"))
                for d in (empty, work, home):
                    os.mkdir(d)
                # A folder that only looks like content (no card table) counts as none.
                os.mkdir(os.path.join(empty, "data"))
                args, env = setup(empty)
                env = dict({"QT_QPA_PLATFORM": "offscreen", "XDG_DATA_HOME": home, "HOME": home}, **env)
                before = snapshot(root)
                r = self.run_program(args, env, work)
                self.assertNotEqual(r.returncode, 0, r.stderr)
                self.assertIn("quorval: No game content was found. Looked in:\n  " + empty + "\n", r.stderr)
                self.assertIn("--content=DIR", r.stderr)
                self.assertIn("QUORVAL_CONTENT=DIR", r.stderr)
                self.assertEqual(r.stdout, "")
                self.assertEqual(snapshot(root), before)

    def test_help_needs_no_content(self):
        with tempfile.TemporaryDirectory() as root:
            r = self.run_program(["--help", "--content=" + root], {"QT_QPA_PLATFORM": "offscreen"}, root)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertIn("--content=DIR", r.stdout)
            self.assertEqual(os.listdir(root), [])


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main()
