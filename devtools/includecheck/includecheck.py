#!/usr/bin/env python3
"""Refuses an #include of ours that runs up the floors.

Reads the table of allowed folder dependencies (allowed.txt beside this script, or --table),
finds every C and C++ source under the source tree, resolves each quoted include to a file of
ours (beside the including file first, then from the top of the tree, as the compiler does with
the project's one include folder) and reports each include whose folder the including folder may
not reach. A quoted include of ours names its file from the top of the tree
("store/Segment.h", not "Segment.h" beside it), so that every include reads the same wherever it
is written. An #include <...> that names a file of ours counts the same; the other angle-bracket
includes are system and library headers. The table itself is checked first: it must follow the
floors and hold no cycle, so a line cannot wave an upward include through.

    includecheck.py [--root DIR] [--table FILE]    check; exit 0 when clean, 1 with the list
    includecheck.py --closure                      print what each folder may include

Exit codes: 0 clean, 1 forbidden or unresolved includes, 2 a bad table or bad arguments.
"""

import argparse
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp", ".inc", ".ipp")
# Parts of a folder that are its tests, benchmarks and fuzz targets.
TEST_PARTS = ("tests", "bench", "fuzz")
INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')


class TableError(Exception):
    pass


def floor_of(folder):
    """The floor a folder of ours stands on: 0 platform, 1 the system, 2 developer tools."""
    if folder == "platform" or folder.startswith("platform/"):
        return 0
    if folder == "devtools" or folder.startswith("devtools/"):
        return 2
    return 1


FLOOR_NAMES = ("the platform floor", "the system floor", "the developer tools")


