// Character formatting: "type.char" and the commands built on it, the style-linked bold and
// italic, and the one check every setter of character attributes runs.

#include "base/json.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/utf8.h"
#include "doc/document.h"
#include "engine/cmd/object/object.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/text/format.h"
#include "engine/cmd/text/story.h"
#include "engine/cmd/xml/xml.h"
#include "engine/session.h"
#include "fonts/db.h"

namespace vt::engine::cmd::text {
namespace json = base::json;

namespace {

constexpr std::string_view k_type_char = "type.char";

/// The attribute object read: what it sets, and the keys it gives as null, in key order.
struct CharChange {
  doc::CharAttrs attrs;
  std::vector<std::string> cleared;
};

// A value that is no object counts as an empty change, not an error. The first refused key ends
// the reading, before the document is touched.
std::expected<CharChange, EngineError> read_char_change(const json::Value& v) {
  CharChange out;
  if (!v.is_object()) return out;
  for (const auto& [key, value] : v.items()) {
    if (auto set = out.attrs.set_json(key, value); !set) return std::unexpected(bad(k_type_char, set.error().message));
    if (value.is_null()) out.cleared.push_back(key);
  }
  // A run's tag is written as an element's name by the XML export.
  if (const std::string* tag = out.attrs.get<doc::CharAttr::xml_tag>(); tag && !tag->empty() && !xml::valid_name(*tag))
    return std::unexpected(bad(k_type_char, fmt::format("`{}` isn't a valid XML name", base::utf8::sanitize(*tag))));
  return out;
}

// Clearing comes after merging, so a key present in both ends up cleared. The result of the
// clearing call is dropped: read_char_change lists a key only after set_json has accepted null for
// it.
void merge_and_clear(doc::CharAttrs& over, const doc::CharAttrs& attrs, std::span<const std::string> cleared) {
  over.merge(attrs);
  for (const std::string& key : cleared) (void)over.set_json(key, json::Value(nullptr));
}

/// Whether the caret stands in an empty paragraph that ends in a return of its own (not the
/// story's last, empty paragraph).
bool in_empty_paragraph(const doc::Story& text, std::size_t at) {
  if (at >= text.len()) return false;
  // In a text of "ab", two returns and "cd", offset 3 gives a paragraph with start and end both 3,
  // its return being byte 3; offset 6 is the story's end and was turned away above.
  const doc::ParaSpan para = text.paras_touching(at, at).front();
  return para.start == at && para.end == at;
}

/// The recording at a caret; none when it does not apply (the caller then formats the targets).
std::optional<CmdResult> record_at_caret(Session& session, const json::Value& v, const CharChange& change,
                                         const Target& target) {
  const DocState* state = session.active();
  // 1, 2.
  if (!state->selection.text) return std::nullopt;
  const doc::Story* text = state->doc->text_story(target.story, target.cell);
  // An empty text holds its format in a run of its own, so the caller formats that run instead of
  // recording.
  if (!text || text->is_empty()) return std::nullopt;
  // 3.
  const bool empty_paragraph = in_empty_paragraph(*text, target.start);
  // 4.
  TypingFormat next;
  // A format already pending is added to, so a style chosen first and a size chosen next are both
  // kept for the typed text. A new one is tied to the current selection and view.
  if (const TypingFormat* pending = typing_format(session)) {
    next = *pending;
  } else {
    next.selection = *state->selection.text;
    next.doc_view = state->view_id;
  }
  // 5.
  next.attrs.merge(change.attrs);
  // 6. A key set again leaves the cleared keys; a key cleared again moves to their end.
  std::erase_if(next.cleared, [&](const std::string& key) {
    // Clears are applied after sets, so a key set now must leave the old list or its new value
    // would be lost. With keys A and B cleared earlier, setting A and clearing B leaves just B.
    const bool set_now = v.contains(key) && !v[key].is_null();
    return set_now || std::ranges::find(change.cleared, key) != change.cleared.end();
  });
  next.cleared.insert(next.cleared.end(), change.cleared.begin(), change.cleared.end());
  // 7.
  if (empty_paragraph) {
    // The empty paragraph's return takes just this change at once, while the record holds all that
    // is pending. A failed edit returns before the record is stored.
    const Target one[] = {target};
    auto edited = session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
      apply_char_attrs(d, one, change.attrs, change.cleared);
      return ok();
    });
    if (!edited) return edited;
  }
  // 8.
  session.typing_format = std::make_shared<TypingFormat>(std::move(next));
  return ok();
}

