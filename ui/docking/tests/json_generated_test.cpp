// Properties of the docking JSON over generated valid layouts: a written layout reads back equal
// with the same window ids, and the text is JSON that an outside parser reads, in the listed key
// order with two-space indentation.
#include "ui/docking/json.h"

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <unistd.h>

#include "ui/docking/tests/layouts.h"

namespace vt::ui::docking {
namespace {

/// What reading the text gives back: the older window form does not carry a monitor.
Layout as_written(Layout l) {
  for (Floating& f : l.floating)
    if (std::holds_alternative<Tabs>(f.root.kind) && !f.native && !f.minimized) {
      f.monitor.reset();
      f.monitor_size.reset();
    }
  return l;
}

std::vector<WindowId> ids(const Layout& l) {
  std::vector<WindowId> r;
  for (const Floating& f : l.floating) r.push_back(f.id);
  return r;
}

RC_GTEST_PROP(LayoutJsonProperties, WrittenLayoutsReadBackEqualWithTheirIds, ()) {
  const Layout layout = *kit::valid_layout();
  const auto text = layout_text(layout);
  RC_ASSERT(text.has_value());
  const auto back = read_layout(*text);
  RC_ASSERT(back.has_value());
  RC_ASSERT(*back == as_written(layout));
  RC_ASSERT(ids(*back) == ids(layout));
  // Compact text reads back the same, and what was read writes the same text again.
  RC_ASSERT(read_layout(layout_text(layout, false).value()).value() == *back);
  RC_ASSERT(layout_text(*back).value() == *text);
}

RC_GTEST_PROP(LayoutJsonProperties, LocationsOfEveryPanelReadBackEqual, ()) {
  const Layout layout = *kit::valid_layout();
  for (const std::string_view panel : layout.panels()) {
    const auto location = layout.location(panel);
    RC_ASSERT(location.has_value());
    const auto text = location_text(*location);
    RC_ASSERT(text.has_value());
    RC_ASSERT(read_location(*text).value() == *location);
  }
}

// The outside check: each file parses with Python's json; each object's keys are in a listed
// order; and re-printing the parsed value with two spaces a level, the numbers as they were
// written, gives the text back byte for byte.
constexpr const char* k_oracle = R"PY(
import json, os, sys

class Raw(str):
    pass

ORDERS = [
    ["root", "floating"],
    ["axis", "size", "first", "second"],
    ["panels", "active"],
    ["entries"],
    ["side", "columns"],
    ["panel", "open", "height"],
    ["groups", "width", "iconic", "iconic_width"],
    ["panels", "active", "minimized", "height"],
    ["name", "rect", "scale"],
    ["id", "panels", "active", "rect"],
]
WINDOW = ["id", "root", "rect"]
WINDOW_OPTIONAL = ["native", "monitor", "monitor_size", "minimized"]
KINDS = {"Split", "Tabs", "Stack", "Dock", "Ratio", "FixedFirst", "FixedSecond"}

def ordered(keys):
    if keys in ORDERS:
        return True
    if len(keys) == 1 and keys[0] in KINDS:
        return True
    if keys[:3] == WINDOW:
        rest = keys[3:]
        return rest == [k for k in WINDOW_OPTIONAL if k in rest]
    return False

def show(v, level):
    pad = "  " * (level + 1)
    end = "  " * level
    if isinstance(v, Obj):
        if not v.pairs:
            return "{}"
        return "{\n" + ",\n".join(pad + json.dumps(k, ensure_ascii=False) + ": " + show(x, level + 1)
                                  for k, x in v.pairs) + "\n" + end + "}"
    if isinstance(v, list):
        if not v:
            return "[]"
        return "[\n" + ",\n".join(pad + show(x, level + 1) for x in v) + "\n" + end + "]"
    if isinstance(v, Raw):
        return str(v)
    if v is None:
        return "null"
    if v is True:
        return "true"
    if v is False:
        return "false"
    return json.dumps(v, ensure_ascii=False)

class Obj:
    def __init__(self, pairs):
        self.pairs = pairs

def check(v, where):
    if isinstance(v, Obj):
        keys = [k for k, _ in v.pairs]
        if not ordered(keys):
            sys.exit("%s: keys out of order: %s" % (where, keys))
        for _, x in v.pairs:
            check(x, where)
    elif isinstance(v, list):
        for x in v:
            check(x, where)

folder = sys.argv[1]
count = 0
for name in sorted(os.listdir(folder)):
    text = open(os.path.join(folder, name), encoding="utf-8").read()
    value = json.loads(text, object_pairs_hook=Obj, parse_float=Raw, parse_int=Raw)
    check(value, name)
    if show(value, 0) != text:
        sys.exit("%s: not the two-space form" % name)
    count += 1
print(count)
)PY";

TEST(LayoutJsonProperties, TextsParseOutsideInTheListedOrderAndIndentation) {
  const auto folder = std::filesystem::temp_directory_path() / ("vt-docking-json-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  int written = 0;
  const auto result = rc::check([&] {
    const Layout layout = *kit::valid_layout();
    const auto text = layout_text(layout);
    RC_ASSERT(text.has_value());
    std::ofstream(folder / fmt::format("{:04}.json", written++), std::ios::binary) << *text;
  });
  ASSERT_TRUE(result);
  std::ofstream(folder / "oracle.py") << k_oracle;
  const std::string command =
      fmt::format("/usr/bin/python3 '{}' '{}' 2>&1", (folder / "oracle.py").string(), (folder / "texts").string());
  std::filesystem::create_directories(folder / "texts");
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().extension() == ".json") std::filesystem::rename(e.path(), folder / "texts" / e.path().filename());
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  const int status = ::pclose(pipe);
  std::filesystem::remove_all(folder);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out, std::to_string(written) + "\n");
  EXPECT_GT(written, 50);
}

}  // namespace
}  // namespace vt::ui::docking
