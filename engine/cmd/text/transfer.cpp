// The Eyedropper with text selected, the fill and stroke swap, and breaking the link to a style.

#include "engine/cmd/text/transfer.h"

#include "base/json.h"

#include <fmt/format.h>

#include "compose/caret.h"
#include "compose/para_shape.h"
#include "doc/document.h"
#include "engine/cmd/object/object.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/text/caret.h"
#include "engine/cmd/text/format.h"
#include "engine/cmd/text/steps.h"
#include "engine/cmd/text/text.h"
#include "engine/session.h"

namespace vt::engine::cmd::text {
namespace json = base::json;

namespace {

// These ids label the refusals built with `bad`, so each has to equal the id of its row in
// `specs()`.
constexpr std::string_view k_pick_up = "type.pickUpFormat";
constexpr std::string_view k_swap = "type.swapFillStroke";
constexpr std::string_view k_break_link = "style.breakLink";
// Used both to look up the fallback attributes and as the style name stored in the paragraph. The
// two uses must agree, since the overrides are computed against the very style the paragraph ends
// up with.
constexpr std::string_view k_no_paragraph_style = "[No Paragraph Style]";

// Reports the names of the two styles that were picked up, not the overrides that came with them.
json::Value picked_result(const doc::CharFormat& chars, const doc::ParaFormat& para) {
  json::Value out = json::Value::object();
  out["paragraphStyle"] = para.style;
  out["style"] = chars.style;
  return out;
}

// One stretch of uniformly formatted text with the colors it is to receive. The pairs are worked
// out in full before the edit, so writing one cannot influence what is read for the next.
struct SwapPair {
  Target target;
  doc::CharAttrs colors;
};

/// The swap list's pairs for one target; "missing paragraph" or the fill's refusal.
std::expected<void, EngineError> add_swap_pairs(const doc::Document& d, const doc::Story& text, const Target& t,
                                                std::vector<SwapPair>& out) {
  const doc::Styles& styles = *d.styles;
  const auto add = [&](Target target, doc::CharAttrs colors) -> std::expected<void, EngineError> {
    // The new fill is the old stroke, and it has to be a swatch the document knows before it may
    // become a fill. The dereference holds because `swapped_colors` sets the fill every time.
    if (auto known = object::known_swatch(d, *colors.fill(), k_swap, "fill"); !known)
      return std::unexpected(std::move(known.error()));
    out.push_back({target, std::move(colors)});
    return {};
  };
  // An empty story has no runs, so the loop below would add nothing. Its format at offset 0 is
  // swapped instead, for the target as a whole.
  if (text.is_empty()) {
    if (text.para_count() == 0) return std::unexpected(bad(k_swap, "missing paragraph"));
    const doc::CharProps base = styles.resolve_para(text.para_format(0)).second;
    return add(t, swapped_colors(styles.resolve_char(base, text.char_format_at(0))));
  }
  // The paragraphs the range reaches, each with its line feed, so that returns swap too.
  for (const doc::ParaSpan& para : text.paras_touching(t.start, t.end)) {
    const std::size_t from = std::max(para.start, t.start);
    // The +1 takes in the paragraph return, and the two limits stop it at the end of the story and
    // of the target. For "ab\ncd" with the target 1..5, the pieces are 1..3, return included, and
    // 3..5.
    const std::size_t to = std::min(std::min(para.end + 1, text.len()), t.end);
    if (from >= to) continue;
    if (para.index >= text.para_count()) return std::unexpected(bad(k_swap, "missing paragraph"));
    const doc::CharProps base = styles.resolve_para(text.para_format(para.index)).second;
    // Colors are resolved per run because a fill may come from the paragraph style, the character
    // style or an override, and what gets swapped is the color that shows.
    for (const compose::shape::detail::FormatRun& run : compose::shape::detail::para_runs(text, from, to))
      if (auto added = add({t.cell, t.story, run.start, run.end}, swapped_colors(styles.resolve_char(base, *run.format)));
          !added)
        return added;
  }
  return {};
}

// A caret has no characters to recolor, so this resolves the format that typed text would take and
// hands the exchanged colors to `format_chars` as attributes.
CmdResult swap_at_caret(Session& session, const doc::Document& d, const Target& t) {
  const doc::Story* text = d.text_story(t.story, t.cell);
  if (!text) return std::unexpected(no_such_story(t.story));
  const std::size_t index = text->para_at(t.start);
  if (index >= text->para_count()) return std::unexpected(bad(k_swap, "missing paragraph"));
  const doc::CharProps base = d.styles->resolve_para(text->para_format(index)).second;
  auto typed = effective_char_format(session, t);
  if (!typed) return std::unexpected(std::move(typed.error()));
  const doc::CharProps resolved = d.styles->resolve_char(base, *typed);
  json::Value set = json::Value::object();
  set["fill"] = resolved.stroke;
  set["fillTint"] = resolved.stroke_tint;
  set["stroke"] = resolved.fill;
  set["strokeTint"] = resolved.fill_tint;
  return format_chars(session, set);
}

}  // namespace

// Reads from the resolved properties and writes to a separate object, so no temporary is needed
// for the exchange. Each tint travels with its color: a black fill at 50% and a red stroke at 100%
// become a red fill at 100% and a black stroke at 50%.
doc::CharAttrs swapped_colors(const doc::CharProps& resolved) {
  doc::CharAttrs out;
  out.set_fill(resolved.stroke);
  out.set_stroke(resolved.fill);
  out.set_fill_tint(resolved.stroke_tint);
  out.set_stroke_tint(resolved.fill_tint);
  return out;
}

CmdResult pick_up_format(Session& session, const json::Value& params) {
  // 1.
  const std::optional<std::uint64_t> frame = id_param(params, "frame");
  if (!frame) return std::unexpected(bad(k_pick_up, "missing frame"));
  const std::optional<geom::Point> point = point_param(params, "point");
  if (!point) return std::unexpected(bad(k_pick_up, "missing point"));
  // 2.
  const std::optional<TextHit> hit = hit_byte_with(session, doc::ItemId{*frame}, compose::hit_char, *point);
  if (!hit) return std::unexpected(bad(k_pick_up, "not a text frame"));
  // 3.
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  if (!(*state)->selection.text) return std::unexpected(bad(k_pick_up, "select the text to format"));
  // Copied by value, as the destination is needed again inside the edit.
  const doc::TextSel destination = *(*state)->selection.text;
  const auto [start, end] = destination.range();
  // 4.
  const doc::Story* source = (*state)->doc->text_story(hit->story, hit->cell);
  if (!source) return std::unexpected(no_such_story(hit->story));
  // 5. A point on a paragraph return or past the end picks the character before it.
  std::size_t p = source->floor_char_boundary(hit->offset);
  // In "ab\ncd" a hit at 2 is the return and moves to 1, the "b"; a hit at 5 is the end and moves
  // to 4, the "d". Flooring p - 1 finds the start of a character of several bytes, and the test
  // for p > 0 keeps the unsigned offset from wrapping.
  if (p >= source->len() || char_at(*source, p) == U'\n') p = source->floor_char_boundary(p > 0 ? p - 1 : 0);
  // 6. The format of the character at p itself (the one under the point), not of the one before.
  const doc::CharFormat chars = source->format_after(p);
  const std::size_t index = source->para_at(p);
  if (index >= source->para_count()) return std::unexpected(no_such_story(hit->story));
  // Both formats are copies taken before the edit, because source and destination may be the same
  // story.
  const doc::ParaFormat para = source->para_format(index);
  // 7.
  drop_typing_format(session);
  // 8.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    doc::Story* text = d.text_story_mut(destination.story, destination.cell);
    if (!text) return std::unexpected(no_such_story(destination.story));
    // With only a caret there are no characters to format, so this is skipped, while the paragraph
    // holding the caret still takes the paragraph formatting.
    if (start < end) text->format_chars(start, end, [&](doc::CharFormat& f) { f = chars; });
    text->format_paras(start, end, [&](doc::ParaFormat& f) {
      // Style and paragraph attributes are copied one by one; the destination paragraph's own
      // `chars` overrides stay as they are.
      f.style = para.style;
      f.para = para.para;
    });
    return picked_result(chars, para);
  });
}

