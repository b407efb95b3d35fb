/*
 * Supplies font menus with the active document's families and turns a pick into one text command.
 * The document's scope selects the fonts, whose families are filtered, sorted and kept in a single
 * remembered slot shared by all callers behind a mutex. A pick takes its own style or a default
 * from the family's styles, and both names are sent together. The same scoped fonts can also be
 * wrapped as a source for the kinds reader.
 */
#include "app-ui/chrome/font_menu/data.h"
#include "app-ui/chrome/font_menu/kinds.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

#include "app-ui/kit/app_core.h"
#include "base/json.h"
#include "doc/document.h"
#include "engine/session.h"

namespace vt::app_ui::panels::font_menu {

using Json = base::json::Value;

std::uint32_t font_scope(const AppCore& app) {
  const engine::DocState* state = app.session.active();
  return state ? state->doc->font_scope : 0;
}

fonts::ScopedFonts fonts(const AppCore& app) { return fonts::FontDb::global().scoped(font_scope(app)); }

bool english_names(const AppCore& app) { return app.session.prefs.show_font_names_in_english; }

std::vector<fonts::FamilyInfo> menu_order(std::vector<fonts::FamilyInfo> families, bool english) {
  std::erase_if(families, [](const fonts::FamilyInfo& f) { return f.name.starts_with('.'); });
  fonts::group::sort_for_menu(families, english);
  return families;
}

namespace {

// The whole key: a scope number is never reused, but its document set can be released while the
// number is still asked for, so the set itself is held and compared too.
struct MenuKey {
  const fonts::FontDb* db = nullptr;
  std::uint32_t scope = 0;
  fonts::SharedFaceList document;
  bool english = false;
  std::uint64_t generation = 0;
  friend bool operator==(const MenuKey&, const MenuKey&) = default;
};

// One slot only: going back and forth between two scopes rebuilds the list each time. The key and
// the families are replaced together under the mutex, and an empty key matches no request.
struct MenuMemo {
  std::mutex mutex;
  std::optional<MenuKey> key;
  FamilyList families;
};

MenuMemo& memo() {
  static MenuMemo m;
  return m;
}

std::atomic<std::uint64_t> builds{0};

}  // namespace

FamilyList font_menu(const fonts::ScopedFonts& fonts, std::uint32_t scope, bool english) {
  // The generation is read before the list: a face loaded meanwhile raises it, so the list stored
  // here is at worst older than its key says only until the next call, which misses.
  MenuKey key{&fonts.db(), scope, fonts.document_faces(), english, fonts.db().generation()};
  // The lock is dropped while the list is built, so a slow build doesn't block other callers. Two
  // threads may then miss together and both build; the later one to finish fills the slot.
  MenuMemo& m = memo();
  {
    const std::lock_guard hold(m.mutex);
    if (m.key == key) return m.families;
  }
  auto list = std::make_shared<const std::vector<fonts::FamilyInfo>>(menu_order(fonts.family_infos(), english));
  builds.fetch_add(1, std::memory_order_relaxed);
  const std::lock_guard hold(m.mutex);
  m.key = std::move(key);
  // Callers share the list and can't alter it. One handed out earlier stays valid after the slot
  // is replaced, as its holders keep it alive.
  m.families = list;
  return list;
}

FamilyList font_menu(const AppCore& app) { return font_menu(fonts(app), font_scope(app), english_names(app)); }

std::uint64_t font_menu_builds() { return builds.load(std::memory_order_relaxed); }

std::string font_label(const std::vector<fonts::FamilyInfo>& families, std::string_view family, bool english) {
  const auto it = std::ranges::find(families, family, &fonts::FamilyInfo::name);
  return it != families.end() ? it->label(english) : std::string(family);
}

std::string font_label(const AppCore& app, const std::vector<fonts::FamilyInfo>& families,
                       std::string_view family) {
  return font_label(families, family, english_names(app));
}

std::string style_shown(std::string_view style) {
  // 1.
  if (style.empty()) return "\u2014";
  // 2.
  const std::size_t brace = style.find('{');
  if (brace == std::string_view::npos) return std::string(style);
  // "Text {Bold }}" leaves "Bold }}" here, loses the braces, is trimmed to "Bold" and is shown as
  // "(Bold)".
  std::string_view inner = style.substr(brace + 1);
  while (!inner.empty() && inner.back() == '}') inner.remove_suffix(1);
  constexpr std::string_view k_space = " \t\r\n\f\v";
  const std::size_t first = inner.find_first_not_of(k_space);
  inner = first == std::string_view::npos ? std::string_view{} : inner.substr(first);
  // For a blank inside, find_last_not_of returns npos, and adding 1 wraps it to 0, so "{ }" is
  // shown as "()".
  inner = inner.substr(0, inner.find_last_not_of(k_space) + 1);
  return "(" + std::string(inner) + ")";
}

std::string pick_style(const FontPick& pick, const std::vector<std::string>& styles) {
  // 1.
  if (pick.style) return *pick.style;
  // 3.
  if (std::ranges::find(styles, "Regular") != styles.end()) return "Regular";
  // 4.
  return styles.empty() ? std::string() : styles.front();
}

std::string pick_style(const AppCore& app, const FontPick& pick) {
  // Answered first so that the database isn't asked for styles the pick doesn't need.
  if (pick.style) return *pick.style;
  // 2.
  return pick_style(pick, fonts(app).styles(pick.family));
}

void apply_font(AppCore& app, const FontPick& pick) {
  const std::string style = pick_style(app, pick);
  (void)app.run("type.char", Json{{"attrs", Json{{"fontFamily", pick.family}, {"fontStyle", style}}}});
}

KindSource source_of(const fonts::ScopedFonts& fonts) {
  // Both functions share this copy, so the source stays usable on a worker thread after the
  // caller's object is gone.
  auto held = std::make_shared<const fonts::ScopedFonts>(fonts);
  return {[held] { return held->families(); }, [held](std::string_view family) { return held->family_kind(family); }};
}

}  // namespace vt::app_ui::panels::font_menu
