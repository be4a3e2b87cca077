#!/usr/bin/env python3
"""Self-test of the include checker: small fixture trees, each with the answer it must get."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECKER = os.path.join(HERE, "..", "includecheck.py")
REAL_TABLE = os.path.join(HERE, "..", "allowed.txt")

# A table of three floors: two platform folders, two system folders on top of them, one tool.
TABLE = """
platform/base:
platform/win:          platform/base
platform/ole:          platform/base
platform/ole tests:    platform/win
foundation:            platform/win
store:                 foundation platform/ole
devtools/tool:         store
generated resblob/:    platform/base
"""

# Every fixture starts from these files, which keep to the table.
CLEAN = {
    "platform/base/ErrCode.h": "#pragma once\n",
    "platform/win/Window.h": '#include "platform/base/ErrCode.h"\n',
    "platform/win/Window.cpp": '#include "platform/win/Window.h"\n#include <cstdio>\n',
    "platform/ole/Storage.h": '#include "platform/base/ErrCode.h"\n',
    "platform/ole/tests/OleSupport.h": '#include "platform/ole/Storage.h"\n',
    "foundation/Geometry.h": '#include "platform/win/Window.h"\n',
    "store/Store.cpp": ('#include "foundation/Geometry.h"\n'
                        '#include "platform/base/ErrCode.h"   // through foundation and win\n'),
    "store/tests/StoreTest.cpp": ('#include "platform/ole/tests/OleSupport.h"\n'
                                  '#include "resblob/StoreTestModule.h"\n'),
    "devtools/tool/Tool.cpp": '#include "store/Store.cpp"\n',
    # A build tree inside the source tree is not ours to check.
    "build-x/CMakeCache.txt": "",
    "build-x/gen/Bad.h": '#include "store/Store.cpp"\n',
}


class Case:
    def __init__(self, what, files, code, lines=()):
        self.what, self.files, self.code, self.lines = what, files, code, lines


CASES = [
    Case("a tree that keeps to the table", {}, 0),
    Case("a platform folder includes a system header",
         {"platform/win/Paint.cpp": '#include "platform/base/ErrCode.h"\n#include "store/Store.cpp"\n'},
         1, ['platform/win/Paint.cpp:2: #include "store/Store.cpp": platform/win may not include store']),
    Case("a platform folder includes a peer it does not build on",
         {"platform/win/Drop.cpp": '#include "platform/ole/Storage.h"\n'},
         1, ['platform/win/Drop.cpp:1: #include "platform/ole/Storage.h": platform/win may not include platform/ole']),
    Case("a system folder includes a developer tool",
         {"foundation/Res.cpp": '  #  include "devtools/tool/Tool.cpp"\n'},
         1, ['foundation/Res.cpp:1: #include "devtools/tool/Tool.cpp": foundation may not include devtools/tool']),
    Case("a lower system folder includes a higher one",
         {"foundation/Up.h": '#include "store/Store.cpp"\n'},
         1, ['foundation/Up.h:1: #include "store/Store.cpp": foundation may not include store']),
    Case("a tests line serves the tests only",
         {"platform/ole/tests/WinTest.cpp": '#include "platform/win/Window.h"\n',
          "platform/ole/Drag.cpp": '#include "platform/win/Window.h"\n'},
         1, ['platform/ole/Drag.cpp:1: #include "platform/win/Window.h": platform/ole may not include platform/win']),
    Case("a platform folder's tests include the system",
         {"platform/ole/bench/Bench.cpp": '#include "store/Store.cpp"\n'},
         1, ["platform/ole/bench/Bench.cpp:1: #include \"store/Store.cpp\": platform/ole's tests may not include store"]),
    Case("a library source includes test code",
         {"store/Save.cpp": '#include "platform/ole/tests/OleSupport.h"\n'},
         1, ['store/Save.cpp:1: #include "platform/ole/tests/OleSupport.h": store may not include test code']),
    Case("an angle-bracket include of ours runs up the floors",
         {"platform/ole/Load.cpp": '#include <vector>\n#include <store/Store.cpp>\n'},
         1, ['platform/ole/Load.cpp:2: #include <store/Store.cpp>: platform/ole may not include store']),
    Case("system headers and an allowed angle-bracket include of ours",
         {"store/Save.cpp": '#include <cstdint>\n#include <gtest/gtest.h>\n#include <foundation/Geometry.h>\n'},
         0),
    Case("an include that names no file of ours",
         {"store/Load.cpp": '#include "store/Missing.h"\n'},
         1, ['store/Load.cpp:1: #include "store/Missing.h" names no file of ours']),
    Case("includes written from beside the including file",
         {"platform/win/Paint.cpp": '#include "Window.h"\n',
          "platform/ole/tests/Copy.cpp": '#include "OleSupport.h"\n#include "../Storage.h"\n'},
         1, ['platform/win/Paint.cpp:1: #include "Window.h" names its file from beside it; '
             'write it from the top of the tree: #include "platform/win/Window.h"',
             'platform/ole/tests/Copy.cpp:1: #include "OleSupport.h" names its file from beside it; '
             'write it from the top of the tree: #include "platform/ole/tests/OleSupport.h"',
             'platform/ole/tests/Copy.cpp:2: #include "../Storage.h" names its file from beside it; '
             'write it from the top of the tree: #include "platform/ole/Storage.h"']),
    Case("a source in no folder of the table",
         {"compose/Line.cpp": "\n"},
         1, ["compose/Line.cpp: is in no folder of the include table"]),
    Case("every fault is named, not only the first",
         {"platform/base/A.h": '#include "platform/win/Window.h"\n',
          "platform/base/B.h": '#include "foundation/Geometry.h"\n'},
         1, ['platform/base/A.h:1: #include "platform/win/Window.h"',
             'platform/base/B.h:1: #include "foundation/Geometry.h"']),
]

# Tables the checker must refuse before it looks at a single include.
BAD_TABLES = [
    ("a platform folder lists a system folder", TABLE + "platform/memory: store\n",
     "platform/memory is on the platform floor and may not include store"),
    ("a system folder lists a developer tool", TABLE + "text: devtools/tool\n",
     "text is on the system floor and may not include devtools/tool"),
    ("a tests line runs up the floors", TABLE.replace("platform/ole tests:    platform/win",
                                                      "platform/ole tests:    store"),
     "platform/ole is on the platform floor and may not include store"),
    ("two folders include each other", TABLE + "color: text\ntext: color\n", "cycle"),
    ("a line names a folder the table does not have", TABLE + "text: compose\n",
     "compose is not a folder of the table"),
    ("a folder has two lines", TABLE + "store: foundation\n", "already on line"),
]


def run_checker(root, table_path, *extra):
    return subprocess.run([sys.executable, CHECKER, "--root", root, "--table", table_path, *extra],
                          capture_output=True, text=True, check=False)


def write_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)


class IncludeCheckTest(unittest.TestCase):
    def test_cases(self):
        for case in CASES:
            with self.subTest(case.what), tempfile.TemporaryDirectory() as root:
                write_tree(root, {**CLEAN, **case.files})
                table_path = os.path.join(root, "allowed.txt")
                write_tree(root, {"allowed.txt": TABLE})
                result = run_checker(root, table_path)
                self.assertEqual(result.returncode, case.code, result.stdout + result.stderr)
                for line in case.lines:
                    self.assertIn(line, result.stdout)
                if case.code == 0:
                    self.assertNotIn("may not", result.stdout)
                else:
                    # Only the faults of the case are reported: the clean files stay quiet.
                    reported = [l for l in result.stdout.splitlines() if not l.startswith("includecheck:")]
                    self.assertEqual(len(reported), len(case.lines), result.stdout)

    def test_bad_tables_are_refused(self):
        for what, table, message in BAD_TABLES:
            with self.subTest(what), tempfile.TemporaryDirectory() as root:
                write_tree(root, {**CLEAN, "allowed.txt": table})
                result = run_checker(root, os.path.join(root, "allowed.txt"))
                self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
                self.assertIn(message, result.stderr)

    def test_the_tree_table_keeps_to_the_floors(self):
        # The table the build checks against is itself valid, and no one of our folders on the
        # platform floor reaches a folder above it.
        with tempfile.TemporaryDirectory() as root:
            result = run_checker(root, REAL_TABLE, "--closure")
            self.assertEqual(result.returncode, 0, result.stderr)
            for line in result.stdout.splitlines():
                folder, reach = line.split(":", 1)
                if folder.startswith("platform/"):
                    self.assertTrue(all(f.startswith("platform/") for f in reach.replace(
                        "tests also:", "").split()), line)


if __name__ == "__main__":
    unittest.main()
