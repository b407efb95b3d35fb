// Paragraph shaping's entry and the shaper's language lookup; the stages are
// para_shape_styled_spans.cpp, para_shape_runs.cpp, para_shape_segment.cpp and para_shape_fit.cpp.

#include "compose/para_shape.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compose/para_shape_internal.h"
#include "compose/ruby.h"
#include "doc/language.h"
#include "doc/otf.h"
#include "doc/story.h"
#include "fonts/features.h"

namespace vt::compose::shape::para {

// Filled by dynamic initialization, so an initializer in another source that calls direction_of
// may run first and read zeros, which ICU defines as left-to-right. The entries for ASCII are
// filled but not read by direction_of, which answers those itself.
const std::array<std::uint8_t, 0x800> k_low_directions = [] {
  std::array<std::uint8_t, 0x800> t{};
  for (char32_t a = 0; a < t.size(); ++a) t[a] = static_cast<std::uint8_t>(u_charDirection(UChar32(a)));
  return t;
}();

namespace {

// The last name this thread looked up: paragraph after paragraph is in one language.
thread_local NamedTag t_last_tag;

}  // namespace

// Looks first in the shaper's own entry, then in the thread's, and only then asks for the tag. The
// reference returned points into this shaper's entry, which the next call with another language
// name overwrites, so copy the tag to keep it longer.
const std::optional<std::string>& Shaper::language_of(const doc::CharProps& p) const {
  if (!language.known || language.name != p.language) {
    // The known flag tells a fresh entry from one looked up for an empty name. A name without a
    // tag is remembered too, as nullopt, and is not looked up again while it stays the last one.
    if (!t_last_tag.known || t_last_tag.name != p.language) {
      const auto tag = doc::language_tag(p.language);
      t_last_tag.tag = tag ? std::optional<std::string>(std::string(tag->text())) : std::nullopt;
      t_last_tag.ref = t_last_tag.tag;
      t_last_tag.name = p.language;
      t_last_tag.known = true;
    }
    language = t_last_tag;
  }
  return language.tag;
}

// Called for its effect: language_of leaves the entry for this record's language in the shaper,
// and the pooled text is read from there.
TextRef Shaper::language_ref(const doc::CharProps& p) const {
  language_of(p);
  return language.ref;
}

}  // namespace vt::compose::shape::para

