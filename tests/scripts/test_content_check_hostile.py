#!/usr/bin/env python3
"""The content checker on a content root whose data files are nested past the
bounded reader's limit: it reports and ends, it does not crash. Once a deep
strategies.json took it down as the list was copied, and a deep rules.json in
the digest of the content version.

  test_content_check_hostile.py CHECKER CONTENT_ROOT
"""
import os
import subprocess
import sys
import tempfile
import unittest

CHECKER, CONTENT = sys.argv[1], sys.argv[2]
DEEP = "[" * 200000 + "]" * 200000


def root_with(replaced):
    """A content root of links to the packaged files, with the files named in
    replaced written in their place."""
    root = tempfile.mkdtemp(prefix="quorval_hostile_content_")
    for name in os.listdir(CONTENT):
        if name != "data":
            os.symlink(os.path.join(CONTENT, name), os.path.join(root, name))
    for base, dirs, files in os.walk(os.path.join(CONTENT, "data")):
        rel = os.path.relpath(base, CONTENT)
        os.makedirs(os.path.join(root, rel), exist_ok=True)
        for f in files:
            if os.path.join(rel, f) not in replaced:
                os.symlink(os.path.join(base, f), os.path.join(root, rel, f))
    for rel, text in replaced.items():
        with open(os.path.join(root, rel), "w") as out:
            out.write(text)
    return root


class HostileContent(unittest.TestCase):
    def test_deep_data_files_are_reported_not_crashed_on(self):
        cases = {
            "strategies": {os.path.join("data", "strategies.json"): '{"strategies": ' + DEEP + "}"},
            "rules": {os.path.join("data", "rules.json"): '{"balance_version": ' + DEEP + "}"},
        }
        for name, replaced in cases.items():
            with self.subTest(name=name):
                root = root_with(replaced)
                result = subprocess.run([CHECKER, root], capture_output=True, text=True, timeout=120)
                # A signal gives a negative code; 0 or 1 is a verdict.
                self.assertIn(result.returncode, (0, 1), result.stdout[-2000:] + result.stderr[-2000:])
                subprocess.run(["rm", "-rf", root])

    def test_a_data_file_that_does_not_read_fails_the_check_by_name(self):
        deep = "[" * 100000 + "]" * 100000
        for name in ("strategies.json", "play_modes.json", "strategy_tiers.json"):
            for what, text in (("deep", deep), ("cut short", '{"a": [1, 2')):
                with self.subTest(name=name, what=what):
                    root = root_with({os.path.join("data", name): text})
                    result = subprocess.run([CHECKER, root], capture_output=True, text=True, timeout=120)
                    subprocess.run(["rm", "-rf", root])
                    out = result.stdout + result.stderr
                    self.assertEqual(result.returncode, 1, out[-2000:])
                    self.assertIn("data/" + name + " cannot be read", out)

    def test_a_play_mode_picture_without_a_file_is_reported(self):
        with open(os.path.join(CONTENT, "data", "play_modes.json")) as f:
            modes = f.read()
        self.assertIn('"ui_mode_llm"', modes)
        root = root_with({os.path.join("data", "play_modes.json"): modes.replace('"ui_mode_llm"', '"ui_mode_nowhere"')})
        result = subprocess.run([CHECKER, root], capture_output=True, text=True, timeout=120)
        subprocess.run(["rm", "-rf", root])
        self.assertEqual(result.returncode, 1, result.stdout[-2000:])
        self.assertIn("'ui_mode_nowhere' is read by the game but names no file", result.stdout + result.stderr)

    def test_the_packaged_content_still_passes(self):
        result = subprocess.run([CHECKER, CONTENT], capture_output=True, text=True, timeout=120)
        self.assertEqual(result.returncode, 0, result.stdout[-2000:] + result.stderr[-2000:])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
