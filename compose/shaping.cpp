#include "compose/shaping.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory_resource>

#include "base/fault.h"
#include "base/numeric.h"
#include "base/utf8.h"
#include "base/utf8_short.h"
#include "fonts/features.h"
#include "fonts/vertical.h"

namespace vt::compose::shape {
namespace {

namespace utf8 = base::utf8;

struct BufferRelease {
  void operator()(hb_buffer_t* b) const noexcept { hb_buffer_destroy(b); }
};
using Buffer = std::unique_ptr<hb_buffer_t, BufferRelease>;

// Each thread keeps one buffer between calls: making one and growing it cost more than shaping
// many a short run does. A call takes it reset, as new; one that needed room for more than
// `k_kept_buffer_items` gives it back, so that no thread holds a long text's arrays.
thread_local Buffer t_buffer;

class BufferLease {
 public:
  explicit BufferLease(std::size_t items) : keep_(items <= detail::k_kept_buffer_items) {
    if (t_buffer) hb_buffer_reset(t_buffer.get());
    else t_buffer.reset(hb_buffer_create());
    hb_buffer_pre_allocate(t_buffer.get(), unsigned(items));
  }
  ~BufferLease() {
    if (!keep_) t_buffer.reset();
  }
  BufferLease(const BufferLease&) = delete;
  BufferLease& operator=(const BufferLease&) = delete;
  [[nodiscard]] hb_buffer_t* get() const noexcept { return t_buffer.get(); }

 private:
  bool keep_;
};

std::int32_t sat_add(std::int32_t a, double b) {
  return base::sat_round<std::int32_t>(static_cast<double>(a) + b);
}

bool icu_has_mirror(char32_t c) { return u_charMirror(static_cast<UChar32>(c)) != static_cast<UChar32>(c); }

// Up to k_context_chars characters at the end (`before`) or the start of `text`, upper-cased.
std::vector<hb_codepoint_t> caps_context(std::string_view text, bool before) {
  std::vector<hb_codepoint_t> out;
  if (before) {
    std::size_t pos = text.size();
    while (pos > 0 && out.size() < k_context_chars) {
      pos = utf8::prev_boundary(text, pos);
      out.insert(out.begin(), caps_char(utf8::decode(text, pos).code_point));
    }
  } else {
    for (std::size_t pos = 0; pos < text.size() && out.size() < k_context_chars;) {
      const utf8::Decoded d = utf8::decode(text, pos);
      out.push_back(caps_char(d.code_point));
      pos += d.length;
    }
  }
  return out;
}

// Fills the buffer with text [start, end) and its context: `pre` before it and `post` after it.
// Clusters are byte offsets in `text`.
void fill(hb_buffer_t* buf, std::string_view text, std::size_t start, std::size_t end, std::string_view pre,
          std::string_view post, bool all_caps) {
  if (!all_caps) {
    // An empty item sets only the context; a run that starts at 0 takes the caller's pre-context.
    if (start == 0 && !pre.empty()) hb_buffer_add_utf8(buf, pre.data(), int(pre.size()), int(pre.size()), 0);
    hb_buffer_add_utf8(buf, text.data(), int(text.size()), unsigned(start), int(end - start));
    if (end == text.size() && !post.empty()) hb_buffer_add_utf8(buf, post.data(), int(post.size()), 0, 0);
    return;
  }
  // Upper-case mappings change byte lengths, so characters go in one by one with their own
  // clusters, and the context as code points.
  const std::vector<hb_codepoint_t> before = caps_context(start == 0 ? pre : text.substr(0, start), true);
  hb_buffer_add_codepoints(buf, before.data(), int(before.size()), unsigned(before.size()), 0);
  for (std::size_t pos = start; pos < end;) {
    const utf8::Decoded d = utf8::decode(text, pos);
    hb_buffer_add(buf, caps_char(d.code_point), unsigned(pos));
    pos += d.length;
  }
  const std::vector<hb_codepoint_t> after = caps_context(end == text.size() ? post : text.substr(end), false);
  hb_buffer_add_codepoints(buf, after.data(), int(after.size()), 0, 0);
}

hb_language_t language_of(const std::optional<std::string_view>& language) {
  return language ? hb_language_from_string(language->data(), int(language->size())) : HB_LANGUAGE_INVALID;
}

void set_language(hb_buffer_t* buf, hb_language_t language) {
  if (language != HB_LANGUAGE_INVALID) hb_buffer_set_language(buf, language);
}

// Glyphs [first, size) of a right-to-left run, in visual order from the engine, put back into
// logical order cluster group by cluster group.
void regroup(std::vector<ShapedGlyph>& out, std::size_t first) {
  const auto begin = out.begin() + std::ptrdiff_t(first);
  // The engine's usual output: each group's cluster below the one before it, so that the sort is
  // the groups reversed, each keeping its own order.
  const bool descending = std::adjacent_find(begin, out.end(), [](const ShapedGlyph& a, const ShapedGlyph& b) {
                            return b.cluster > a.cluster;
                          }) == out.end();
  if (descending) {
    std::reverse(begin, out.end());
    for (auto g = begin; g != out.end();) {
      const auto e = std::find_if(g, out.end(), [&](const ShapedGlyph& x) { return x.cluster != g->cluster; });
      std::reverse(g, e);
      g = e;
    }
    return;
  }
  struct Group {
    std::uint64_t cluster;
    std::size_t begin, end;
  };
  std::vector<Group> groups;
  for (std::size_t i = first; i < out.size(); ++i) {
    if (groups.empty() || out[groups.back().begin].cluster != out[i].cluster) groups.push_back({out[i].cluster, i, i});
    groups.back().end = i + 1;
  }
  std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.cluster < b.cluster; });
  std::vector<ShapedGlyph> sorted;
  sorted.reserve(out.size() - first);
  for (const Group& g : groups) sorted.insert(sorted.end(), out.begin() + g.begin, out.begin() + g.end);
  std::copy(sorted.begin(), sorted.end(), out.begin() + first);
}