CmdResult swap_fill_stroke(Session& session, const json::Value&) {
  // 1.
  const std::vector<Target> targets = format_targets(session);
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::Document& d = *(*state)->doc;
  // 2.
  if (targets.size() == 1 && targets.front().start == targets.front().end && (*state)->selection.text)
    return swap_at_caret(session, d, targets.front());
  // 3.
  std::vector<SwapPair> pairs;
  // Collecting the pairs for all targets first means that a refusal for the last one still leaves
  // the document unchanged.
  for (const Target& t : targets) {
    const doc::Story* text = d.text_story(t.story, t.cell);
    if (!text) return std::unexpected(no_such_story(t.story));
    if (auto added = add_swap_pairs(d, *text, t, pairs); !added) return std::unexpected(std::move(added.error()));
  }
  // 4.
  return session.edit([&](doc::Document& doc, doc::Selection&) -> CmdResult {
    // Recoloring moves no bytes, so the ranges collected earlier stay valid from one pair to the
    // next.
    for (const SwapPair& pair : pairs) apply_char_attrs(doc, std::span(&pair.target, 1), pair.colors, {});
    return ok();
  });
}

CmdResult break_link(Session& session, const json::Value& params) {
  // 1.
  const std::optional<std::string> kind = str_param(params, "kind");
  // Only a kind that is given and unknown is refused; leaving it out means "paragraph".
  if (kind && *kind != "paragraph" && *kind != "character")
    return std::unexpected(bad(k_break_link, fmt::format("unknown kind `{}`", *kind)));
  const bool paragraph = !kind || *kind == "paragraph";
  // 2.
  const std::vector<Target> targets = format_targets(session);
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    const doc::Styles& styles = *d.styles;
    for (const Target& t : targets) {
      doc::Story* text = d.text_story_mut(t.story, t.cell);
      if (!text) continue;
      if (paragraph) {
        // Measured against what the paragraph falls back to once unstyled, so that a document whose
        // "[No Paragraph Style]" sets attributes of its own still keeps the look.
        const auto [bare_para, bare_chars] = styles.resolve_para_style(k_no_paragraph_style);
        text->format_paras(t.start, t.end, [&](doc::ParaFormat& f) {
          // Has to run before the style name is overwritten, as the old look is resolved through
          // it. If the old style gives 14 pt and the bare style 12 pt, the difference of 14 pt is
          // kept as an override.
          const auto [resolved_para, resolved_chars] = styles.resolve_para(f);
          f.style = std::string(k_no_paragraph_style);
          f.para = doc::ParaProps::delta(bare_para, resolved_para);
          f.chars = doc::CharProps::delta(bare_chars, resolved_chars);
        });
        continue;
      }
      for (const doc::ParaSpan& para : text->paras_touching(t.start, t.end)) {
        // Stops at `para.end`, so unlike the color swap this leaves the paragraph return out.
        const std::size_t from = std::max(para.start, t.start), to = std::min(para.end, t.end);
        if (from >= to || para.index >= text->para_count()) continue;
        const doc::CharProps base = styles.resolve_para(text->para_format(para.index)).second;
        text->format_chars(from, to, [&](doc::CharFormat& f) {
          // The look is resolved while the old character style is still in place, and the
          // difference is taken against the paragraph's own attributes. A style that only adds red
          // to black text leaves red as the single override.
          const doc::CharProps resolved = styles.resolve_char(base, f);
          f.style = "[None]";
          f.over = doc::CharProps::delta(base, resolved);
        });
      }
    }
    return ok();
  });
}

}  // namespace vt::engine::cmd::text
