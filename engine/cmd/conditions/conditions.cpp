/*
 * A condition exists in two places: as a record in the document's `conditions`, and as a name in
 * the character formats of the runs it is applied to. The name is the only link between them, so
 * `options` (when renaming) and `remove` change the record and then let `rename_everywhere` bring
 * the formats into line within the same edit. `create` touches the records alone and `apply` the
 * formats alone. Both ways of changing a format end in `store`, which decides how an empty list is
 * kept.
 */
#include "engine/cmd/conditions/conditions.h"

#include "base/json.h"

#include <algorithm>
#include <cmath>

#include "doc/condition_names.h"
#include "doc/document.h"
#include "doc/mark_records.h"
#include "doc/white_space.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/cmd/text/format.h"
#include "engine/session.h"

namespace vt::engine::cmd::conditions {
namespace json = base::json;

namespace {

bool lists(const doc::CharFormat& f, std::string_view name) {
  // Null means the attribute is not set on this run, which counts as carrying no condition.
  const doc::Texts* names = f.over.conditions();
  return names != nullptr && std::ranges::find(*names, name) != names->end();
}

/// Stores the list, or unsets the attribute when it is empty.
void store(doc::CharFormat& f, doc::Texts list) {
  // Having no condition thus has one form, the unset attribute, and callers may pass whatever list
  // is left over.
  if (list.empty())
    f.over.clear(doc::CharAttr::conditions);
  else
    f.over.set_conditions(std::move(list));
}

// Answers for the runs of the given story object alone; `rename_everywhere` asks it again for each
// text it visits.
bool own_text_lists(const doc::Story& story, std::string_view name) {
  // Piece by piece: a run cut by a piece boundary is looked at twice, which the answer allows.
  for (const auto& piece : story.pieces())
    for (const doc::CharRun& r : piece->runs)
      if (lists(r.format, name)) return true;
  return false;
}

// A value of another type counts as absent: "visible": 0 does not mean false but leaves the
// caller's default in force.
std::optional<bool> bool_param(const json::Value& params, std::string_view key) {
  const json::Value* v = member(params, key);
  if (v == nullptr || !v->is_boolean()) return std::nullopt;
  return v->get<bool>();
}

json::Value color_json(const std::array<std::uint8_t, 3>& c) { return json::Value::array({c[0], c[1], c[2]}); }

// The pointer leads into `d.conditions` and holds only until that list changes.
const doc::Condition* find(const doc::Document& d, std::string_view name) {
  const auto it = std::ranges::find(d.conditions, name, &doc::Condition::name);
  return it == d.conditions.end() ? nullptr : &*it;
}

EngineError exists(std::string_view id, std::string_view name) {
  return bad(id, fmt::format("a condition named `{}` exists", name));
}
EngineError missing(std::string_view id, std::string_view name) {
  return bad(id, fmt::format("no condition `{}`", name));
}

CmdResult list(Session& session, const json::Value&) {
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  json::Value out = json::Value::array();
  for (const doc::Condition& c : (*state)->doc->conditions)
    out.push_back(json::Value::object({{"name", c.name}, {"color", color_json(c.color)}, {"visible", c.visible}}));
  return out;
}

CmdResult create(Session& session, const json::Value& params) {
  constexpr std::string_view id = "condition.new";
  // 1.
  const std::string name(doc::trim_white_space(str_param(params, "name").value_or("")));
  if (name.empty()) return std::unexpected(bad(id, "`name` required"));
  // 2.
  const std::optional<std::array<std::uint8_t, 3>> color = color_param(params);
  const bool visible = bool_param(params, "visible").value_or(true);
  // The name is tested inside the edit, against the list about to grow. Without a usable "color"
  // the number of existing conditions picks the palette entry, so the first condition gets entry 0
  // and the choice wraps round after the last.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // 3.
    if (find(d, name) != nullptr) return std::unexpected(exists(id, name));
    // 4.
    d.conditions.push_back(doc::Condition{name, color.value_or(k_palette[d.conditions.size() % k_palette.size()]), visible});
    // 5.
    return json::Value::object({{"name", name}});
  });
}