std::string text_at(const json::Value& v, std::string_view key) {
  if (!v.is_object()) return {};
  const auto it = v.find(key);
  return it != v.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// The checks run before any edit, so a refused change alters nothing. A lone target without length
// is first offered to record_at_caret; when that declines, it goes through the edit like a range.
CmdResult format_chars(Session& session, const json::Value& v) {
  // 1.
  auto change = read_char_change(v);
  if (!change) return std::unexpected(std::move(change.error()));
  // 2.
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  // 3.
  if (auto valid = validate_char_fill(*(*state)->doc, change->attrs, k_type_char); !valid)
    return std::unexpected(std::move(valid.error()));
  // 4, 5.
  const std::vector<Target> targets = format_targets(session);
  // 6.
  if (targets.size() == 1 && targets.front().start >= targets.front().end)
    if (auto recorded = record_at_caret(session, v, *change, targets.front())) return std::move(*recorded);
  // 7.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    apply_char_attrs(d, targets, change->attrs, change->cleared);
    return ok();
  });
}

void apply_char_attrs(doc::Document& document, std::span<const Target> targets, const doc::CharAttrs& attrs,
                      std::span<const std::string> cleared) {
  const auto change = [&](doc::CharFormat& f) { merge_and_clear(f.over, attrs, cleared); };
  for (const Target& t : targets) {
    // 1.
    doc::Story* text = document.text_story_mut(t.story, t.cell);
    if (!text) continue;
    // A target without length formats something in two cases only: an empty text, or an empty
    // paragraph, whose return is formatted as [start, start + 1). A caret amid other text changes
    // nothing here.
    if (t.start < t.end) {
      // 2.
      text->format_chars(t.start, t.end, change);
    } else if (text->is_empty()) {
      // 3. An empty text keeps one run of no length: the format typed text takes.
      text->edit_formats([](doc::ParaFormat&) {}, change);
      ++text->rev;
    } else if (in_empty_paragraph(*text, t.start)) {
      // 4.
      text->format_chars(t.start, t.start + 1, change);
    }
  }
}

std::expected<void, EngineError> validate_char_fill(const doc::Document& document, const doc::CharAttrs& attrs,
                                                    std::string_view id) {
  // 1. Written so that a size that is not a number is outside too.
  if (const double* size = attrs.size(); size && !(*size >= k_min_char_size && *size <= k_max_char_size))
    return std::unexpected(bad(id, fmt::format("size {}: {} to {} pt", *size, k_min_char_size, k_max_char_size)));
  // 2, 3.
  if (const std::string* fill = attrs.fill()) return object::known_swatch(document, *fill, id, "fill");
  return {};
}

