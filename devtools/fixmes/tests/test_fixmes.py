#!/usr/bin/env python3
"""Self-test of the stale-FIXME lister: small fixture trees, each with the answer it must get."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
LISTER = os.path.join(HERE, "..", "fixmes.py")

CMAKE = """project(x)
set(LC_FOLDERS
  platform/base
  platform/fontmap   # the font mapping
  platform/store
  store
  storyeditor
  view
  exchange
)
"""


class Case:
    def __init__(self, what, files, code, lines=()):
        self.what, self.files, self.code, self.lines = what, files, code, lines


CASES = [
    Case("marks of subsystems not built", {
        "store/Neutral.cpp": "// FIXME(hyperlinks): none\nint a; // FIXME(dialogs for files)\n",
    }, 0),
    Case("a folder built by its path, its last part, and without case or spaces", {
        "store/Neutral.cpp": ("x; // FIXME(store)\n"
                              "y; // FIXME(fontmap): mapped\n"
                              "z; // FIXME(Story Editor)\n"),
        "store/tests/T.py": "# FIXME(platform/base)\n",
    }, 1, ["store/Neutral.cpp:1: FIXME(store): store/ is built",
           "store/Neutral.cpp:2: FIXME(fontmap): platform/fontmap/ is built",
           "store/Neutral.cpp:3: FIXME(Story Editor): storyeditor/ is built",
           "store/tests/T.py:1: FIXME(platform/base): platform/base/ is built"]),
    Case("a build tree in the source tree is not read", {
        "build-x/CMakeCache.txt": "",
        "build-x/gen/G.h": "// FIXME(store)\n",
    }, 0),
    Case("a part of a folder built is not the folder", {
        "store/S.h": "// FIXME(store windows)\n",
    }, 0),
    Case("a subsystem built under a name of its own, in its folder or below a top folder", {
        "store/S.h": "// FIXME(Layout View): the view\n// FIXME(links manager)\n",
    }, 1, ["store/S.h:1: FIXME(Layout View): view/ is built",
           "store/S.h:2: FIXME(links manager): exchange/links/manager/ is built"]),
    Case("a subsystem of its own name whose folder is not built", {
        "store/S.h": "// FIXME(open story list)\n",
    }, 0),
]


def make_tree(root, files, cmake=CMAKE):
    if cmake is not None:
        with open(os.path.join(root, "CMakeLists.txt"), "w", encoding="utf-8") as out:
            out.write(cmake)
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as out:
            out.write(text)


def run(root):
    return subprocess.run([sys.executable, LISTER, "--root", root], capture_output=True,
                          text=True, check=False)


class FixmesTest(unittest.TestCase):
    def test_cases(self):
        for case in CASES:
            with self.subTest(case.what), tempfile.TemporaryDirectory() as root:
                make_tree(root, case.files)
                result = run(root)
                self.assertEqual(result.returncode, case.code, result.stdout + result.stderr)
                for line in case.lines:
                    self.assertIn(line, result.stdout.splitlines())

    def test_a_tree_without_the_folder_list_is_bad_input(self):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, {"store/S.h": "// FIXME(store)\n"}, cmake="project(x)\n")
            result = run(root)
            self.assertEqual(result.returncode, 2)
            self.assertIn("LC_FOLDERS", result.stderr)


if __name__ == "__main__":
    unittest.main()