// Marks one-character clusters of a right-to-left run whose character has a mirror: the engine
// has shown the mirrored form.
void flag_mirrors(std::vector<ShapedGlyph>& out, std::size_t first, std::string_view text, std::size_t end) {
  const detail::Mirrors& m = detail::mirrors();
  for (std::size_t i = first; i < out.size(); ++i) {
    const std::uint64_t c = out[i].cluster;
    const bool alone = (i == first || out[i - 1].cluster != c) && (i + 1 == out.size() || out[i + 1].cluster != c);
    if (alone && m.shown(text, c, i + 1 < out.size() ? out[i + 1].cluster : end, end)) out[i].mirrored = true;
  }
}

// One glyph per character through the character map.
void unshaped(const fonts::FontFace& face, std::string_view text, std::size_t start, std::size_t end, bool all_caps,
              bool vertical, std::vector<ShapedGlyph>& out) {
  std::optional<fonts::vertical::VMetrics> vm;  // only vertical text needs them
  if (vertical) vm.emplace(face);
  for (std::size_t pos = start; pos < end;) {
    const utf8::Decoded d = utf8::decode(text, pos);
    const char32_t ch = all_caps ? caps_char(d.code_point) : d.code_point;
    ShapedGlyph g;
    g.cluster = pos;
    g.glyph = face.glyph_for(ch);
    if (vertical) {
      g.y_advance = -base::sat_round<std::int32_t>(vm->advance(g.glyph));
      // The offsets are the negated vertical origin, measured from that origin: both come to 0.
    } else {
      g.x_advance = base::sat_round<std::int32_t>(face.advance(g.glyph));
    }
    out.push_back(g);
    pos += d.length;
  }
}

}  // namespace