CmdResult link_style(Session& session, const json::Value& params, bool bold) {
  const std::string_view id = bold ? "type.bold" : "type.italic";
  // 1.
  const CmdResult attrs = selection_attrs(session, json::Value::object());
  if (!attrs) return attrs;
  const json::Value chars = attrs->is_object() ? attrs->value("chars", json::Value()) : json::Value();
  const std::string family = text_at(chars, "fontFamily");
  const std::string style = text_at(chars, "fontStyle");
  // 2.
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const fonts::ScopedFonts faces = fonts::FontDb::global().scoped((*state)->doc->font_scope);
  const auto [weight, italic] = faces.traits_of(family, style);
  // 3.
  const auto on = params.is_object() && params.contains("on") && params["on"].is_boolean()
                      ? std::optional<bool>(params["on"].get<bool>())
                      : std::nullopt;
  // Without "on" the command toggles, going by the one style read for the selection: weight 400
  // turns bold on, 700 turns it off. The result is settled here once, so runs of mixed styles all
  // go the same way.
  const bool state_now = on ? *on : bold ? weight < 650 : !italic;
  // 4.
  const std::optional<bool> want_bold = bold ? std::optional<bool>(state_now) : std::nullopt;
  const std::optional<bool> want_italic = bold ? std::nullopt : std::optional<bool>(state_now);
  // 5.
  const std::vector<Target> targets = format_targets(session);
  // 6.
  if (targets.size() == 1 && targets.front().start >= targets.front().end) {
    // At a caret there is just one style to link, so its absence is a refusal. The found name goes
    // through format_chars, which can record it for the text typed next.
    const std::optional<std::string> found = faces.linked_style(family, style, want_bold, want_italic);
    if (!found) return std::unexpected(bad(id, fmt::format("{} has no style for that", family)));
    json::Value set = json::Value::object();
    set["fontStyle"] = *found;
    if (CmdResult formatted = format_chars(session, set); !formatted) return formatted;
    json::Value out = json::Value::object();
    out["on"] = state_now;
    out["fontStyle"] = *found;
    return out;
  }
  // 7. Only the paragraphs the target reaches are visited, each cut to it without its return.
  std::size_t changed = 0;
  CmdResult edited = session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    const doc::Styles& styles = *d.styles;
    for (const Target& t : targets) {
      doc::Story* text = d.text_story_mut(t.story, t.cell);
      if (!text) continue;
      for (const doc::ParaSpan& para : text->paras_touching(t.start, t.end)) {
        // With paragraphs [0, 5) and [6, 10) and a target [2, 9), the pieces are [2, 5) and [6,
        // 9); the return at 5 is left out. An empty paragraph gives from = to and is skipped.
        const std::size_t from = std::max(para.start, t.start), to = std::min(para.end, t.end);
        if (from >= to || para.index >= text->para_count()) continue;
        const doc::CharProps base = styles.resolve_para(text->para_format(para.index)).second;
        text->format_chars(from, to, [&](doc::CharFormat& f) {
          // Each run is resolved on its own, over the paragraph's properties, because a range can
          // mix families and the linked style depends on the family.
          const doc::CharProps run = styles.resolve_char(base, f);
          const std::optional<std::string> found =
              faces.linked_style(run.font_family, run.font_style, want_bold, want_italic);
          // A run whose family lacks the style, or that has it already, is left alone and not
          // counted; the command is refused only when no run changed at all.
          if (!found || *found == run.font_style) return;
          f.over.set_font_style(*found);
          ++changed;
        });
      }
    }
    // 8.
    if (changed == 0) return std::unexpected(bad(id, "nothing to change"));
    return ok();
  });
  if (!edited) return edited;
  json::Value out = json::Value::object();
  out["on"] = state_now;
  out["changed"] = changed;
  return out;
}

bool char_flag_on(const Session& session, CharFlag flag) {
  const std::vector<Target> targets = format_targets(session);
  const DocState* state = session.active();
  if (targets.empty() || !state) return false;
  const Target& t = targets.front();
  const doc::Story* text = state->doc->text_story(t.story, t.cell);
  if (!text) return false;
  // A range is asked one byte past its start and a caret at its own offset: [4, 9) asks at 5, a
  // caret at 4 asks at 4. This way a range answers for its first character.
  const doc::CharAttrs& over = text->char_format_at(t.start < t.end ? t.start + 1 : t.start).over;
  // The flag is read from the run's own overrides, so one that comes from a style counts as off
  // here, as does a flag that is not set.
  const bool* set = flag == CharFlag::kenten          ? over.kenten()
                    : flag == CharFlag::tate_chu_yoko ? over.tate_chu_yoko()
                                                      : over.warichu();
  return set && *set;
}

}  // namespace vt::engine::cmd::text
