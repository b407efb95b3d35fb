#!/usr/bin/python3
"""The translating helpers po/helpers.py finds, and the template xgettext reads with them, over
small made-up sources."""

import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("helpers", os.path.join(HERE, "..", "..", "po", "helpers.py"))
helpers = importlib.util.module_from_spec(spec)
spec.loader.exec_module(helpers)

SOURCE = r'''
// caption(std::string_view english) in a comment is no helper
bool entry(VellumtroveApp& app, std::string_view english, bool enabled = true) {
  return ImGui::MenuItem(label_of(app, english).c_str(), nullptr, false, enabled);
}
void Grid::row(ui::Context& ctx, std::string_view language, const std::string& english) const {}
void caption(App& app, const char* english);
std::function<std::string(std::string_view language, std::string_view english)> translate;
void not_a_helper(std::string_view english_name);

void menus(App& app, Grid& grid) {
  entry(app, "Through A Helper");
  entry(app, "Through A Helper With Its Default", false);
  grid.row(ctx, language, "Through A Member Helper");
  caption(app, "Through A Declared Helper");
  entry(app, ctx, "Another Entry With One Argument More", false, 3);
  not_a_helper("Not Through A Helper");
  caption("Not In The Helper's Place", app);
  tr(language, "Through tr");
}
'''


class Scan(unittest.TestCase):
    def test_helpers_are_found_by_their_parameter_with_every_argument_count(self):
        self.assertEqual(
            helpers.keywords_of(SOURCE),
            {("entry", 2, 2), ("entry", 2, 3), ("row", 3, 3), ("caption", 2, 2)},
        )

    def test_the_helpers_own_calls_and_types_are_not_helpers(self):
        self.assertEqual(helpers.keywords_of('void f() { tr(english); caption(app, ctx, "x"); }'), set())
        self.assertEqual(helpers.keywords_of("using T = std::string(std::string_view english);"), set())

    @unittest.skipIf(shutil.which("xgettext") is None, "xgettext (gettext) is not installed")
    def test_the_template_holds_the_texts_passed_through_helpers_and_only_those(self):
        with tempfile.TemporaryDirectory() as d:
            source = os.path.join(d, "menus.cpp")
            with open(source, "w", encoding="utf-8") as f:
                f.write(SOURCE)
            listed = os.path.join(d, "files")
            with open(listed, "w", encoding="utf-8") as f:
                f.write(source + "\n")
            keywords = subprocess.run(
                [sys.executable, os.path.join(HERE, "..", "..", "po", "helpers.py"), listed],
                check=True, capture_output=True, text=True,
            ).stdout.split()
            pot = os.path.join(d, "out.pot")
            subprocess.run(
                ["xgettext", "-C", "--from-code=UTF-8", "-k", "-ktr:2", *keywords, "-o", pot, source], check=True
            )
            with open(pot, encoding="utf-8") as f:
                text = f.read()
        for kept in ("Through A Helper", "Through A Helper With Its Default", "Through A Member Helper",
                     "Through A Declared Helper", "Through tr"):
            self.assertIn(f'msgid "{kept}"', text)
        for left in ("Another Entry With One Argument More", "Not Through A Helper", "Not In The Helper's Place"):
            self.assertNotIn(left, text)


if __name__ == "__main__":
    unittest.main()
