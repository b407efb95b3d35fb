// The Ink Manager ("ink.list", "ink.options") and the Swatches panel's colour groups. The ink
// answers come from the same ink set the PDF export prints with, so the two never disagree.

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>

#include "base/json.h"
#include "color/swatch.h"
#include "doc/color_group.h"
#include "doc/document.h"
#include "doc/white_space.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/style/swatch_manage.h"
#include "engine/session.h"
#include "prepress/inks.h"

namespace vt::engine::cmd::style {
namespace json = base::json;

namespace {

// Command ids handed to `bad`, so that a refusal carries the command it came from.
constexpr std::string_view k_ink_options = "ink.options";
constexpr std::string_view k_new_group = "swatch.newColorGroup";
constexpr std::string_view k_move = "swatch.moveToGroup";
constexpr std::string_view k_ungroup = "swatch.ungroupColorGroup";
constexpr std::string_view k_rename_group = "swatch.renameColorGroup";

// An unknown name gives false just as a process swatch does, so callers need no separate check
// that the swatch exists.
bool is_spot_ink(const doc::Document& d, std::string_view name) {
  const color::Swatch* s = d.swatch(name);
  return s && prepress::inks::is_spot(*s);
}

/// The string elements of the array under `key`, each once, in order; none for anything else.
std::vector<std::string> names_param(const json::Value& params, std::string_view key) {
  std::vector<std::string> out;
  // Parameters that aren't an object count as holding no names, because the lookup below needs an
  // object.
  if (!params.is_object()) return out;
  const auto it = params.find(key);
  if (it == params.end() || !it->is_array()) return out;
  std::unordered_set<std::string> seen;
  for (const json::Value& v : *it)
    if (v.is_string() && seen.insert(v.get<std::string>()).second) out.push_back(v.get<std::string>());
  return out;
}

// False for a name without a swatch as well as for a locked swatch.
bool groupable(const doc::Document& d, std::string_view name) {
  const color::Swatch* s = d.swatch(name);
  return s && !s->locked;
}

/// Takes the swatches out of every group, so that each stays in one group at most.
void ungroup_swatches(doc::Document& d, const std::vector<std::string>& names) {
  // Views into `names`, which outlives this set; the set just makes each membership test quick.
  const std::unordered_set<std::string_view> out(names.begin(), names.end());
  for (doc::ColorGroup& g : d.color_groups)
    std::erase_if(g.swatches, [&](const std::string& s) { return out.contains(s); });
}

// The pointer goes into the `color_groups` vector, so adding or removing a group can invalidate
// it; changing a group's swatches doesn't.
doc::ColorGroup* group_named(doc::Document& d, std::string_view name) {
  const auto it = std::ranges::find(d.color_groups, name, &doc::ColorGroup::name);
  return it == d.color_groups.end() ? nullptr : &*it;
}

}  // namespace

// Reads the document without opening an edit and answers in swatch order, leaving out swatches
// that aren't spots.
CmdResult ink_list(Session& session, const json::Value&) {
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::Document& d = *(*state)->doc;
  // Built once before the loop, since the answers for the individual inks are all worked out
  // against the same set.
  const prepress::InkSet set = prepress::inks::ink_set(d);
  json::Value inks = json::Value::array();
  for (const color::Swatch& s : *d.swatches) {
    if (!prepress::inks::is_spot(s)) continue;
    json::Value alias = nullptr;
    const auto pair = std::ranges::find_if(d.inks.aliases, [&](const auto& p) { return p[0] == s.name; });
    if (pair != d.inks.aliases.end()) alias = (*pair)[1];
    // Taken from `spot_output`, not from the stored `to_process` list, so it is the worked-out
    // result for the ink that is reported.
    inks.push_back(json::Value{{"name", s.name},
                               {"process", prepress::inks::spot_output(d, set, s.name).to_process},
                               {"alias", std::move(alias)}});
  }
  return json::Value{{"allToProcess", d.inks.all_to_process}, {"inks", std::move(inks)}};
}

// Parameters are read before the edit, and a value of the wrong type counts as absent:
// "allToProcess": "yes" leaves the setting as it is.
CmdResult ink_options(Session& session, const json::Value& params) {
  const bool object = params.is_object();
  const std::optional<bool> all = object && params.contains("allToProcess") && params["allToProcess"].is_boolean()
                                      ? std::optional<bool>(params["allToProcess"].get<bool>())
                                      : std::nullopt;
  const std::optional<std::string> ink = str_param(params, "ink");
  const std::optional<bool> to_process = object && params.contains("toProcess") && params["toProcess"].is_boolean()
                                             ? std::optional<bool>(params["toProcess"].get<bool>())
                                             : std::nullopt;
  // Null and absent differ here: null removes the ink's alias, while a missing key leaves it
  // alone.
  const bool alias_null = object && params.contains("alias") && params["alias"].is_null();
  const std::optional<std::string> alias = str_param(params, "alias");
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // 1., 2.
    if (all) d.inks.all_to_process = *all;
    // Without an ink there is nothing for `toProcess` or `alias` to act on, so they are ignored.
    if (!ink) return ok();
    // 3., 4.
    if (!is_spot_ink(d, *ink)) return std::unexpected(bad(k_ink_options, fmt::format("`{}` isn't a spot ink", *ink)));
    // Both ends of an alias must be spot inks, and an ink can't stand for itself.
    if (alias && (*alias == *ink || !is_spot_ink(d, *alias)))
      return std::unexpected(bad(k_ink_options, fmt::format("can't alias to `{}`", *alias)));
    // 5.
    if (to_process) {
      // Erasing first keeps the ink in the list at most once: sending true twice still leaves one
      // entry, and false leaves none.
      std::erase(d.inks.to_process, *ink);
      if (*to_process) d.inks.to_process.push_back(*ink);
    }
    // 6. The loop is looked for in the ink set of the working copy, the ink's old alias gone.
    const auto own = [&](const std::array<std::string, 2>& p) { return p[0] == *ink; };
    if (alias_null) std::erase_if(d.inks.aliases, own);
    if (alias) {
      // The old alias goes before the set is built, or it would take part in the loop test for its
      // own replacement. With A aliased to B, asking for B to A still finds A's entry and is
      // refused.
      std::erase_if(d.inks.aliases, own);
      prepress::InkSet set = prepress::inks::ink_set(d);
      const auto from = set.lookup(*ink), to = set.lookup(*alias);
      if (from && to && !set.alias(*from, *to))
        return std::unexpected(
            bad(k_ink_options, fmt::format("aliasing `{}` to `{}` would make a loop", *ink, *alias)));
      d.inks.aliases.push_back({*ink, *alias});
    }
    return ok();
  });
}