namespace vt::compose::shape {

namespace detail {

// Walks the pieces with a running story offset and clips each run to [start, end). For runs of 5
// and 7 bytes in a piece at 10, the range 12 to 20 gives 12 to 15 and 15 to 20. An empty range
// gives no runs. The format pointers lead into the story, so they hold only while its runs stay in
// place.
std::vector<FormatRun> para_runs(const doc::Story& story, std::size_t start, std::size_t end) {
  std::vector<FormatRun> out;
  std::size_t at = 0;
  for (const auto& piece : story.pieces()) {
    const std::size_t piece_end = at + piece->text.size();
    if (piece_end <= start) {
      at = piece_end;
      continue;
    }
    for (const doc::CharRun& run : piece->runs) {
      const std::size_t run_end = at + run.len;
      const std::size_t s = std::max(at, start), e = std::min(run_end, end);
      if (s < e) out.push_back({s, e, &run.format});
      at = run_end;
      if (at >= end) break;
    }
    // Taken from the text size rather than the summed run lengths, so the next piece starts at its
    // true offset even when the run loop stopped early.
    at = piece_end;
    if (at >= end) break;
  }
  return out;
}

// Order matters here: when one tag is set twice over the same range, HarfBuzz takes the later
// setting. Texts that do not parse as a feature are dropped silently.
std::vector<hb_feature_t> features_of(const doc::CharProps& p, bool upright) {
  std::vector<hb_feature_t> out;
  auto add = [&](std::string_view text) {
    if (auto f = fonts::feature(text)) out.push_back(*f);
  };
  // Optical kerning turns the font's own kerning off as well; finish_run adds its own later, and
  // the two would otherwise add up.
  if (p.kerning.kind != doc::KerningKind::metrics) add("-kern");
  if (std::fabs(p.tracking) > 1e-9 || !p.ligatures) {
    add("-liga");
    add("-clig");
  }
  switch (p.capitalization) {
    case doc::Capitalization::all_caps: add("case"); break;
    case doc::Capitalization::small_caps: add("smcp"); break;
    case doc::Capitalization::open_type_all_small_caps:
      add("smcp");
      add("c2sc");
      break;
    case doc::Capitalization::normal: break;
  }
  switch (p.position) {
    case doc::Position::ot_superscript: add("sups"); break;
    case doc::Position::ot_subscript: add("subs"); break;
    case doc::Position::ot_numerator: add("numr"); break;
    case doc::Position::ot_denominator: add("dnom"); break;
    default: break;
  }
  static constexpr std::pair<std::string_view, std::string_view> k_forms[] = {
      {"JIS78Form", "jp78"}, {"JIS83Form", "jp83"},       {"JIS90Form", "jp90"},      {"JIS04Form", "jp04"},
      {"ExpertForm", "expt"}, {"SimplifiedForm", "smpl"}, {"TraditionalForm", "trad"}};
  for (const auto& [name, tag] : k_forms)
    if (p.glyph_form == name) add(tag);
  // Placed after the settings derived above, so a feature listed in the record overrides them, and
  // before the positional and vertical kana ones, which override the list.
  for (const std::string& f : p.otf_features) add(f);
  // A positional form turns its tag on and the other three off.
  struct Positional {
    std::string_view name, on, off;
  };
  static constexpr Positional k_positional[] = {{"Initial", "init", "-init"},
                                                {"Medial", "medi", "-medi"},
                                                {"Final", "fina", "-fina"},
                                                {"Isolated", "isol", "-isol"}};
  // "Medial" gives -init, medi, -fina and -isol. A name not in the table adds nothing and leaves
  // these tags to the shaping engine.
  for (const Positional& form : k_positional) {
    if (p.positional_form != form.name) continue;
    for (const Positional& other : k_positional) add(other.name == form.name ? other.on : other.off);
  }
  if (upright && doc::otf::is_on(p.otf_features, "hkna")) {
    add("-hkna");
    add("vkna");
  }
  return out;
}

// A run longer than the limit is left out whole, not cut: with a count of 2, "12 345 6" gives (0,
// 2) and (7, 8). A count of 0 gives nothing. Testing bytes is enough, since no byte of a
// multi-byte UTF-8 character falls in the ASCII range.
std::vector<std::pair<std::size_t, std::size_t>> auto_tcy_ranges(std::string_view text, std::uint32_t count,
                                                                 bool roman) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  const std::size_t limit = std::min(count, k_max_auto_tcy);
  auto joins = [&](char c) {
    return (c >= '0' && c <= '9') || (roman && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')));
  };
  for (std::size_t i = 0; i < text.size();) {
    if (!joins(text[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < text.size() && joins(text[j])) ++j;
    if (j - i <= limit) out.emplace_back(i, j);
    i = j;
  }
  return out;
}

}  // namespace detail

ShapedPara shape_para(const ParaInput& in, StyleTable& table) {
  // The values are matched to the Shaper's fields by position, so reordering or inserting fields
  // there changes what is set here.
  para::Shaper s{in, table, in.story.para_text(in.para).substr(0, in.text_limit), in.para_start, {}, {}, {}, {}};
  s.out.reserve(s.text.size());
  std::vector<para::Piece> pieces = s.resolve_pieces();
  s.shape_pieces(pieces);
  // Fitting must come before collapsing: it scales by the widths across the line, which
  // collapse_tcy replaces with shares of the cell's height.
  s.fit_auto_tcy();
  s.collapse_tcy();
  ruby::reserve(in.fonts, table, s.out, in.fallback, in.ctx.vertical);
  return {std::move(s.out), in.para_start, in.para_start + s.text.size()};
}

// Starts as a copy, so face, size and style carry over, then clears what belonged to the source
// character. A glyph whose text is 3 bytes at 10 gives a hyphen at 13 with length 0, so no text is
// counted twice.
Glyph hyphen_after(const Glyph& g) {
  Glyph h = g;
  static constexpr char32_t k_hyphens[] = {U'-', 0x2010};
  h.glyph = fonts::first_glyph(*g.face, k_hyphens);
  h.advance = g.face->advance(h.glyph) * g.font_scale;
  h.x_offset = h.y_offset = 0;
  h.text_start = g.text_start + g.text_len;
  h.text_len = 0;
  // The character is U+002D even when the face supplied the glyph for U+2010.
  h.ch = h.source_ch = h.display_ch = h.class_ch = U'-';
  h.replacement.reset();
  h.natural_advance = 0;
  h.has_leading_aki = h.has_trailing_aki = false;
  // The spacing the later stages gave the source glyph is not the hyphen's.
  h.own_stretch = h.own_shrink = h.start_extra = h.end_extra = h.body_lead = h.body_trail = h.aki_after = 0;
  h.hang = h.end_protrusion = 0;
  h.line_start_aki = h.line_end_aki = {};
  return h;
}

// The prefix test answers without a tag lookup; a language for which no tag is found counts as not
// English.
bool is_english(std::string_view language) {
  if (language.starts_with("English")) return true;
  const auto tag = doc::language_tag(language);
  return tag && doc::language_subtag(tag->text()) == "en";
}

}  // namespace vt::compose::shape
