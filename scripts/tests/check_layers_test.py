#!/usr/bin/python3
"""What scripts/check-layers makes of app-ui's includes and forward declarations, over small made-up trees."""

import importlib.machinery
import importlib.util
import os
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
loader = importlib.machinery.SourceFileLoader("check_layers", os.path.join(HERE, "..", "check-layers"))
spec = importlib.util.spec_from_loader("check_layers", loader)
check_layers = importlib.util.module_from_spec(spec)
loader.exec_module(check_layers)

LAYERS = ("kit kit vt_kit :\n"
          "panels panels vt_panels : kit\n"
          "app app vt_app : kit panels\n")
APP_H = "#pragma once\nnamespace vt::app_ui { class VellumtroveApp {}; }\n"
DECLARES = "#pragma once\nnamespace vt::app_ui {\nclass VellumtroveApp;\n}\n"

# (what the case shows, files besides the layer table and app/app.h, listed entries,
#  expected failures as (file, line), expected listed entries still in use)
CASES = [
    ("a lower layer's forward declaration, not listed",
     {"app-ui/panels/a.h": DECLARES}, [], [("app-ui/panels/a.h", 3)], []),
    ("the same declaration, listed",
     {"app-ui/panels/a.h": DECLARES}, ["app-ui/panels/a.h -> class VellumtroveApp"], [],
     [("app-ui/panels/a.h", "class VellumtroveApp")]),
    ("an include of app/app.h listed does not cover a declaration in the same file",
     {"app-ui/panels/a.cpp": '#include "app-ui/app/app.h"\nnamespace vt::app_ui {\nclass VellumtroveApp;\n}\n'},
     ["app-ui/panels/a.cpp -> app-ui/app/app.h"], [("app-ui/panels/a.cpp", 3)],
     [("app-ui/panels/a.cpp", "app-ui/app/app.h")]),
    ("a declaration on its namespace's line",
     {"app-ui/kit/e.cpp": "namespace vt::app_ui { class VellumtroveApp; }\n"}, [], [("app-ui/kit/e.cpp", 1)], []),
    ("the application layer and a test kit may declare it",
     {"app-ui/app/b.h": DECLARES, "app-ui/panels/tests/kit.h": DECLARES}, [], [], []),
    ("a comment or another class's name is no declaration",
     {"app-ui/kit/c.h": "#pragma once\n// class VellumtroveApp;\nclass VellumtroveAppView;\nint n; // x; class VellumtroveApp;\n"},
     [], [], []),
    ("a lower layer's include of app/app.h, not listed",
     {"app-ui/kit/d.cpp": '#include "app-ui/app/app.h"\n'}, [], [("app-ui/kit/d.cpp", 1)], []),
]


class ForwardDeclarations(unittest.TestCase):
    def test_cases(self):
        for what, files, listed, failing, used in CASES:
            with self.subTest(what), tempfile.TemporaryDirectory() as root:
                tree = {"app-ui/layers.txt": LAYERS, "app-ui/app/app.h": APP_H,
                        "app-ui/layers-allowed.txt": "".join(f"{line}\n" for line in listed)}
                tree.update(files)
                for name, text in tree.items():
                    os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
                    with open(os.path.join(root, name), "w", encoding="utf-8") as f:
                        f.write(text)
                check_layers.ROOT = root
                failures, notes, used_allowed = [], [], set()
                paths = sorted(p for p in tree if p.endswith((".h", ".cpp")))
                check_layers.check_app_ui(paths, {}, set(), check_layers.read_allowed(), used_allowed,
                                          failures, notes)
                # A loop report names a failing file again; each place is judged once here.
                self.assertEqual(sorted({(path, line) for path, line, *_ in failures}), failing)
                self.assertEqual(sorted(used_allowed), used)


if __name__ == "__main__":
    unittest.main()