CmdResult options(Session& session, const json::Value& params) {
  constexpr std::string_view id = "condition.options";
  // 1.
  const std::string name = str_param(params, "name").value_or("");
  std::optional<std::string> to(doc::trim_white_space(str_param(params, "to").value_or("")));
  // A rename to the same name must become no rename, or the search for a clash below would find
  // the condition itself and refuse the request.
  if (to->empty() || *to == name) to.reset();
  const std::optional<std::array<std::uint8_t, 3>> color = color_param(params);
  const std::optional<bool> visible = bool_param(params, "visible");
  // 2. Checked on the active document first, so that a request equal to what is there records
  // no step and gives no new revision.
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::Document& now = *(*state)->doc;
  // Tested before the condition itself is looked up, so an unknown "name" with a taken "to"
  // reports the clash.
  if (to && find(now, *to) != nullptr) return std::unexpected(exists(id, *to));
  const doc::Condition* current = find(now, name);
  if (current == nullptr) return std::unexpected(missing(id, name));
  if (!to && (!color || *color == current->color) && (!visible || *visible == current->visible)) return ok();
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // The lookup above found this name in the active document, so `it` is used without a test for
    // the end.
    const auto it = std::ranges::find(d.conditions, name, &doc::Condition::name);
    // 3.
    if (color) it->color = *color;
    if (visible) it->visible = *visible;
    // 4.
    if (to) {
      it->name = *to;
      // `name` is a copy made from the parameters and still holds the old name, although the
      // record was renamed just above.
      rename_everywhere(d, name, to);
    }
    // 5.
    return ok();
  });
}

CmdResult remove(Session& session, const json::Value& params) {
  constexpr std::string_view id = "condition.delete";
  // 1.
  const std::string name = str_param(params, "name").value_or("");
  // An unknown name erases nothing and returns before any format is touched. For a known one,
  // passing no new name makes `rename_everywhere` take it out of the runs, which keep their text.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // 2.
    if (std::erase_if(d.conditions, [&](const doc::Condition& c) { return c.name == name; }) == 0)
      return std::unexpected(missing(id, name));
    // 3.
    rename_everywhere(d, name, std::nullopt);
    // 4.
    return ok();
  });
}

// Without a name, "on" has no effect: "only" then empties the lists, and without "only" they stay
// as they are. A name has to belong to an existing condition, even for switching it off.
CmdResult apply(Session& session, const json::Value& params) {
  constexpr std::string_view id = "condition.apply";
  // 1.
  const std::optional<std::string> name = str_param(params, "name");
  const bool on = bool_param(params, "on").value_or(true);
  const bool only = bool_param(params, "only").value_or(false);
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  // 2.
  if (name && find(*(*state)->doc, *name) == nullptr) return std::unexpected(missing(id, *name));
  // 3.
  const std::vector<text::Target> targets = text::format_targets_pub(session);
  // 4.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    for (const text::Target& t : targets) {
      // The two ends may come in either order: 9 and 4 become the range 4 to 9.
      const auto [start, end] = std::minmax(t.start, t.end);
      // A bare insertion point covers no characters, so it is passed over.
      if (start == end) continue;
      doc::Story* story = d.text_story_mut(t.story, t.cell);
      // A target whose text cannot be found is skipped and the others are still formatted.
      if (story == nullptr) continue;
      // `applied` builds a list of its own, so `store` can replace the one it was computed from.
      story->format_chars(start, end,
                          [&](doc::CharFormat& f) { store(f, applied(f.over.conditions(), name, on, only)); });
    }
    // 5.
    return ok();
  });
}

}  // namespace

