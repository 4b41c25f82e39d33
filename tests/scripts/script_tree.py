"""Runs one of the repository's check scripts on a small tree written to a
temporary folder, for the scripts' own tests."""
import os
import subprocess
import sys
import tempfile

SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts")


def run_on_tree(script, tree, *args):
    """Exit code and output of scripts/SCRIPT --root over TREE (relative path -> text), with ARGS."""
    with tempfile.TemporaryDirectory() as root:
        for rel, text in tree.items():
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        result = subprocess.run([sys.executable, os.path.join(SCRIPTS, script), "--root", root, *args],
                                capture_output=True, text=True)
        return result.returncode, result.stdout + result.stderr