char32_t caps_char(char32_t ch) {
  UChar src[2];
  std::int32_t n = 0;
  UBool err = false;
  U16_APPEND(src, n, 2, static_cast<UChar32>(ch), err);
  if (err) return ch;
  UChar dst[8];
  UErrorCode status = U_ZERO_ERROR;
  const std::int32_t len = u_strToUpper(dst, 8, src, n, "", &status);
  if (U_FAILURE(status) || len <= 0) return ch;
  UChar32 first = 0;
  std::int32_t i = 0;
  U16_NEXT(dst, i, len, first);
  return static_cast<char32_t>(first);
}

namespace detail {

bool Mirrors::beyond(char32_t c) { return icu_has_mirror(c); }

// Every glyph of a right-to-left run asks; the characters of one- and two-byte UTF-8, which hold
// the right-to-left scripts most texts use, answer from a table ICU filled once.
const Mirrors& mirrors() {
  static const Mirrors m = [] {
    Mirrors t;
    for (char32_t a = 0; a < t.low.size(); ++a) t.low[a] = icu_has_mirror(a);
    return t;
  }();
  return m;
}

void shape_runs_to(const fonts::FontFace& face, hb_font_t* font, std::string_view text, Features features,
                   bool all_caps, const ShapeContext& ctx, bool outer_context, RunSink sink) {
  VT_CHECK(text.size() <= std::size_t(std::numeric_limits<int>::max()), "text too long to shape");
  const std::string_view pre = outer_context ? ctx.pre : std::string_view();
  const std::string_view post = outer_context ? ctx.post : std::string_view();
  // Room for the longest run with its context at once, rather than growing as it fills.
  const BufferLease buf(text.size() + 2 * k_context_chars);
  // The language is looked up once, and each script's features once per call: a text's runs
  // alternate between few scripts.
  const hb_language_t language = outer_context ? language_of(ctx.language) : HB_LANGUAGE_INVALID;
  std::array<std::byte, 512> scratch;
  std::pmr::monotonic_buffer_resource arena(scratch.data(), scratch.size());
  std::pmr::vector<std::pair<hb_script_t, std::vector<hb_feature_t>>> script_feats(&arena);
  auto features_for = [&](hb_script_t script) -> const std::vector<hb_feature_t>& {
    for (const auto& [s, f] : script_feats)
      if (s == script) return f;
    return script_feats.emplace_back(script, fonts::script_features(features, script)).second;
  };
  // The glyphs of a run not handed over where the engine left them.
  std::vector<ShapedGlyph> made;
  for (const fonts::DirectionRun& run : fonts::direction_runs(text)) {
    VT_CHECK(utf8::is_boundary(text, run.start) && utf8::is_boundary(text, run.end),
             "a direction run ends inside a character");
    RunGlyphs glyphs{.rtl = run.rtl, .text = text, .end = run.end};
    made.clear();
    if (font == nullptr) {
      unshaped(face, text, run.start, run.end, all_caps, false, made);
      if (run.rtl) {
        for (ShapedGlyph& g : made) g.rtl = true;
        regroup(made, 0);
      }
      glyphs.made = made;
      sink.call(sink.use, glyphs);
      continue;
    }
    // The buffer's clusters already count from the start of the whole text.
    hb_buffer_clear_contents(buf.get());
    fill(buf.get(), text, run.start, run.end, pre, post, all_caps);
    hb_buffer_set_script(buf.get(), run.script);
    set_language(buf.get(), language);
    hb_buffer_set_flags(buf.get(), HB_BUFFER_FLAG_PRODUCE_SAFE_TO_INSERT_TATWEEL);
    hb_buffer_guess_segment_properties(buf.get());
    hb_buffer_set_direction(buf.get(), run.rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    const std::vector<hb_feature_t>& feats = features_for(run.script);
    hb_shape(font, buf.get(), feats.data(), unsigned(feats.size()));
    glyphs.info = hb_buffer_get_glyph_infos(buf.get(), &glyphs.count);
    glyphs.pos = hb_buffer_get_glyph_positions(buf.get(), nullptr);
    // Right-to-left output whose clusters rise somewhere is not in the engine's usual order:
    // `regroup` puts it in logical order.
    bool rises = false;
    for (unsigned i = 1; run.rtl && !rises && i < glyphs.count; ++i) rises = glyphs.info[i].cluster > glyphs.info[i - 1].cluster;
    if (rises) {
      RunGlyphs engine = glyphs;
      engine.rtl = false;  // in the engine's order, mirrors not asked
      engine.each([&](const ShapedGlyph& g) { made.push_back(g); });
      for (ShapedGlyph& g : made) g.rtl = true;
      regroup(made, 0);
      flag_mirrors(made, 0, text, run.end);
      glyphs.info = nullptr;
      glyphs.made = made;
    }
    sink.call(sink.use, glyphs);
  }
}

std::vector<ShapedGlyph> shape_runs(const fonts::FontFace& face, hb_font_t* font, std::string_view text,
                                    Features features, bool all_caps, const ShapeContext& ctx, bool outer_context) {
  std::vector<ShapedGlyph> out;
  out.reserve(text.size());
  shape_runs_to(face, font, text, features, all_caps, ctx, outer_context,
                [&](const RunGlyphs& run) { run.each([&](const ShapedGlyph& g) { out.push_back(g); }); });
  return out;
}

std::vector<ShapedGlyph> shape_vertical(const fonts::FontFace& face, hb_font_t* font, std::string_view text,
                                        Features features, bool all_caps, const ShapeContext& ctx) {
  std::vector<ShapedGlyph> out;
  if (font == nullptr) {
    unshaped(face, text, 0, text.size(), all_caps, true, out);
    return out;
  }
  VT_CHECK(text.size() <= std::size_t(std::numeric_limits<int>::max()), "text too long to shape");
  const fonts::vertical::HbFont vfont = fonts::vertical::vertical_font(face);
  const BufferLease buf(text.size() + 2 * k_context_chars);
  fill(buf.get(), text, 0, text.size(), ctx.pre, ctx.post, all_caps);
  set_language(buf.get(), language_of(ctx.language));
  hb_buffer_guess_segment_properties(buf.get());
  hb_buffer_set_direction(buf.get(), HB_DIRECTION_TTB);
  hb_shape(vfont.get(), buf.get(), features.data(), unsigned(features.size()));
  unsigned n = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf.get(), &n);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf.get(), nullptr);
  out.reserve(n);
  // The engine asked for every origin while shaping and the text repeats its glyphs: each slot
  // keeps the last glyph's origin. It lives for this call and this font only.
  struct Origin {
    std::uint32_t glyph = std::numeric_limits<std::uint32_t>::max();
    hb_position_t x = 0, y = 0;
  };
  std::array<Origin, 256> origins{};
  for (unsigned i = 0; i < n; ++i) {
    Origin& o = origins[info[i].codepoint % origins.size()];
    if (o.glyph != info[i].codepoint) {
      o = {info[i].codepoint, 0, 0};
      hb_font_get_glyph_v_origin(vfont.get(), o.glyph, &o.x, &o.y);
    }
    const hb_position_t ox = o.x, oy = o.y;
    ShapedGlyph g;
    g.cluster = info[i].cluster;
    g.glyph = info[i].codepoint;
    g.x_advance = pos[i].x_advance;
    g.y_advance = pos[i].y_advance;
    g.x_offset = sat_add(pos[i].x_offset, ox);
    g.y_offset = sat_add(pos[i].y_offset, oy);
    g.flags = static_cast<std::uint16_t>(hb_glyph_info_get_glyph_flags(&info[i]));
    out.push_back(g);
  }
  return out;
}

