#!/usr/bin/python3
"""What scripts/unity-check keeps apart, and how it fills batches, over small made-up trees."""

import importlib.machinery
import importlib.util
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
loader = importlib.machinery.SourceFileLoader("unity_check", os.path.join(HERE, "..", "unity-check"))
spec = importlib.util.spec_from_loader("unity_check", loader)
unity_check = importlib.util.module_from_spec(spec)
loader.exec_module(unity_check)


class Tree:
    """Files written under a temporary folder, by path relative to it."""

    def __init__(self, files):
        self.dir = tempfile.TemporaryDirectory()  # removed with the tree
        self.root = os.path.realpath(self.dir.name)
        for name, text in files.items():
            path = os.path.join(self.root, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)

    def path(self, name):
        return os.path.join(self.root, name)

    def conflicts(self, earlier, later):
        checker = unity_check.Checker(self.root)
        return checker.conflicts(checker.unit(self.path(earlier)), checker.unit(self.path(later)))


SHARED_HEADER = "#pragma once\nnamespace vt::a {\nint shared_helper(int);\n}\n"

# (what the case shows, files, whether a.cpp before b.cpp is reported)
CASES = [
    ("a file-local helper of the same name in both",
     {"a.cpp": "namespace vt::a { namespace { int helper(int x) { return x; } } }\n",
      "b.cpp": "namespace vt::a { namespace { int helper(long x) { return 2; } } }\n"}, True),
    ("a helper the later file calls unqualified, meaning its own header's",
     {"a.cpp": "namespace vt::a { namespace { int scale(double x) { return 1; } } }\n",
      "b.cpp": "#include \"b.h\"\nnamespace vt::a { int f() { return scale(2); } }\n",
      "b.h": "#pragma once\nnamespace vt::a { int scale(int); }\n"}, True),
    ("a name in a header only the earlier file includes, declared again by the later one",
     {"a.h": "#pragma once\nnamespace vt::a { using Bytes = int; }\n",
      "a.cpp": "#include \"a.h\"\nnamespace vt::a { Bytes one() { return 1; } }\n",
      "b.cpp": "namespace vt::a { using Bytes = long; long two() { return 2; } }\n"}, True),
    ("an earlier file that includes Xlib's header, whose macros reach the later file's headers",
     {"a.cpp": "namespace vt::a { int one(); }\n#include <X11/Xlib.h>\n",
      "b.cpp": "#include \"s.h\"\nnamespace vt::a { int two() { return 2; } }\n", "s.h": SHARED_HEADER}, True),
    ("a later file that includes Xlib's header last, after the earlier one",
     {"a.cpp": "namespace vt::a { int one() { return 1; } }\n",
      "b.cpp": "namespace vt::a { int two(); }\n#include <SDL2/SDL_syswm.h>\n"}, False),
    ("the same name through a header both include",
     {"s.h": SHARED_HEADER,
      "a.cpp": "#include \"s.h\"\nnamespace vt::a { int one() { return shared_helper(1); } }\n",
      "b.cpp": "#include \"s.h\"\nnamespace vt::a { int two() { return shared_helper(2); } }\n"}, False),
    ("a using-directive of a namespace the later file uses a name of",
     {"n.h": "#pragma once\nnamespace vt::n { int pick(int); }\n",
      "a.cpp": "#include \"n.h\"\nnamespace vt::a { using namespace vt::n; }\n",
      "b.cpp": "namespace vt::a { int pick(long); int g() { return pick(1); } }\n"}, True),
    ("a macro left defined, which the later file uses as a name",
     {"a.cpp": "#define LIMIT 4\nnamespace vt::a { int one() { return LIMIT; } }\n",
      "b.cpp": "namespace vt::a { int LIMIT = 2; }\n"}, True),
    ("macros set up for a header and left defined, which a header of the later file may read",
     {"a.cpp": "#define STB_SIZE 4\n#include <stb.h>\nnamespace vt::a { int one(); }\n",
      "b.cpp": "#include <other.h>\nnamespace vt::b { int two(); }\n"}, True),
    ("macros set up for a header and undefined after it",
     {"a.cpp": "#define STB_SIZE 4\n#include <stb.h>\n#undef STB_SIZE\nnamespace vt::a { int one(); }\n",
      "b.cpp": "#include <other.h>\nnamespace vt::b { int two(); }\n"}, False),
    ("a namespace in a header only the earlier file includes, whose name the later one uses",
     {"t.h": "#pragma once\nnamespace vt::a::testing { int load(); }\n",
      "a.cpp": "#include \"t.h\"\nnamespace vt::a { int one() { return testing::load(); } }\n",
      "b.cpp": "namespace vt::a { int two() { return testing::Message(); } }\n"}, True),
    ("a namespace both open, used by the later one",
     {"a.cpp": "namespace vt::a::detail { int one(); }\n",
      "b.cpp": "namespace vt::a::detail { int two(); }\nnamespace vt::a { int f() { return detail::two(); } }\n"},
     False),
    ("a class the earlier file's header declares and the later file's header defines",
     {"a.h": "#pragma once\nnamespace vt::a { class Session; }\n",
      "a.cpp": "#include \"a.h\"\nnamespace vt::a { int one(Session*) { return 1; } }\n",
      "b.h": "#pragma once\nnamespace vt::a { struct Session { int n; }; }\n",
      "b.cpp": "#include \"b.h\"\nnamespace vt::a { int two(Session& s) { return s.n; } }\n"}, False),
    ("a class the earlier file's header declares again, which a header both include defines",
     {"s.h": "#pragma once\nnamespace vt::a { struct Table { int n; }; }\n",
      "a.h": "#pragma once\nnamespace vt::a { struct Table; int rows(const Table&); }\n",
      "a.cpp": "#include \"s.h\"\n#include \"a.h\"\nnamespace vt::a { int one() { return 1; } }\n",
      "b.cpp": "#include \"s.h\"\nnamespace vt::a { int two(const Table& t) { return t.n; } }\n"}, False),
    ("a class the earlier file's header defines, which the later file's header only declares",
     {"s.h": "#pragma once\nnamespace vt::a { struct Table; }\n",
      "a.h": "#pragma once\nnamespace vt::a { struct Base {}; struct Table : Base { int n; }; }\n",
      "a.cpp": "#include \"a.h\"\nnamespace vt::a { int one() { return 1; } }\n",
      "b.cpp": "#include \"s.h\"\nnamespace vt::a { int two(const Table* t) { return t != nullptr; } }\n"}, True),
    ("a class both files define in one namespace",
     {"a.cpp": "namespace vt::a { struct Row { int n; }; }\n",
      "b.cpp": "namespace vt::a { struct Row { long n; }; }\n"}, True),
    ("overloads that the two files' headers declare in one namespace",
     {"a.h": "#pragma once\nnamespace vt::a { struct X {}; void write_json(int&, const X&); }\n",
      "a.cpp": "#include \"a.h\"\nnamespace vt::a { void one(int& w) { write_json(w, X{}); } }\n",
      "b.h": "#pragma once\nnamespace vt::a { struct Y {}; void write_json(int&, const Y&); }\n",
      "b.cpp": "#include \"b.h\"\nnamespace vt::a { void two(int& w) { write_json(w, Y{}); } }\n"}, False),
    ("each file's definitions of the overloads its header declares, through an alias and with names",
     {"j.h": "#pragma once\nnamespace vt::base::json { struct Out {}; }\n",
      "a.h": "#pragma once\n#include \"j.h\"\nnamespace vt::a { struct X {};\n"
             "[[nodiscard]] int write_json(base::json::Out&, const X&, int depth = 0); }\n",
      "a.cpp": "#include \"a.h\"\nnamespace vt::a { namespace json = base::json;\n"
               "int write_json(json::Out& o, const X& x, int depth) { return depth; } }\n",
      "b.h": "#pragma once\n#include \"j.h\"\nnamespace vt::a { struct Y {};\n"
             "int write_json(base::json::Out&, const Y&); }\n",
      "b.cpp": "#include \"b.h\"\nnamespace vt::a { int write_json(base::json::Out& out, const Y& y) { return 1; } }\n"},
     False),
    ("a source file's overload of a header's function that the header does not declare",
     {"a.h": "#pragma once\nnamespace vt::a { struct X {}; void write_json(int&, const X&); }\n",
      "a.cpp": "#include \"a.h\"\nnamespace vt::a { void write_json(int& w, const X& x) {}\n"
               "void write_json(int& w, long n) {} }\n",
      "b.h": "#pragma once\nnamespace vt::a { struct Y {}; void write_json(int&, const Y&); }\n",
      "b.cpp": "#include \"b.h\"\nnamespace vt::a { void two(int& w) { write_json(w, 2); } }\n"}, True),
    ("a file-local function with its header's signature, in an anonymous namespace",
     {"a.h": "#pragma once\nnamespace vt::a { struct X {}; void write_json(int&, const X&); }\n",
      "a.cpp": "#include \"a.h\"\nnamespace vt::a { namespace { void write_json(int& w, const X& x) {} } }\n",
      "b.h": "#pragma once\nnamespace vt::a { struct Y {}; void write_json(int&, const Y&); }\n",
      "b.cpp": "#include \"b.h\"\nnamespace vt::a { void two(int& w) { write_json(w, Y{}); } }\n"}, True),
    ("a header's function in a namespace within the one the later file's header declares it in",
     {"a.h": "#pragma once\nnamespace vt::a::detail { void write_json(int&, long); }\n",
      "a.cpp": "#include \"a.h\"\nnamespace vt::a { void one(int& w) { detail::write_json(w, 1); } }\n",
      "b.h": "#pragma once\nnamespace vt::a { void write_json(int&, int); }\n",
      "b.cpp": "#include \"b.h\"\nnamespace vt::a::detail { void two(int& w) { write_json(w, 2); } }\n"}, True),
    ("a function a source file declares in a named namespace, beside the later file's header's",
     {"a.cpp": "namespace vt::a { int scale(double x) { return 1; } }\n",
      "b.h": "#pragma once\nnamespace vt::a { int scale(int); }\n",
      "b.cpp": "#include \"b.h\"\nnamespace vt::a { int f() { return scale(2); } }\n"}, True),
    ("unrelated files in other namespaces",
     {"a.cpp": "namespace vt::a { namespace { int helper() { return 1; } } }\n",
      "b.cpp": "namespace vt::b { namespace { int other() { return 2; } } }\n"}, False),
]


