// The program walked through the control channel in each interface language with the key watch on:
// every menu opened, every opener of the menus invoked, every dialog of the host's title table,
// every panel and the About window's tabs shown. A text asked of `tr` at run time that the
// template lacks is one xgettext cannot see (built at run time, or a literal no keyword marks),
// so a translator is never given it.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app-ui/dialogs/frame.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/kit/i18n/po_reader.h"
#include "app-ui/commands/menus/tables.h"
#include "app-ui/commands/menus/tree.h"
#include "app-ui/kit/panel_registry.h"
#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

const std::filesystem::path k_template = std::filesystem::path(VT_PO_DIR) / "ui.pot";

/// A text with its context word, as the watch writes it and the template keys it.
using Key = std::pair<std::string, std::string>;

std::set<Key> template_keys() {
  std::ifstream in(k_template, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const auto read = i18n::read_po(text.str());
  EXPECT_TRUE(read.has_value()) << k_template << ": line " << read.error().line << ": " << read.error().message;
  std::set<Key> keys;
  if (read)
    for (const i18n::PoEntry& e : read->entries) keys.emplace(e.context.value_or(""), e.id);
  return keys;
}

/// The menus' commands that are not built yet: their entries show the bare id until they are, and
/// are given a label (so a template message) then.
std::set<Key> unbuilt_commands() {
  std::set<Key> out;
  const auto walk = [&](const auto& self, const std::vector<menus::Item>& items) -> void {
    for (const menus::Item& item : items) {
      if (item.is_submenu()) self(self, item.items);
      if (item.is_command() && item.label == item.id && !menus::resolve(item.id)) out.emplace("", item.id);
    }
  };
  for (const menus::tables::Menu& menu : menus::tables::all())
    walk(walk, menus::tree::parse_entries(menu.lines));
  return out;
}

/// The watched texts of `file` that the template lacks.
std::vector<Key> untemplated(const std::filesystem::path& file) {
  static const std::set<Key> keys = [] {
    std::set<Key> k = template_keys();
    k.merge(unbuilt_commands());
    return k;
  }();
  std::vector<Key> out;
  std::ifstream in(file, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    const auto row = base::json::parse(line);
    EXPECT_TRUE(row && row->is_array() && row->size() == 2) << line;
    if (!row || !row->is_array() || row->size() != 2) continue;
    Key key{(*row)[0].get<std::string>(), (*row)[1].get<std::string>()};
    // The empty text is no message: a blank label asks for nothing to translate.
    if (!key.second.empty() && !keys.contains(key)) out.push_back(std::move(key));
  }
  return out;
}

std::string listed(const std::vector<Key>& keys) {
  std::string out;
  for (const auto& [context, text] : keys)
    out += context.empty() ? fmt::format("\n  \"{}\"", text) : fmt::format("\n  \"{}\" (context \"{}\")", text, context);
  return out;
}

/// The program in `code` with the watch writing into `watch`.
struct Watched {
  explicit Watched(const std::string& code)
      : program(fmt::format(R"({{"language": "{}"}})", code), {{"VELLUMTROVE_KEY_WATCH", file().string()}}) {}
  std::filesystem::path file() const { return dir.path() / "keys.jsonl"; }
  shell::testing::TempDir dir;
  Program program;
};

/// The menu entries shown once they differ from `before`; `before` when none came.
Json entries_after(Program& p, const Json& before) {
  for (int i = 0; i < 15; ++i) {
    const Json now = p.result("ui.inspect")["menuEntries"];
    if (now != before && !now.empty()) return now;
  }
  return before;
}

/// The translated titles of the submenus in `items`, at any depth.
void submenu_titles(const std::string& code, const std::vector<menus::Item>& items, std::set<std::string>& out) {
  for (const menus::Item& item : items)
    if (item.is_submenu()) {
      out.insert(std::string(i18n::tr(code, item.label)));
      submenu_titles(code, item.items, out);
    }
}

/// Opens each top menu by a click on its title, and each of its submenus by resting the pointer on
/// its entry, so that every entry's label is drawn.
void open_every_menu(Program& p, const std::string& code, const std::vector<menus::Item>& tops) {
  const Json bar = p.settled([&](const Json& s) { return s["menuBar"].size() == tops.size(); })["menuBar"];
  ASSERT_EQ(bar.size(), tops.size()) << bar.dump();
  for (std::size_t m = 0; m < tops.size(); ++m) {
    std::set<std::string> submenus;
    submenu_titles(code, tops[m].items, submenus);
    const auto& r = bar[m]["rect"];
    p.result("ui.click", Json{{"x", double(r[0]) + double(r[2]) / 2}, {"y", double(r[1]) + double(r[3]) / 2}});
    Json shown = entries_after(p, Json::array());
    EXPECT_FALSE(shown.empty()) << "the menu " << bar[m]["title"] << " did not open";
    std::set<std::string> rested;
    for (bool more = true; more;) {
      more = false;
      for (const Json& e : shown) {
        const std::string label = e.value("label", std::string());
        if (!submenus.contains(label) || !rested.insert(label).second) continue;
        // Along the entry from its near end: a jump from an open submenu's entry straight onto
        // the next one can be read as a move towards the open submenu, which stays.
        const auto& er = e["rect"];
        const double y = double(er[1]) + double(er[3]) / 2;
        Json next = shown;
        // A busy machine may take a second rest; a submenu that still stays shut is left (its
        // entries are the command tables', in the template through the table labels).
        for (int attempt = 0; attempt < 2 && next == shown; ++attempt) {
          // An entry may reach past the window's edge (the mirrored menus do).
          const double x0 = std::max(0.0, double(er[0]));
          p.result("ui.move", Json{{"x", x0 + 2}, {"y", y}});
          p.result("ui.move", Json{{"x", std::max(x0 + 4, double(er[0]) + double(er[2]) / 2)}, {"y", y}});
          next = entries_after(p, shown);
        }
        shown = next;
        more = true;
        break;
      }
    }
    p.result("ui.key", Json{{"key", "Escape"}});
    p.result("ui.key", Json{{"key", "Escape"}});
  }
}

/// The command entries of the menus that open something: their labels end with an ellipsis.
void openers(const std::vector<menus::Item>& items, std::vector<const menus::Item*>& out) {
  for (const menus::Item& item : items) {
    if (item.is_submenu()) openers(item.items, out);
    if (item.is_command() && item.label.ends_with("\u2026")) out.push_back(&item);
  }
}

/// Requests may be served in one frame, and a window draws its contents from its second frame on:
/// two requests after another is two frames at least.
void two_frames(Program& p) {
  p.result("ui.inspect");
  p.result("ui.inspect");
}

/// Waits until the open dialog's window was shown; false when it never was.
bool shown_dialog(Program& p) {
  for (int i = 0; i < 100; ++i)
    if (p.result("ui.inspect")["dialogRect"].is_array()) return true;
  return false;
}

/// Everything the walk shows, in `code`.
void walk(Program& p, const std::string& code) {
  ASSERT_TRUE(started(p));
  // Room for the widest dialog (New Document), and no more: every frame is painted in software.
  ASSERT_TRUE(p.resize(1000, 720));
  // The menus as the channel lists them, read into the tree the menu bar draws.
  const Json listed_menus = p.result("ui.menu.list");
  ASSERT_TRUE(listed_menus.is_array() && !listed_menus.empty()) << listed_menus.dump();
  std::vector<std::string> titles;
  std::vector<std::vector<std::string>> lines;
  for (const Json& menu : listed_menus) {
    titles.push_back(menu[0].get<std::string>());
    lines.emplace_back();
    for (const Json& line : menu[1]) lines.back().push_back(line.get<std::string>());
  }
  std::vector<menus::Item> tops;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    const std::vector<std::string_view> views(lines[i].begin(), lines[i].end());
    tops.push_back(menus::Item::submenu(titles[i], menus::tree::parse_entries(views)));
  }
  open_every_menu(p, code, tops);

  std::vector<const menus::Item*> opening;
  for (const menus::Item& top : tops) openers(top.items, opening);
  EXPECT_GT(opening.size(), 20u) << "the menus' openers";
  // The kinds of dialog the openers showed, as they seed them; the table's others after.
  std::set<std::string> shown;
  for (const menus::Item* item : opening) {
    Json params{{"command", item->id}};
    if (!item->params.is_null()) params["params"] = item->params;
    const Json answer = p.request("ui.menu.invoke", params);
    const Json result = answer.is_object() ? answer.value("result", Json(nullptr)) : Json(nullptr);
    const Json dialog = result.is_object() ? result.value("dialog", Json(nullptr)) : Json(nullptr);
    if (dialog.is_string() && shown_dialog(p))
      shown.insert(dialog.get<std::string>());
    else
      two_frames(p);
    (void)p.request("ui.dialog.cancel");
  }
  for (const std::string_view id : dialogs::titled_ids()) {
    if (shown.contains(std::string(id))) continue;
    (void)p.request("ui.dialog.open", Json{{"id", id}});
    EXPECT_TRUE(shown_dialog(p)) << "the dialog " << id << " was not shown";
  }
  (void)p.request("ui.dialog.cancel");
  for (const panel_docking::Panel& panel : panel_docking::registry()) {
    (void)p.request("command", Json{{"id", "window.panel"}, {"params", Json{{"panel", panel.id}}}});
    two_frames(p);
  }
  for (const std::string_view tab : {"about", "contributors", "models"}) {
    (void)p.request("command", Json{{"id", "help.about"}, {"params", Json{{"tab", tab}, {"open", true}}}});
    two_frames(p);
  }
  (void)p.request("command", Json{{"id", "help.about"}, {"params", Json{{"open", false}}}});
}