bool thread_keeps_buffer() { return t_buffer != nullptr; }

}  // namespace detail

ShapeContext read_context(const ShapeContext& ctx) {
  std::size_t pre = ctx.pre.size();
  for (std::size_t n = 0; pre > 0 && n < k_context_chars; ++n) pre = utf8::prev_boundary(ctx.pre, pre);
  std::size_t post = 0;
  for (std::size_t n = 0; post < ctx.post.size() && n < k_context_chars; ++n)
    post += utf8::decode(ctx.post, post).length;
  return {ctx.pre.substr(pre), ctx.post.substr(0, post), ctx.language};
}

std::vector<ShapedGlyph> shape_with_context(const fonts::FontFace& face, std::string_view text, Features features,
                                            bool all_caps, const ShapeContext& ctx) {
  return detail::shape_runs(face, face.shaper(), text, features, all_caps, ctx, true);
}

std::vector<ShapedGlyph> shape_vertical(const fonts::FontFace& face, std::string_view text, Features features,
                                        bool all_caps, const ShapeContext& ctx) {
  return detail::shape_vertical(face, face.shaper(), text, features, all_caps, ctx);
}

std::vector<ShapedGlyph> shape(const fonts::FontFace& face, std::string_view text, Features features) {
  return detail::shape_runs(face, face.shaper(), text, features, false, {}, false);
}