class Conflicts(unittest.TestCase):
    def test_cases(self):
        for what, files, reported in CASES:
            with self.subTest(what):
                tree = Tree(files)
                self.assertEqual(bool(tree.conflicts("a.cpp", "b.cpp")), reported)


class Plan(unittest.TestCase):
    def plan(self, files, budget, seconds=None, costs=None):
        tree = Tree(files)
        request = tree.path("request.txt")
        reply = tree.path("reply.txt")
        with open(request, "w", encoding="utf-8") as f:
            for name in files:
                f.write(f"t\t{tree.path(name)}\t{budget}\t{'' if seconds is None else seconds}\n")
        costs_path = None
        if costs is not None:
            costs_path = tree.path("costs.txt")
            with open(costs_path, "w", encoding="utf-8") as f:
                f.write("# made-up times\n")
                f.writelines(f"{t}\t{name}\n" for name, t in costs.items())
        unity_check.plan(request, reply, tree.root, costs_path)
        with open(reply, encoding="utf-8") as f:
            return {os.path.basename(line.split("\t")[1]): line.rstrip("\n").split("\t")[2] for line in f}

    def test_line_budget_both_sides(self):
        # Two files of 3 lines each: a budget of 6 holds both in one batch, 5 does not.
        files = {"a.cpp": "namespace vt::a {\nint one();\n}\n", "b.cpp": "namespace vt::b {\nint two();\n}\n"}
        together = self.plan(files, 6)
        self.assertEqual(together["a.cpp"], together["b.cpp"])
        apart = self.plan(files, 5)
        self.assertNotEqual(apart["a.cpp"], apart["b.cpp"])

    def test_seconds_budget_both_sides(self):
        # 12 s and 8 s alone: a budget of 20 s holds both, 19.9 s does not; lines never bind here.
        files = {"a.cpp": "namespace vt::a {\nint one();\n}\n", "b.cpp": "namespace vt::b {\nint two();\n}\n"}
        costs = {"a.cpp": 12.0, "b.cpp": 8.0}
        together = self.plan(files, 100, 20, costs)
        self.assertEqual(together["a.cpp"], together["b.cpp"])
        apart = self.plan(files, 100, 19.9, costs)
        self.assertNotEqual(apart["a.cpp"], apart["b.cpp"])
        # Without a seconds budget the table is not read: lines alone decide.
        self.assertEqual(self.plan(files, 100, None, costs)["a.cpp"], self.plan(files, 100, None, costs)["b.cpp"])

    def test_unknown_file_costs_its_lines_at_the_tables_rate(self):
        # a.cpp: 3 lines, 6 s, so 2 s a line; b.cpp (not in the table) has 3 lines, so 6 s.
        files = {"a.cpp": "namespace vt::a {\nint one();\n}\n", "b.cpp": "namespace vt::b {\nint two();\n}\n"}
        together = self.plan(files, 100, 12, {"a.cpp": 6.0})
        self.assertEqual(together["a.cpp"], together["b.cpp"])
        apart = self.plan(files, 100, 11.9, {"a.cpp": 6.0})
        self.assertNotEqual(apart["a.cpp"], apart["b.cpp"])

    def test_seconds_budget_needs_a_table_that_knows_the_tree(self):
        files = {"a.cpp": "namespace vt::a {\nint one();\n}\n"}
        for costs in (None, {}, {"gone.cpp": 5.0}):
            with self.subTest(costs=costs), self.assertRaises(SystemExit):
                self.plan(files, 100, 20, costs)

    def test_conflicting_files_are_kept_apart_and_later_ones_fill_gaps(self):
        files = {"a.cpp": "namespace vt::a { namespace { int helper() { return 1; } } }\n",
                 "b.cpp": "namespace vt::a { namespace { int helper() { return 2; } } }\n",
                 "c.cpp": "namespace vt::c { int three(); }\n"}
        batches = self.plan(files, 100)
        self.assertNotEqual(batches["a.cpp"], batches["b.cpp"])
        self.assertEqual(batches["c.cpp"], batches["a.cpp"])


if __name__ == "__main__":
    sys.exit(unittest.main())