class KeyWatch : public ::testing::TestWithParam<std::string> {};

TEST_P(KeyWatch, EveryTextShownIsInTheTemplate) {
  Watched w(GetParam());
  walk(w.program, GetParam());
  ASSERT_TRUE(std::filesystem::exists(w.file())) << "the watch wrote nothing";
  std::ifstream watched(w.file(), std::ios::binary);
  const auto texts = std::count(std::istreambuf_iterator<char>(watched), {}, '\n');
  EXPECT_GT(texts, 1000) << "texts watched: too few for a walk of the whole interface";
  const std::vector<Key> missing = untemplated(w.file());
  EXPECT_TRUE(missing.empty()) << "texts shown that the template lacks (mark them for xgettext and bring "
                                  "po/ui.pot up to date):"
                               << listed(missing);
}

INSTANTIATE_TEST_SUITE_P(Languages, KeyWatch,
                         ::testing::Values("ar", "cs", "de", "es", "fr", "it", "ja", "ka", "pl", "pt-br", "ru", "uk", "zh"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           std::erase(name, '-');
                           return name;
                         });

// A dialog of the test's own, an alert whose title no template has, is caught by the watch; the
// texts of the rest of the frame are not.
TEST(KeyWatchCatches, AnUntemplatedTextInATestDialog) {
  Watched w("de");
  ASSERT_TRUE(started(w.program));
  const std::string probe = "A title only this test gives";
  w.program.result("ui.dialog.open", Json{{"id", "alert"}, {"fields", Json{{"title", probe}, {"message", ""}}}});
  const Json shown = w.program.settled([](const Json& s) { return s["dialogRect"].is_array(); });
  ASSERT_TRUE(shown["dialogRect"].is_array()) << "the alert was not shown";
  const std::vector<Key> missing = untemplated(w.file());
  EXPECT_NE(std::ranges::find(missing, Key{"", probe}), missing.end()) << listed(missing);
}

}  // namespace
}  // namespace vt::app_ui