// Unusable input gives no value instead of an error, so `create` falls back to its palette and
// `options` keeps the colour. Entries after the third are ignored, and [300, -5, 127.9] becomes
// 255, 0, 127.
std::optional<std::array<std::uint8_t, 3>> color_param(const json::Value& params) {
  const json::Value* v = member(params, "color");
  if (v == nullptr || !v->is_array() || v->size() < 3) return std::nullopt;
  std::array<std::uint8_t, 3> out{};
  for (std::size_t i = 0; i < 3; ++i) {
    const json::Value& c = (*v)[i];
    if (!c.is_number()) return std::nullopt;
    const double x = c.get<double>();
    // NaN cannot come from JSON; clamp first so the cast is defined.
    out[i] = static_cast<std::uint8_t>(std::trunc(std::clamp(x, 0.0, 255.0)));
  }
  return out;
}

bool carries(const doc::Story& story, std::string_view name) {
  // The binary search relies on `carried_conditions` giving its names in ascending order.
  return std::ranges::binary_search(doc::carried_conditions(story), name);
}

void rename_everywhere(doc::Document& document, std::string_view from, const std::optional<std::string>& to) {
  // The ids are gathered first because `story_mut` works on the same `stories` the loop walks. It
  // also means that only stories carrying the name are opened for change.
  std::vector<doc::StoryId> carrying;
  for (const auto& [sid, story] : *document.stories)
    if (carries(*story, from)) carrying.push_back(sid);
  for (const doc::StoryId sid : carrying) {
    document.story_mut(sid)->for_each_text_mut([&](doc::Story& s) {
      // A story can carry the name in just one of its texts; the others are left without an edit.
      if (!own_text_lists(s, from)) return;
      s.edit_formats([](doc::ParaFormat&) {},
                     [&](doc::CharFormat& f) {
                       const doc::Texts* names = f.over.conditions();
                       if (names == nullptr) return;
                       doc::Texts next;
                       // Rebuilt in order, so each name keeps its place: renaming B to X turns [A,
                       // B, C] into [A, X, C], and deleting B gives [A, C].
                       for (const std::string& n : *names) {
                         if (n != from)
                           next.push_back(n);
                         else if (to)
                           next.push_back(*to);
                       }
                       // If the deleted condition was the only one, `next` is empty here and the
                       // attribute is unset.
                       store(f, std::move(next));
                     });
    });
  }
}

// From [A, B], switching A on gives [B, A], switching it off gives [B], and A with `only` gives
// [A]. `only` without a name gives an empty list.
doc::Texts applied(const doc::Texts* list, const std::optional<std::string>& name, bool on, bool only) {
  doc::Texts out = only || list == nullptr ? doc::Texts{} : *list;
  if (name) {
    // Erased even when it is about to be added, so applying a condition twice does not list it
    // twice; it moves to the end instead.
    std::erase(out, *name);
    if (on) out.push_back(*name);
  }
  return out;
}

std::vector<CommandSpec> specs() {
  // Used for "condition.new" alone. "condition.apply" is also the one command here that asks for
  // `has_text`, since it works on the selected text; the others need just a document.
  const std::vector<std::string_view> menu = {"Window", "Type & Tables", "Conditional Text"};
  return {
      CommandSpec{.id = "condition.list", .label = "Conditions", .params = "{} → [{name, color, visible}]",
                  .available = has_doc, .run = list},
      row(std::nullopt, "condition.new", "New Condition…", menu, "{name, color?: [r, g, b], visible?} → {name}",
          has_doc, create, true, true),
      row(std::nullopt, "condition.options", "Condition Options…", {},
          "{name, to?: new name, color?: [r, g, b], visible?: bool}", has_doc, options, true, true),
      row(std::nullopt, "condition.delete", "Delete Condition", {}, "{name} — the text it was applied to stays (shown)",
          has_doc, remove, true, true),
      row(std::nullopt, "condition.apply", "Apply Condition", {},
          "{name, on?: bool (default true), only?: bool (remove the others)} — to the selected text; `name: null` "
          "with `only` removes all",
          has_text, apply, true, true),
  };
}

}  // namespace vt::engine::cmd::conditions
