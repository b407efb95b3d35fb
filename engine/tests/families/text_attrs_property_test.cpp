// Properties of the selection query's incremental paths against the result computed afresh: the
// excerpt read in growing windows, and the mixed walks that resolve only where formats change.

#include "base/json.h"
#include "engine/cmd/text/story.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <set>

#include "base/utf8.h"
#include "doc/document.h"
#include "doc/white_space.h"
#include "engine/cmd/text/format.h"
#include "engine/tests/families/text_kit.h"

namespace vt::engine::cmd::text {
namespace {
using base::json::Value;

Value query(StoryStage& stage) {
  const CmdResult r = stage.session.execute("type.selectionAttrs", Value::object());
  RC_ASSERT(r.has_value());
  return *r;
}

/// One or two ranges of the story, each in order.
std::vector<Target> some_targets(doc::StoryId id, const doc::Story& story) {
  std::vector<Target> targets;
  const std::size_t n = *rc::gen::inRange<std::size_t>(1, 3);
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t a = *rc::gen::inRange<std::size_t>(0, story.len() + 1);
    const std::size_t b = *rc::gen::inRange<std::size_t>(a, story.len() + 1);
    targets.push_back({std::nullopt, id, a, b});
  }
  return targets;
}

/// Adds to `want` each key of a written record that the first record lacks or holds otherwise.
void note_differences(const Value& written, std::optional<Value>& first, std::set<std::string>& want) {
  if (!first) first = written;
  for (const auto& [key, value] : written.items())
    if (!first->contains(key) || (*first)[key] != value) want.insert(key);
}

// The excerpt read in growing windows is the one read from the whole range at once.
RC_GTEST_PROP(SelectionAttrs, TheWindowedExcerptIsTheWholeRangesExcerpt, ()) {
  static const std::vector<char32_t> k_alphabet = {U'a', U' ', U'\t', U'\n', U'\u00e9', U'\u4e2d', U'\U0001F600',
                                        U'\u0085', U'\u3000', U'\uE00E', U'\u2028', U'\x01'};
  std::string text;
  const std::size_t runs = *rc::gen::inRange<std::size_t>(1, 12);
  for (std::size_t k = 0; k < runs; ++k) {
    const char32_t c = *rc::gen::elementOf(k_alphabet);
    const std::size_t count = *rc::gen::inRange<std::size_t>(1, 400);
    for (std::size_t i = 0; i < count; ++i) base::utf8::encode(c, text);
  }
  StoryStage stage(text);
  const doc::Story& story = stage.text();
  const std::size_t a = story.floor_char_boundary(*rc::gen::inRange<std::size_t>(0, story.len() + 1));
  const std::size_t b = story.floor_char_boundary(*rc::gen::inRange<std::size_t>(0, story.len() + 1));
  stage.select(a, b);
  const std::string whole = story.slice(std::min(a, b), std::max(a, b));
  RC_ASSERT(query(stage)["selectedText"].get<std::string>() ==
            std::string(doc::trim_white_space(selected_text_preview(whole))));
}

// The walk that resolves only where the format changes and compares attribute by attribute lists
// what comparing every selected paragraph's written record key by key lists.
RC_GTEST_PROP(MixedParaAttrs, AgreeWithEveryParagraphWrittenAndCompared, ()) {
  std::vector<doc::ParaFormat> palette(4);
  palette[1].style = "Body";
  palette[2].para.set_align(doc::Align::center);
  doc::Rule heavy;
  heavy.weight = 2;
  palette[3].para.set_left_indent(5.0).set_rule_above(heavy);
  const std::size_t count = *rc::gen::inRange<std::size_t>(1, 30);
  std::string text;
  for (std::size_t k = 1; k < count; ++k) text += "para\n";
  text += "end";
  StoryStage stage(text);
  std::vector<std::size_t> chosen;
  stage.change([&](doc::Document& d) {
    doc::ParagraphStyle body;
    body.name = "Body";
    body.para.set_space_after(6.0);
    d.styles_mut().paragraph.push_back(std::move(body));
    doc::Story& s = *d.story_mut(stage.story);
    for (std::size_t k = 0; k < count; ++k) {
      chosen.push_back(*rc::gen::inRange<std::size_t>(0, palette.size()));
      s.format_paras(k * 5, k * 5, [&](doc::ParaFormat& f) { f = palette[chosen.back()]; });
    }
  });
  const doc::Document& d = *stage.state().doc;
  const doc::Story& story = *d.story(stage.story);
  const std::vector<Target> targets = some_targets(stage.story, story);
  std::set<std::string> want;
  std::optional<Value> first;
  for (const Target& t : targets)
    for (std::size_t i = story.para_at(t.start); i <= story.para_at(t.end); ++i) {
      const Value written = d.styles->resolve_para(story.para_format(i)).first.serialize();
      note_differences(written, first, want);
    }
  RC_ASSERT(mixed_para_attrs(d, targets) == std::vector<std::string>(want.begin(), want.end()));
}

// The walk over pieces, runs and line feeds lists what resolving every selected byte on its own
// lists. Paragraphs up to 3,000 bytes long make stories of several pieces.
RC_GTEST_PROP(MixedCharAttrs, AgreeWithEverySelectedByteResolvedOnItsOwn, ()) {
  std::vector<doc::ParaFormat> paras(3);
  paras[1].style = "Body";
  paras[2].chars.set_size(20.0);
  std::vector<doc::CharFormat> runs(4);
  runs[1].style = "Emph";
  runs[2].over.set_size(9.0).set_tracking(40.0);
  runs[3].style = "Emph";
  runs[3].over.set_underline(true);
  std::vector<std::size_t> starts;
  std::string text;
  const std::size_t count = *rc::gen::inRange<std::size_t>(1, 7);
  for (std::size_t k = 0; k < count; ++k) {
    if (k > 0) text += '\n';
    starts.push_back(text.size());
    text.append(*rc::gen::inRange<std::size_t>(0, 3000), 'x');
  }
  StoryStage stage(text);
  stage.change([&](doc::Document& d) {
    doc::ParagraphStyle body;
    body.name = "Body";
    body.chars.set_font_style("Bold");
    d.styles_mut().paragraph.push_back(std::move(body));
    doc::CharacterStyle emph;
    emph.name = "Emph";
    emph.chars.set_font_style("Italic");
    d.styles_mut().character.push_back(std::move(emph));
    doc::Story& s = *d.story_mut(stage.story);
    for (const std::size_t start : starts) {
      const doc::ParaFormat& f = *rc::gen::elementOf(paras);
      s.format_paras(start, start, [&](doc::ParaFormat& p) { p = f; });
    }
    const std::size_t changes = *rc::gen::inRange<std::size_t>(0, 8);
    for (std::size_t k = 0; k < changes; ++k) {
      const std::size_t a = *rc::gen::inRange<std::size_t>(0, text.size() + 1);
      const std::size_t b = *rc::gen::inRange<std::size_t>(a, text.size() + 1);
      const doc::CharFormat& f = *rc::gen::elementOf(runs);
      s.format_chars(a, b, [&](doc::CharFormat& c) { c = f; });
    }
  });
  const doc::Document& d = *stage.state().doc;
  const doc::Story& story = *d.story(stage.story);
  const std::vector<Target> targets = some_targets(stage.story, story);
  std::set<std::string> want;
  std::optional<Value> first;
  // Bytes of one paragraph and one run resolve alike; the oracle skips only those repeats.
  std::optional<std::pair<std::size_t, const doc::CharFormat*>> last;
  for (const Target& t : targets)
    for (std::size_t at = t.start; at < t.end; ++at) {
      const std::pair<std::size_t, const doc::CharFormat*> here{story.para_at(at), &story.format_after(at)};
      if (last == here) continue;
      last = here;
      const doc::CharProps under = d.styles->resolve_para(story.para_format(here.first)).second;
      const Value written = d.styles->resolve_char(under, *here.second).serialize();
      note_differences(written, first, want);
    }
  RC_ASSERT(mixed_char_attrs(d, targets) == std::vector<std::string>(want.begin(), want.end()));
}

}  // namespace
}  // namespace vt::engine::cmd::text
