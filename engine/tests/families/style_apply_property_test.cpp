// "style.paragraph.apply" against a naive model: the story as a flat array of bytes, each with its
// character format and paragraph, restyled paragraph by paragraph.

#include "base/json.h"
#include "engine/cmd/style/paragraph.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "doc/document.h"
#include "engine/tests/families/style_kit.h"

namespace vt::engine::cmd::style {
namespace {

// Sets only what is asked for: `sized(std::nullopt, true)` gives italic and no size, and
// `sized(std::nullopt)` an empty set of overrides.
doc::CharAttrs sized(std::optional<double> size, bool italic = false) {
  doc::CharAttrs a;
  if (size) a.set_size(*size);
  if (italic) a.set_font_style("Italic");
  return a;
}

/// The model: one character format per byte, one paragraph format per paragraph.
struct Flat {
  // `bytes` runs parallel to `text`, so both have the same length; `paras` has one entry more than
  // `text` has line feeds.
  std::string text;
  std::vector<doc::CharFormat> bytes;
  std::vector<doc::ParaFormat> paras;

  // Spreads each run over its bytes, so where runs are split no longer matters when two models are
  // compared.
  static Flat of(const doc::Story& story) {
    Flat f{story.text(), {}, story.para_formats()};
    for (const doc::CharRun& run : story.runs()) f.bytes.insert(f.bytes.end(), run.len, run.format);
    return f;
  }
  // A line feed belongs to the paragraph it ends: in "a\nb" offset 1 gives 0 and offset 2 gives 1.
  [[nodiscard]] std::size_t para_of(std::size_t offset) const {
    return static_cast<std::size_t>(std::count(text.begin(), text.begin() + std::min(offset, text.size()), '\n'));
  }
  /// The bytes of paragraph `i` with its line feed.
  [[nodiscard]] std::pair<std::size_t, std::size_t> span(std::size_t i) const {
    // `i` must name an existing paragraph: past the last one `find` returns npos, and adding 1
    // wraps to 0.
    std::size_t start = 0;
    for (std::size_t k = 0; k < i; ++k) start = text.find('\n', start) + 1;
    const std::size_t lf = text.find('\n', start);
    return {start, lf == std::string::npos ? text.size() : lf + 1};
  }

  void apply(const doc::Styles& styles, std::size_t start, std::size_t end, const std::string& name, bool clear) {
    // `end` is exclusive, so the last byte inside decides: in "one\ntwo" the range 0 to 4 ends on
    // the line feed at 3 and stays in paragraph 0. A caret has no byte inside and uses its own
    // offset.
    const std::size_t last = start < end ? end - 1 : start;
    const auto [para, chars] = styles.resolve_para_style(name);
    for (std::size_t i = para_of(start); i <= para_of(last); ++i) {
      paras[i].style = name;
      if (clear) {
        paras[i].para = {};
        paras[i].chars = {};
      } else {
        paras[i].para.retain_differences(para);
        paras[i].chars.retain_differences(chars);
      }
    }
    for (std::size_t i = para_of(start); i <= para_of(last); ++i) {
      // Resolved only after the paragraph has its new style and reduced overrides, since both feed
      // into what its characters show.
      const doc::CharProps resolved = styles.resolve_para(paras[i]).second;
      auto [a, b] = span(i);
      // Only clearing over a real range stops at the selection. A caret, or cleaning without
      // clearing, covers the whole paragraph.
      if (clear && start < end) a = std::max(a, start), b = std::min(b, end);
      for (std::size_t k = a; k < b; ++k) {
        doc::CharFormat& f = bytes[k];
        // What the byte would show without overrides: the paragraph's properties with its
        // character style on top. An override equal to that is redundant and goes; one that
        // differs stays.
        doc::CharProps shown = resolved;
        shown.apply(styles.char_style_attrs(f.style));
        if (clear)
          f.over = {};
        else
          f.over.retain_differences(shown);
      }
    }
  }
};

RC_GTEST_PROP(ApplyParagraphStyle, AgreesWithTheFlatModel, ()) {
  // Characters of one, two and three bytes, so that byte offsets and character counts drift apart.
  static const std::vector<std::string> k_chars = {"a", "b", "\xc3\xa9", "\xe4\xb8\xad"};
  const std::vector<doc::CharAttrs> overrides = {{}, sized(10), sized(14), sized(std::nullopt, true), sized(10, true)};
  const std::vector<std::string> para_styles = {"[Basic Paragraph]", "Body", "Head", "Indented"};
  // The text, with the character boundaries it has.
  std::string text;
  // Neighbouring entries enclose exactly one character or line feed; ranges taken from here never
  // cut a multi-byte character.
  std::vector<std::size_t> bounds{0};
  // The upper bound is excluded: one to seven paragraphs of zero to five characters, so empty ones
  // occur too.
  const std::size_t paragraphs = *rc::gen::inRange<std::size_t>(1, 8);
  for (std::size_t p = 0; p < paragraphs; ++p) {
    if (p > 0) text += '\n', bounds.push_back(text.size());
    const std::size_t n = *rc::gen::inRange<std::size_t>(0, 6);
    for (std::size_t k = 0; k < n; ++k) text += *rc::gen::elementOf(k_chars), bounds.push_back(text.size());
  }
  StyledStage stage(text);
  stage.change([&](doc::Document& d) {
    doc::Story& s = *d.story_mut(stage.story);
    for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
      doc::CharFormat f{*rc::gen::elementOf(std::vector<std::string>{"[None]", "Em"}), *rc::gen::elementOf(overrides)};
      s.format_chars(bounds[k], bounds[k + 1], [&](doc::CharFormat& run) { run = f; });
    }
    std::size_t at = 0;
    for (std::size_t p = 0; p < paragraphs; ++p, at = text.find('\n', at) + 1) {
      doc::ParaFormat f;
      f.style = *rc::gen::elementOf(para_styles);
      if (*rc::gen::arbitrary<bool>()) f.para.set_left_indent(5.0);
      f.chars = *rc::gen::elementOf(overrides);
      s.format_paras(at, at, [&](doc::ParaFormat& para) { para = f; });
    }
  });
  // Drawn independently: `a` may lie after `b`, which selects backwards, or equal it, which makes
  // a caret. The model takes them in order.
  const std::size_t a = *rc::gen::elementOf(bounds), b = *rc::gen::elementOf(bounds);
  const bool clear = *rc::gen::arbitrary<bool>();
  const std::string name = *rc::gen::elementOf(para_styles);
  stage.select(a, b);

  // The model must be filled and restyled before the command runs, because afterwards the story no
  // longer holds the starting formats.
  Flat want = Flat::of(stage.text());
  const doc::Styles& styles = *stage.state().doc->styles;
  want.apply(styles, std::min(a, b), std::max(a, b), name, clear);
  base::json::Value params = base::json::Value::object();
  params["name"] = name;
  params["clearOverrides"] = clear;
  RC_ASSERT(stage.session.execute("style.paragraph.apply", params).has_value());

  const doc::Story& story = stage.text();
  RC_ASSERT(!story.check().has_value());
  // The formats themselves, which decide every character's and paragraph's resolved records.
  const Flat got = Flat::of(story);
  RC_ASSERT(got.paras == want.paras);
  RC_ASSERT(got.bytes == want.bytes);
}

}  // namespace
}  // namespace vt::engine::cmd::style
