// "swatch.delete" and "swatch.addUnnamed".
//
// Deleting a swatch that something still paints with would leave text and objects naming a colour
// that no longer exists, and a later swatch of that name would silently take them over. So a swatch
// still referenced becomes an unnamed colour (hidden, not named) of the same value, and every
// reference follows it; only a swatch referenced nowhere is removed.

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include <fmt/format.h>

#include "base/json.h"
#include "color/swatch.h"
#include "doc/document.h"
#include "doc/swatch_refs.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/style/swatch_manage.h"
#include "engine/cmd/style/swatches.h"
#include "engine/cmd/text/format.h"
#include "engine/session.h"

namespace vt::engine::cmd::style {
namespace json = base::json;

namespace {

constexpr std::string_view k_delete = "swatch.delete";

/// Whether the pending typing format of the active document paints with the swatch.
bool typing_uses(const Session& session, std::string_view name) {
  const DocState* state = session.active();
  const TypingFormat* format = session.typing_format.get();
  if (!state || !format || format->doc_view != state->view_id) return false;
  const doc::CharAttrs& a = format->attrs;
  for (const std::string* v : {a.fill(), a.stroke(), a.underline_color(), a.strikethrough_color()})
    if (v && *v == name) return true;
  return false;
}

/// The ink manager's entries for the swatch's own ink: settings of the ink, not uses of it.
std::size_t own_ink_entries(const doc::InkManager& inks, std::string_view name) {
  std::size_t n = static_cast<std::size_t>(std::ranges::count(inks.to_process, name));
  for (const auto& pair : inks.aliases) n += pair[0] == name ? 1 : 0;
  return n;
}

/// The name an unnamed swatch of this value asks for.
std::string unnamed_base(const color::Swatch& s) {
  return std::visit(
      [](const auto& v) -> std::string {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, color::SwatchColor>)
          return color::value_name(v.color);
        else if constexpr (std::is_same_v<V, color::SwatchGradient>)
          return "Gradient";
        else if constexpr (std::is_same_v<V, color::SwatchTint>)
          return fmt::format("{} {}%", v.base, std::lround(std::clamp(v.tint, 0.0f, 1.0f) * 100.0f));
        else if constexpr (std::is_same_v<V, color::SwatchPaper>)
          return "Paper";
        else if constexpr (std::is_same_v<V, color::SwatchRegistration>)
          return "Registration";
        else
          return "None";
      },
      s.value);
}

/// The unnamed swatch already showing this value, when there is one.
const color::Swatch* unnamed_with(const doc::Document& d, const color::SwatchValue& value) {
  for (const color::Swatch& s : *d.swatches)
    if (s.hidden && !s.named && !s.locked && s.value == value) return &s;
  return nullptr;
}

}  // namespace

CmdResult add_unnamed(Session& session, const json::Value&) {
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    const std::size_t hidden =
        static_cast<std::size_t>(std::ranges::count_if(*d.swatches, [](const color::Swatch& s) { return s.hidden; }));
    for (std::size_t i = 0; hidden > 0 && i < d.swatches->size(); ++i)
      if ((*d.swatches)[i].hidden) d.swatches_mut()[i].hidden = false;
    return json::Value{{"added", hidden}};
  });
}

CmdResult delete_swatch(Session& session, const json::Value& params) {
  const std::string name = str_param(params, "name").value_or("");
  const bool typed = typing_uses(session, name);
  std::optional<std::string> renamed;
  CmdResult done = session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    const color::Swatch* first = d.swatch(name);
    if (!first) return ok();
    // 1.
    if (first->locked) return std::unexpected(bad(k_delete, "special swatches can't be deleted"));
    const color::Swatch kept = *first;
    std::size_t index = 0;
    while (&(*d.swatches)[index] != first) ++index;
    // 2. Gradient stops keep their colours; a group member is no use of the swatch.
    d.forget_gradient_stop_swatch(name);
    for (doc::ColorGroup& group : d.color_groups) std::erase(group.swatches, name);
    const std::size_t own = own_ink_entries(d.inks, name);
    // An unnamed colour still in use already is what a deleted one becomes.
    if (kept.hidden && !kept.named) {
      if (typed || doc::count_swatch_refs(d, name) > own) return ok();
      d.swatches_mut().erase_if([&](const color::Swatch& s) { return s.name == name; });
      return ok();
    }
    d.swatches_mut().erase_if([&](const color::Swatch& s) { return s.name == name; });
    const color::Swatch* same = unnamed_with(d, kept.value);
    const std::string target = same ? same->name : unique_swatch_name(d, unnamed_base(kept));
    // The references are renamed as they are counted; when only the ink's own settings were
    // among them, nothing used the swatch and those settings go back as they were.
    const doc::InkManager inks = d.inks;
    const std::size_t hits = target == name ? doc::count_swatch_refs(d, name) : doc::rename_swatch_refs_counted(d, name, target);
    if (!typed && hits <= own) {
      d.inks = inks;
      return ok();
    }
    if (!same) {
      doc::SwatchList& list = d.swatches_mut();
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(index, list.size())),
                  color::Swatch{target, kept.value, false, false, true});
    }
    renamed = target;
    return ok();
  });
  if (done && renamed) text::rename_typing_swatch(session, name, *renamed);
  return done;
}

}  // namespace vt::engine::cmd::style
