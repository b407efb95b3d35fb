// "type.selectionAttrs": the formatting at the text selection as panels and the style dialogs show
// it. Only the first target's start is resolved; the walks over every selected paragraph and run
// happen only when "mixed" asks for them, so that panels can leave a mixed value's field empty.

#include "engine/cmd/text/story.h"

#include "base/json.h"

#include <algorithm>
#include <bitset>

#include "base/utf8.h"
#include "doc/doc_error.h"
#include "doc/document.h"
#include "doc/white_space.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/text/format.h"
#include "engine/session.h"

namespace vt::engine::cmd::text {
namespace json = base::json;

namespace {

/// The anchored object's mark, shown as a space.
constexpr char32_t k_object_mark = 0xE00E;

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

/// The excerpt of the target's range, trimmed at both ends; empty for a range that is not one of
/// the text. The text is read in growing windows, since the excerpt needs only its first
/// characters after any leading white space.
std::string excerpt(const doc::Story& text, const Target& t) {
  if (t.end > text.len() || text.floor_char_boundary(t.start) != t.start || text.floor_char_boundary(t.end) != t.end)
    return {};
  std::size_t window = 4 * k_preview_chars;
  while (true) {
    const std::size_t to = t.end - t.start > window ? t.start + window : t.end;
    std::string preview = selected_text_preview(text.slice(t.start, to));
    if (to == t.end || base::utf8::count_chars(preview) >= k_preview_chars)
      return std::string(doc::trim_white_space(preview));
    window *= 2;
  }
}

}  // namespace

std::string selected_text_preview(std::string_view text) {
  std::string out;
  std::size_t kept = 0;
  for (std::size_t at = 0; at < text.size() && kept < k_preview_chars;) {
    const base::utf8::Decoded d = base::utf8::decode(text, at);
    const char32_t c = is_control(d.code_point) || d.code_point == k_object_mark ? U' ' : d.code_point;
    at += d.length;
    if (kept == 0 && doc::is_white_space(c)) continue;
    base::utf8::encode(c, out);
    ++kept;
  }
  return out;
}

// A paragraph whose format equals the one before it resolves the same and adds nothing, so only
// the paragraphs where the format changes are resolved and compared.
std::vector<std::string> mixed_para_attrs(const doc::Document& document, std::span<const Target> targets) {
  const doc::Styles& styles = *document.styles;
  std::optional<doc::ParaProps> first;
  const doc::ParaFormat* previous = nullptr;
  std::bitset<doc::k_para_attr_count> differs;
  for (const Target& t : targets) {
    const doc::Story* text = document.text_story(t.story, t.cell);
    if (!text) continue;
    const std::size_t last = text->para_at(std::max(t.start, t.end));
    for (std::size_t i = text->para_at(t.start); i <= last; ++i) {
      const doc::ParaFormat& format = text->para_format(i);
      if (previous && format == *previous) continue;
      previous = &format;
      const doc::ParaProps props = styles.resolve_para(format).first;
      if (!first) {
        first = props;
        continue;
      }
      doc::for_each_para_attr([&](auto tag) {
        constexpr doc::ParaAttr a = decltype(tag)::value;
        constexpr auto member = doc::ParaAttrInfo<a>::member;
        if (!(props.*member == (*first).*member)) differs.set(static_cast<std::size_t>(a));
      });
    }
  }
  std::vector<std::string> out;
  for (std::size_t k = 0; k < doc::k_para_attr_count; ++k)
    if (differs.test(k)) out.emplace_back(doc::stored_key_of(static_cast<doc::ParaAttr>(k)));
  std::ranges::sort(out);
  return out;
}

// A stretch of one paragraph format and one run format resolves the same throughout, so only where
// either changes is the text resolved and compared. The walk starts at the piece holding the
// range's start and reads only the selected bytes, so its work follows the selection.
std::vector<std::string> mixed_char_attrs(const doc::Document& document, std::span<const Target> targets) {
  const doc::Styles& styles = *document.styles;
  std::optional<doc::CharProps> first;
  const doc::ParaFormat* para = nullptr;
  const doc::CharFormat* run = nullptr;
  doc::CharProps under;
  std::bitset<doc::k_char_attr_count> differs;
  const auto visit = [&](const doc::ParaFormat& p, const doc::CharFormat& r) {
    const bool same_para = para && (&p == para || p == *para);
    if (same_para && (&r == run || r == *run)) return;
    if (!same_para) under = styles.resolve_para(p).second;
    para = &p;
    run = &r;
    const doc::CharProps c = styles.resolve_char(under, r);
    if (!first) {
      first = c;
      return;
    }
    doc::for_each_char_attr([&](auto tag) {
      constexpr doc::CharAttr a = decltype(tag)::value;
      constexpr auto member = doc::CharAttrInfo<a>::member;
      if (!(c.*member == (*first).*member)) differs.set(static_cast<std::size_t>(a));
    });
  };
  for (const Target& t : targets) {
    const doc::Story* text = t.start < t.end ? document.text_story(t.story, t.cell) : nullptr;
    if (!text) continue;
    const std::size_t end = std::min(t.end, text->len());
    const doc::PieceList& pieces = text->pieces();
    for (std::size_t i = pieces.at_byte(t.start).piece; i < pieces.size(); ++i) {
      const std::size_t origin = pieces.start(i).byte;
      if (origin >= end) break;
      const doc::StoryPiece& piece = *pieces[i];
      const std::string_view bytes = piece.text;
      std::size_t local_para = 0, counted = 0, run_start = origin;
      for (const doc::CharRun& r : piece.runs) {
        const std::size_t run_end = run_start + r.len;
        const std::size_t from = std::max(run_start, t.start) - origin, to = std::min(run_end, end) - origin;
        if (from < to) {
          local_para += static_cast<std::size_t>(std::count(bytes.begin() + counted, bytes.begin() + from, '\n'));
          counted = from;
          while (true) {
            visit(piece.paras[local_para], r.format);
            const std::size_t lf = bytes.find('\n', counted);
            if (lf == std::string_view::npos || lf + 1 >= to) break;
            ++local_para;
            counted = lf + 1;
          }
        }
        if (run_end >= end) break;
        run_start = run_end;
      }
    }
  }
  std::vector<std::string> out;
  for (std::size_t k = 0; k < doc::k_char_attr_count; ++k)
    if (differs.test(k)) out.emplace_back(doc::stored_key_of(static_cast<doc::CharAttr>(k)));
  std::ranges::sort(out);
  return out;
}

CmdResult selection_attrs(Session& session, const json::Value& params) {
  // 1.
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::Document& d = *(*state)->doc;
  const std::vector<Target> targets = format_targets(session);
  if (targets.empty()) return json::Value();
  // 2.
  const Target& t = targets.front();
  const doc::Story* text = d.text_story(t.story, t.cell);
  if (!text) return std::unexpected(EngineError::from(doc::DocError::no_such_story(t.story)));
  const doc::ParaFormat& para = text->para_format(text->para_at(t.start));
  // 3.
  const doc::Styles& styles = *d.styles;
  const auto [p, pc] = styles.resolve_para(para);
  auto cf = effective_char_format(session, t);
  if (!cf) return std::unexpected(std::move(cf.error()));
  const doc::CharProps c = styles.resolve_char(pc, *cf);
  const auto [sp, spc] = styles.resolve_para_style(para.style);
  const doc::CharAttrs a = styles.char_style_attrs(cf->style);
  doc::CharProps b = pc;
  b.apply(a);
  const doc::CharAttrs delta = doc::CharProps::delta(b, c);
  // 4.
  doc::CharAttrs own = a;
  own.merge(cf->over);
  const std::vector<std::string_view> style_keys = a.keys();
  const std::size_t style_overrides = static_cast<std::size_t>(std::ranges::count_if(
      delta.keys(), [&](std::string_view k) { return std::ranges::find(style_keys, k) != style_keys.end(); }));
  auto stories = selected_stories(session);
  if (!stories) return std::unexpected(std::move(stories.error()));
  if (stories->empty()) stories->push_back(t.story);

  json::Value out = json::Value::object();
  out["story"] = t.story.value;
  out["paragraphStyle"] = para.style;
  out["characterStyle"] = cf->style;
  out["para"] = p.serialize();
  out["chars"] = c.serialize();
  out["ownChars"] = own.to_value();
  out["paraOverrides"] = doc::ParaProps::delta(sp, p).count() + doc::CharProps::delta(spc, pc).count();
  out["charOverrides"] = delta.count();
  out["characterStyleOverrides"] = style_overrides;
  out["selectedText"] = excerpt(*text, t);
  out["storyOptions"] = story_options_of(d, *stories);
  if (bool_or(params, "mixed", false)) {
    out["paraMixed"] = mixed_para_attrs(d, targets);
    out["charsMixed"] = mixed_char_attrs(d, targets);
  }
  return out;
}

}  // namespace vt::engine::cmd::text
