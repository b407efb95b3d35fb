// Case change. Only stretches of characters inside one run and one paragraph, with no story mark
// among them, are replaced, so that run boundaries, paragraph formats and the records bound to
// marks all stay with their characters when a mapping changes byte lengths (ß → SS).

#include "engine/cmd/text/case_change.h"

#include "base/json.h"

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/utf8.h"
#include "compose/para_shape.h"
#include "doc/document.h"
#include "doc/language.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/text/format.h"
#include "engine/cmd/text/unicode.h"
#include "engine/session.h"

namespace vt::engine::cmd::text {
namespace json = base::json;

namespace {

constexpr std::string_view k_change_case = "type.changeCase";

bool alphanumeric(char32_t c) { return unicode::is_alphabetic(c) || unicode::is_numeric(c); }
bool private_use(char32_t c) { return c >= 0xE000 && c <= 0xF8FF; }
/// Where no replacement may reach: paragraph ends and story marks.
bool fixed(char32_t c) { return c == U'\n' || private_use(c); }

void append_upper(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += base::ascii_upper(static_cast<char>(c));
    return;
  }
  out += private_use(c) ? base::utf8::encode(c) : unicode::to_upper(c);
}

void append_lower(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += base::ascii_lower(static_cast<char>(c));
    return;
  }
  out += private_use(c) ? base::utf8::encode(c) : unicode::to_lower(c);
}

/// The rewrites of [s, e) of the text, in text order; the mapper runs through the whole range so
/// that words and sentences carry across runs. Upper case depends on nothing around a character,
/// so each stretch is mapped whole.
std::vector<doc::TextChange> rewrites(const doc::Story& text, std::size_t s, std::size_t e, Case kind) {
  std::vector<doc::TextChange> out;
  const std::string old = text.slice(s, e);
  CaseMapper mapper(kind);
  const bool whole = kind == Case::upper;
  std::string mapped;
  std::size_t stretch = 0;  // where the stretch being mapped starts, in `old`
  const auto close = [&](std::size_t at) {
    if (at > stretch) {
      const std::string_view before = std::string_view(old).substr(stretch, at - stretch);
      if (whole) mapped = unicode::to_upper_text(before);
      if (before != mapped) out.push_back({s + stretch, s + at, std::move(mapped)});
    }
    mapped.clear();
    stretch = at;
  };
  std::size_t i = 0;
  std::string ignored;
  for (const compose::shape::detail::FormatRun& run : compose::shape::detail::para_runs(text, s, e)) {
    close(i);
    const std::size_t run_end = run.end - s;
    while (i < run_end) {
      // Upper case maps stretches whole, so it decodes only where a line feed or a private-use
      // character (lead byte 0xEE or 0xEF) may start; no continuation byte is either.
      if (const auto b = static_cast<unsigned char>(old[i]); whole && b != '\n' && b != 0xEE && b != 0xEF) {
        ++i;
        continue;
      }
      const base::utf8::Decoded d = base::utf8::decode(old, i);
      if (fixed(d.code_point)) {
        close(i);
        mapper.map(d.code_point, ignored);
        ignored.clear();
        i += d.length;
        stretch = i;
        continue;
      }
      if (!whole) mapper.map(d.code_point, mapped);
      i += d.length;
    }
  }
  close(i);
  return out;
}

}  // namespace

std::optional<Case> case_named(std::string_view name) {
  if (name == "upper") return Case::upper;
  if (name == "lower") return Case::lower;
  if (name == "title") return Case::title;
  if (name == "sentence") return Case::sentence;
  return std::nullopt;
}

void CaseMapper::map(char32_t c, std::string& out) {
  const bool an = alphanumeric(c);
  bool upper = false;
  switch (kind_) {
    case Case::upper: upper = true; break;
    case Case::lower: break;
    case Case::title:
      upper = !alphanumeric(previous_) && previous_ != U'\'' && previous_ != U'\u2019' && doc::capitalizes(c);
      break;
    case Case::sentence: upper = sentence_start_ && an && doc::capitalizes(c); break;
  }
  if (upper)
    append_upper(c, out);
  else
    append_lower(c, out);
  if (an)
    sentence_start_ = false;
  else if (c == U'.' || c == U'!' || c == U'?' || c == U'\n' || c == U'\u2028')
    sentence_start_ = true;
  previous_ = c;
}

std::vector<std::string> case_map(std::string_view text, Case kind) {
  std::vector<std::string> out;
  CaseMapper mapper(kind);
  for (std::size_t i = 0; i < text.size();) {
    const base::utf8::Decoded d = base::utf8::decode(text, i);
    mapper.map(d.code_point, out.emplace_back());
    i += d.length;
  }
  return out;
}

CmdResult change_case(Session& session, const json::Value& params) {
  // 1.
  Case kind = Case::upper;
  if (const std::optional<std::string> name = str_param(params, "case")) {
    const std::optional<Case> named = case_named(*name);
    if (!named) return std::unexpected(bad(k_change_case, fmt::format("unknown case `{}`", *name)));
    kind = *named;
  }
  // 2.
  const std::vector<Target> targets = format_targets(session);
  // 3.
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    for (const Target& t : targets) {
      doc::Story* text = d.text_story_mut(t.story, t.cell);
      if (!text) continue;
      const std::size_t s = std::min(t.start, text->len()), e = std::min(t.end, text->len());
      if (s >= e) continue;
      const std::vector<doc::TextChange> changes = rewrites(*text, s, e, kind);
      std::ptrdiff_t grown = 0;
      for (const doc::TextChange& c : changes)
        grown += static_cast<std::ptrdiff_t>(c.text.size()) - static_cast<std::ptrdiff_t>(c.end - c.start);
      text->replace_all(changes);
      // 3.4 The selection still covers the changed text.
      if (doc::TextSel* sel = selection.text ? &*selection.text : nullptr;
          sel && !sel->is_caret() && same_text(*sel, t.story, t.cell)) {
        const std::size_t later = std::max<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(s),
                                                           static_cast<std::ptrdiff_t>(e) + grown);
        (sel->focus >= sel->anchor ? sel->focus : sel->anchor) = later;
      }
    }
    return ok();
  });
}

}  // namespace vt::engine::cmd::text