// Checks the names and settles the group's name before changing anything, then moves the swatches
// out of their old groups into the new one.
CmdResult new_color_group(Session& session, const json::Value& params) {
  const std::vector<std::string> names = names_param(params, "swatches");
  const std::optional<std::string> name = str_param(params, "name");
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // 1.
    for (const std::string& n : names)
      if (!groupable(d, n)) return std::unexpected(bad(k_new_group, fmt::format("`{}` can't go in a group", n)));
    // 2.
    std::string group;
    // A requested name that is taken is an error, whereas a generated one moves on to the next
    // number.
    if (name) {
      if (group_named(d, *name)) return std::unexpected(bad(k_new_group, fmt::format("a group named `{}` exists", *name)));
      group = *name;
    } else {
      // Takes the lowest free number: with "Color Group 1" and "Color Group 3" present, the result
      // is "Color Group 2". It ends because the document has finitely many groups.
      for (std::size_t n = 1;; ++n) {
        group = fmt::format("Color Group {}", n);
        if (!group_named(d, group)) break;
      }
    }
    // 3.
    ungroup_swatches(d, names);
    // The names go in unfiltered because each passed `groupable` above. An empty list makes an
    // empty group.
    d.color_groups.push_back(doc::ColorGroup{group, names});
    // 4.
    return json::Value{{"name", std::move(group)}};
  });
}

// Without a group this just takes the swatches out of the groups they are in.
CmdResult move_to_group(Session& session, const json::Value& params) {
  const std::vector<std::string> names = names_param(params, "swatches");
  const std::optional<std::string> group = str_param(params, "group");
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // 1.
    if (group && !group_named(d, *group))
      return std::unexpected(bad(k_move, fmt::format("no color group `{}`", *group)));
    // 2.
    ungroup_swatches(d, names);
    // 3.
    if (group) {
      doc::ColorGroup* into = group_named(d, *group);
      // Names that can't be grouped are skipped without an error, though they were already taken
      // out of their groups. The rest go at the end in the given order: moving A within A, B, C
      // gives B, C, A.
      for (const std::string& n : names)
        if (groupable(d, n)) into->swatches.push_back(n);
    }
    return ok();
  });
}

// Removes the group record alone. It held swatch names, so the swatches stay in the document.
CmdResult ungroup_color_group(Session& session, const json::Value& params) {
  const std::string name = str_param(params, "name").value_or("");
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    if (std::erase_if(d.color_groups, [&](const doc::ColorGroup& g) { return g.name == name; }) == 0)
      return std::unexpected(bad(k_ungroup, fmt::format("no color group `{}`", name)));
    return ok();
  });
}

CmdResult rename_color_group(Session& session, const json::Value& params) {
  const std::string name = str_param(params, "name").value_or("");
  // Trimmed before the checks, so " Brand " becomes "Brand" and a name of spaces counts as empty.
  // The result is copied into its own string because the temporary from `str_param` ends with this
  // statement.
  const std::string to(doc::trim_white_space(str_param(params, "to").value_or("")));
  // The new name is tested before the old one is looked up, so renaming a group to its present
  // name is refused as taken.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // 1.
    if (to.empty() || group_named(d, to))
      return std::unexpected(bad(k_rename_group, fmt::format("can't rename to `{}`", to)));
    // 2.
    doc::ColorGroup* group = group_named(d, name);
    if (!group) return std::unexpected(bad(k_rename_group, fmt::format("no color group `{}`", name)));
    group->name = to;
    return ok();
  });
}

}  // namespace vt::engine::cmd::style