class Table:
    def __init__(self):
        self.builds_on = {}      # folder -> folders its own sources may include
        self.test_extra = {}     # folder -> more folders only its tests may include
        self.generated = {}      # prefix of a generated header -> folder it counts as
        self.line_of = {}        # (folder, kind) -> line number, for messages

    @staticmethod
    def read(path):
        table = Table()
        with open(path, encoding="utf-8") as f:
            lines = f.readlines()
        for number, raw in enumerate(lines, 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            if ":" not in line:
                raise TableError(f"{path}:{number}: expected '<folder>: <folders>'")
            head, tail = line.split(":", 1)
            words = head.split()
            targets = tail.split()
            if len(words) == 2 and words[0] == "generated":
                if len(targets) != 1:
                    raise TableError(f"{path}:{number}: a generated prefix counts as one folder")
                table.generated[words[1]] = targets[0]
                continue
            if len(words) == 1:
                kind, store = "src", table.builds_on
            elif len(words) == 2 and words[1] == "tests":
                kind, store = "tests", table.test_extra
            else:
                raise TableError(f"{path}:{number}: expected '<folder>:', '<folder> tests:' "
                                 "or 'generated <prefix>:'")
            folder = words[0].rstrip("/")
            if (folder, kind) in table.line_of:
                raise TableError(f"{path}:{number}: {head.strip()} is already on line "
                                 f"{table.line_of[(folder, kind)]}")
            table.line_of[(folder, kind)] = number
            store[folder] = [t.rstrip("/") for t in targets]
        table._validate(path)
        return table

    def _validate(self, path):
        for folder in self.test_extra:
            if folder not in self.builds_on:
                raise TableError(f"{path}:{self.line_of[(folder, 'tests')]}: {folder} has a "
                                 "tests line but no line of its own")
        for kind, store in (("src", self.builds_on), ("tests", self.test_extra)):
            for folder, targets in store.items():
                where = f"{path}:{self.line_of[(folder, kind)]}"
                for target in targets:
                    if target not in self.builds_on:
                        raise TableError(f"{where}: {target} is not a folder of the table")
                    if target == folder:
                        raise TableError(f"{where}: {folder} lists itself")
                    # A platform folder knows nothing of the system; the system does not lean
                    # on developer tools. Developer tools may use every floor.
                    if floor_of(target) > floor_of(folder):
                        raise TableError(f"{where}: {folder} is on {FLOOR_NAMES[floor_of(folder)]} "
                                         f"and may not include {target} on "
                                         f"{FLOOR_NAMES[floor_of(target)]}")
        for prefix, folder in self.generated.items():
            if folder not in self.builds_on:
                raise TableError(f"{path}: generated {prefix} counts as {folder}, "
                                 "which is not a folder of the table")
        # No cycle: a folder that reaches itself could include upward through its peer.
        state = {}

        def visit(folder, trail):
            if state.get(folder) == "done":
                return
            if state.get(folder) == "open":
                cycle = trail[trail.index(folder):] + [folder]
                raise TableError(f"{path}: the table has a cycle: {' -> '.join(cycle)}")
            state[folder] = "open"
            for target in self.builds_on[folder]:
                visit(target, trail + [folder])
            state[folder] = "done"

        for folder in sorted(self.builds_on):
            visit(folder, [])

    def reach(self, folder):
        """Every folder the sources of `folder` may include, itself among them."""
        seen = set()
        pending = [folder]
        while pending:
            f = pending.pop()
            if f in seen:
                continue
            seen.add(f)
            pending.extend(self.builds_on.get(f, ()))
        return seen

    def test_reach(self, folder):
        """Every folder the tests of `folder` may include."""
        seen = self.reach(folder)
        for extra in self.test_extra.get(folder, ()):
            seen |= self.reach(extra)
        return seen

    def folder_of(self, path):
        """The table folder holding `path` (the longest that matches), or None."""
        best = None
        for folder in self.builds_on:
            if path.startswith(folder + "/") and (best is None or len(folder) > len(best)):
                best = folder
        return best


def is_test_path(folder, path):
    rest = path[len(folder) + 1:]
    return rest.split("/", 1)[0] in TEST_PARTS


def source_files(root):
    """Our C and C++ sources, as paths from the root, skipping build trees and hidden folders."""
    found = []
    for current, dirs, files in os.walk(root):
        keep = []
        for d in dirs:
            full = os.path.join(current, d)
            if d.startswith(".") or os.path.exists(os.path.join(full, "CMakeCache.txt")):
                continue
            if current == root and d == "build":
                continue
            keep.append(d)
        dirs[:] = sorted(keep)
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                found.append(os.path.relpath(os.path.join(current, name), root).replace(os.sep, "/"))
    return found


def resolve(root, including, name):
    """The path from the root of the file an include names, or None when it is not ours."""
    beside = os.path.normpath(os.path.join(os.path.dirname(including), name)).replace(os.sep, "/")
    if not beside.startswith("../") and os.path.isfile(os.path.join(root, beside)):
        return beside
    top = os.path.normpath(name).replace(os.sep, "/")
    if not top.startswith("../") and os.path.isfile(os.path.join(root, top)):
        return top
    return None


def resolve_from_top(root, name):
    """An angle-bracket include that names a file of ours from the top of the tree, or None."""
    top = os.path.normpath(name).replace(os.sep, "/")
    if not top.startswith("../") and os.path.isfile(os.path.join(root, top)):
        return top
    return None


def check(root, table):
    """Returns the list of problems, each one line naming the file, the line and the include."""
    problems = []
    for path in source_files(root):
        folder = table.folder_of(path)
        if folder is None:
            problems.append(f"{path}: is in no folder of the include table; add its folder "
                            "and what it builds on")
            continue
        testing = is_test_path(folder, path)
        allowed = table.test_reach(folder) if testing else table.reach(folder)
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                quoted = m.group(1) is not None
                name = m.group(1) if quoted else m.group(2)
                spelled = f'"{name}"' if quoted else f"<{name}>"
                target = resolve(root, path, name) if quoted else resolve_from_top(root, name)
                if quoted and target is not None and target != resolve_from_top(root, name):
                    problems.append(f"{path}:{number}: #include {spelled} names its file from "
                                    f"beside it; write it from the top of the tree: "
                                    f'#include "{target}"')
                generated = [p for p in table.generated if name.startswith(p)]
                if target is None and not quoted and not generated:
                    continue   # a system or library header
                if target is None:
                    if not generated:
                        problems.append(f"{path}:{number}: #include {spelled} names no file "
                                        "of ours and no generated header")
                        continue
                    target_folder = table.generated[generated[0]]
                    target_is_test = False
                else:
                    target_folder = table.folder_of(target)
                    if target_folder is None:
                        problems.append(f"{path}:{number}: #include {spelled} reaches {target}, "
                                        "which is in no folder of the include table")
                        continue
                    target_is_test = is_test_path(target_folder, target)
                who = f"{folder}'s tests" if testing else folder
                if target_folder not in allowed:
                    problems.append(f"{path}:{number}: #include {spelled}: {who} may not include "
                                    f"{target_folder} (it runs up or across the floors)")
                elif target_is_test and not testing:
                    problems.append(f"{path}:{number}: #include {spelled}: {folder} may not "
                                    "include test code; only tests, benchmarks and fuzz "
                                    "targets may")
    return problems


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.normpath(os.path.join(here, "..", "..")),
                        help="top of the source tree (default: two folders above this script)")
    parser.add_argument("--table", default=os.path.join(here, "allowed.txt"),
                        help="the table of allowed folder dependencies")
    parser.add_argument("--closure", action="store_true",
                        help="print what each folder and its tests may include, and stop")
    args = parser.parse_args(argv)

    try:
        table = Table.read(args.table)
    except (TableError, OSError) as e:
        print(f"includecheck: {e}", file=sys.stderr)
        return 2

    if args.closure:
        for folder in sorted(table.builds_on, key=lambda f: (floor_of(f), f)):
            own = sorted(table.reach(folder) - {folder})
            tests = sorted(table.test_reach(folder) - table.reach(folder))
            print(f"{folder}: {' '.join(own)}" + (f"   tests also: {' '.join(tests)}" if tests else ""))
        return 0

    root = os.path.abspath(args.root)
    if not os.path.isdir(root):
        print(f"includecheck: {root} is not a folder", file=sys.stderr)
        return 2
    problems = check(root, table)
    for p in problems:
        print(p)
    if problems:
        print(f"includecheck: {len(problems)} include(s) break the floors of the table or are "
              "not written from the top of the tree "
              f"{os.path.relpath(args.table, root) if args.table.startswith(root) else args.table}")
        return 1
    print(f"includecheck: every include of {len(source_files(root))} sources keeps to the floors")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