std::string digits_text(std::string_view story, std::size_t start, std::size_t end, doc::Digits digits,
                        std::string_view language) {
  start = std::min(start, story.size());
  end = std::clamp(end, start, story.size());
  auto strong = [](char32_t c) -> std::optional<UCharDirection> {
    const UCharDirection d = u_charDirection(static_cast<UChar32>(c));
    if (d == U_LEFT_TO_RIGHT || d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC) return d;
    return std::nullopt;
  };
  std::optional<UCharDirection> last;
  if (digits == doc::Digits::default_digits) {
    for (std::size_t pos = start; pos > 0;) {
      pos = utf8::prev_boundary(story, pos);
      const char32_t c = utf8::decode(story, pos).code_point;
      if (c == U'\r' || c == U'\n') break;
      if ((last = strong(c))) break;
    }
  }
  const bool native_has_zero = doc::map(doc::Digits::native, U'0', language) != U'0';
  std::string out;
  out.reserve(end - start);
  for (std::size_t pos = start; pos < end;) {
    const utf8::Decoded d = utf8::decode(story, pos);
    doc::Digits use = digits;
    if (digits == doc::Digits::default_digits) {
      if (auto s = strong(d.code_point)) last = s;
      if (!last) use = doc::Digits::native;
      else if (*last == U_RIGHT_TO_LEFT_ARABIC) use = native_has_zero ? doc::Digits::native : doc::Digits::hindi;
      else use = doc::Digits::arabic;
    }
    utf8::encode(doc::map(use, d.code_point, language), out);
    pos += d.length;
  }
  return out;
}

void append_rebased(std::vector<ShapedGlyph>& out, std::span<const ShapedGlyph> piece, std::uint64_t start) {
  const std::size_t at = out.size();
  out.insert(out.end(), piece.begin(), piece.end());
  for (std::size_t i = at; i < out.size(); ++i) out[i].cluster += start;
}

std::optional<std::uint64_t> next_cluster(std::span<const ShapedGlyph> glyphs, std::uint64_t pos) {
  for (const ShapedGlyph& g : glyphs)
    if (g.cluster > pos) return g.cluster;
  return std::nullopt;
}

FeatureList family_features(const FamilyFeatures& map, std::string_view family) {
  const auto it = map.find(family);
  return it == map.end() ? nullptr : it->second;
}

bool shows_text(std::span<const ShapedGlyph> glyphs, std::string_view text) {
  return std::any_of(glyphs.begin(), glyphs.end(), [&](const ShapedGlyph& g) {
    if (g.x_advance <= 0 || g.cluster >= text.size()) return false;
    const char32_t c = utf8::decode(text, g.cluster).code_point;
    return c >= 32 && (c < 127 || c >= 160);
  });
}

}  // namespace vt::compose::shape
