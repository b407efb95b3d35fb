// Paragraph formatting: "type.para", the alignment commands and the two paragraph toggles of
// vertical text.

#include "base/json.h"

#include "doc/document.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/style/grep_checks.h"
#include "engine/cmd/text/format.h"
#include "engine/session.h"

namespace vt::engine::cmd::text {
namespace json = base::json;

namespace {

constexpr std::string_view k_type_para = "type.para";

}  // namespace

// Works in two passes: the values are first read once to refuse bad ones before the edit, then
// read again for each paragraph. Parameters that are no object count as an empty one.
CmdResult format_paras(Session& session, const json::Value& v) {
  // 1.
  const json::Value m = v.is_object() ? v : json::Value::object();
  // 2. Checked against the defaults; each paragraph reads the values again over its own below.
  doc::ParaAttrs checked;
  const doc::ParaProps defaults;
  for (const auto& [key, value] : m.items())
    if (auto set = checked.set_json_over(key, value, defaults); !set)
      return std::unexpected(bad(k_type_para, set.error().message));
  // 3.
  if (auto grep = style::check_grep_styles(k_type_para, checked); !grep) return std::unexpected(std::move(grep.error()));
  // 4.
  std::vector<std::string> cleared;
  // Null means "remove the paragraph's own value". These keys are collected apart and applied
  // after the merge, so that the removal has the last word.
  for (const auto& [key, value] : m.items())
    if (value.is_null()) cleared.push_back(key);
  // 5.
  const std::vector<Target> targets = format_targets(session);
  // 6.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // Holds a reference to the style sheets of its own while the stories of `d` are changed.
    const base::Shared<doc::Styles> styles = d.styles;
    for (const Target& t : targets) {
      doc::Story* text = d.text_story_mut(t.story, t.cell);
      if (!text) continue;
      text->format_paras(t.start, t.end, [&](doc::ParaFormat& f) {
        const doc::ParaProps base = styles->resolve_para(f).first;
        doc::ParaAttrs own = checked;
        // The result is dropped because the same keys and values have passed the check in step 2.
        for (const auto& [key, value] : m.items()) (void)own.set_json_over(key, value, base);
        f.para.merge(own);
        for (const std::string& key : cleared) (void)f.para.set_json(key, json::Value(nullptr));
      });
    }
    return ok();
  });
}

// A null `on` counts as absent. The chosen value goes through `format_paras`, so all targets get
// the same one.
CmdResult para_toggle(Session& session, const json::Value& params, std::string_view id, std::string_view key) {
  // 1.
  std::optional<bool> on;
  if (params.is_object() && params.contains("on")) {
    const json::Value& v = params["on"];
    if (v.is_boolean())
      on = v.get<bool>();
    else if (!v.is_null())
      return std::unexpected(bad(id, "`on` must be true or false"));
  }
  // 2. Decided once, from the first target's paragraph.
  if (!on) {
    // Stays true when there is no target, no active document or no paragraph to read.
    on = true;
    const std::vector<Target> targets = format_targets(session);
    const DocState* state = session.active();
    const doc::Story* text =
        targets.empty() || !state ? nullptr : state->doc->text_story(targets.front().story, targets.front().cell);
    if (text) {
      const std::size_t index = text->para_at(targets.front().start);
      if (index < text->para_count()) {
        const doc::ParaProps resolved = state->doc->styles->resolve_para(text->para_format(index)).first;
        // Example: with the first paragraph on and the second off, both end up off. The value read
        // is the resolved one, so a setting that comes from the style flips too.
        on = !(key == "rotateRoman" ? resolved.rotate_roman : resolved.roman_word_break);
      }
    }
  }
  // 3.
  json::Value attrs = json::Value::object();
  attrs[std::string(key)] = *on;
  return format_paras(session, attrs);
}

}  // namespace vt::engine::cmd::text
