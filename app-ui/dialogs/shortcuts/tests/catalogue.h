#pragma once
// The dialog's table catalogue: two menus (Edit three levels deep), two tool groups whose tools
// share a default, panel and context scopes, commands without a menu place, a same-scope conflict
// and a conflict between nested scopes, both from the user's overrides; and a text whose language can be switched in place.

#include <string>
#include <vector>

#include "keymap/tests/fixture.h"
#include "app-ui/dialogs/shortcuts/tests/fake_text.h"

namespace vt::keymap::ui::testing {

inline Bindable table_entry(std::string id, std::string label, std::string_view scope_name,
                            std::initializer_list<std::string_view> defaults, MenuPath menu = {}, Kind kind = Kind::plain()) {
  Bindable b(CommandRef(std::move(id)), std::move(label), keymap::testing::scope(scope_name));
  for (const auto text : defaults) b = std::move(b).with_default(keymap::testing::binding(text));
  if (!menu.empty()) b = std::move(b).with_menu(std::move(menu));
  return std::move(b).with_kind(std::move(kind));
}

inline std::vector<Bindable> table_catalogue() {
  const Kind shapes = Kind::of_family("shapes"), pens = Kind::of_family("pens");
  return {
      table_entry("edit.copy", "Copy", "Application", {"Cmd+C"}, {"Edit", "Copy"}).with_alias("duplicate to clipboard"),
      table_entry("edit.paste", "Paste", "Application", {"Cmd+V"}, {"Edit", "Paste"}),
      table_entry("edit.rotate", "Rotate", "Application", {}, {"Edit", "Transform", "Rotate"}),
      table_entry("edit.flip", "Flip", "Application", {"Cmd+Shift+F"}, {"Edit", "Transform", "Flip"}),
      table_entry("file.save", "Save", "Application", {"Cmd+S"}, {"File", "Save"}),
      table_entry("file.send", "Send", "Application", {"Ctrl+D"}, {"File", "Send"}),
      table_entry("app.new", "New", "Application", {"Cmd+N"}, {"File", "New"}),
      table_entry("tools.frame", "Frame Tool", "Application", {"F", "Text: Cmd+Alt+F"}, {}, shapes),
      table_entry("tools.rect", "Rectangle Tool", "Application", {"F"}, {}, shapes),
      table_entry("tools.pen", "Pen Tool", "Application", {"P"}, {}, pens),
      table_entry("pages.new", "New Page", "Pages", {"Cmd+M"}),
      table_entry("layers.new", "New Layer", "Layers", {"Cmd+L"}),
      table_entry("text.bold", "Bold", "Text", {"Cmd+B"}),
      table_entry("zoom.in", "Zoom In", "Application", {"Cmd+="}),
      table_entry("istanbul", "istanbul", "Application", {}),
      table_entry("\u00DFeta.one", "\u00DFeta one", "Application", {}),
  };
}

/// The user gave Send Ctrl+S, which clashes with Save's Cmd+S where Ctrl folds into Cmd, and New
/// Page the application's Cmd+N, which only shadows it. (Defaults shared by two commands are
/// twins and count as no conflict.)
inline Keymap table_keymap(Platform platform = Platform::Linux) {
  return Keymap(table_catalogue(), keymap::testing::fixture_scopes(), platform)
      .with_overrides(Overrides::read(*base::json::parse(R"({"file.send": ["Ctrl+S"], "pages.new": ["Cmd+N"]})")));
}

/// English or Arabic, switched in place: the same object in another language.
class SwitchableText : public Text {
 public:
  bool arabic = false;
  [[nodiscard]] std::string ui(std::string_view t) const override { return pick().ui(t); }
  [[nodiscard]] std::string plural(std::uint64_t n, std::string_view one, std::string_view other) const override {
    return pick().plural(n, one, other);
  }
  [[nodiscard]] std::string command(const Bindable& e) const override { return pick().command(e); }
  [[nodiscard]] std::string segment(std::string_view t) const override { return pick().segment(t); }
  [[nodiscard]] bool rtl() const override { return arabic; }
  [[nodiscard]] std::string visual(std::string_view t) const override { return pick().visual(t); }
  [[nodiscard]] std::string language() const override { return pick().language(); }

 private:
  [[nodiscard]] const FakeText& pick() const { return arabic ? ar_ : en_; }
  FakeText en_;
  FakeText ar_ = FakeText::arabic();
};

}  // namespace vt::keymap::ui::testing
