// "style.paragraph.apply" over every paragraph of stories of 2,500 to 20,000 paragraphs, beside a
// plain `Story::format_paras` pass setting the style name on the same paragraphs of a copy of the
// same document (what the edit's copy and unsharing cost alone). Paragraphs are about 100 bytes in
// three runs: one in the character style "Em" with a size override, one in "Strong" with a
// tracking override, and the rest plain. Each iteration alternates the two paragraph styles, so
// every one changes the document.

#include "base/json.h"

#include <benchmark/benchmark.h>

#include <string>

#include "doc/document.h"
#include "doc/new_document.h"
#include "engine/bench/documents.h"
#include "engine/families.h"
#include "engine/session.h"

namespace vt::engine {
namespace {

using base::json::Value;

doc::StoryId styled_story(Session& session, std::size_t paragraphs) {
  doc::Document d = doc::make_document(doc::NewDocument{});
  doc::Styles& styles = d.styles_mut();
  for (const auto& [name, size] : {std::pair{"Body", 10.0}, std::pair{"Head", 14.0}}) {
    doc::ParagraphStyle s;
    s.name = name;
    s.chars.set_size(size);
    styles.paragraph.push_back(std::move(s));
  }
  doc::CharacterStyle em, strong;
  em.name = "Em";
  em.chars.set_font_style("Italic");
  strong.name = "Strong";
  strong.chars.set_font_style("Bold");
  styles.character.push_back(std::move(em));
  styles.character.push_back(std::move(strong));
  const auto [frame, story] = bench::add_lines_story(d, paragraphs);
  doc::Story& s = *d.story_mut(story);
  bench::for_each_line(s, paragraphs, [](doc::Story& line, std::size_t at, std::size_t) {
    line.format_chars(at, at + 4, [](doc::CharFormat& f) {
      f.style = "Em";
      f.over.set_size(10.0);
    });
    line.format_chars(at + 4, at + 10, [](doc::CharFormat& f) {
      f.style = "Strong";
      f.over.set_tracking(20.0);
    });
  });
  session.add_document(DocState(std::move(d)));
  session.active()->history.limit = 1;
  session.active()->selection = doc::Selection::of_text(doc::TextSel{story, 0, s.len(), frame, {}});
  return story;
}

// Argument: the story's paragraphs, all selected.
void BM_ApplyParagraphStyle(benchmark::State& state) {
  Session session(command_registry(), program_seams());
  const std::size_t paragraphs = static_cast<std::size_t>(state.range(0));
  styled_story(session, paragraphs);
  const Value params[] = {*base::json::parse(R"({"name": "Body"})"), *base::json::parse(R"({"name": "Head"})")};
  std::size_t k = 0;
  for (auto _ : state) {
    CmdResult r = session.execute("style.paragraph.apply", params[k++ % 2]);
    if (!r) state.SkipWithError(r.error().text().c_str());
    benchmark::DoNotOptimize(r);
  }
  state.counters["paragraphs"] = double(paragraphs);
}
BENCHMARK(BM_ApplyParagraphStyle)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Argument: the story's paragraphs, each given a style name on a copy of the document.
void BM_FormatParasPass(benchmark::State& state) {
  Session session(command_registry(), program_seams());
  const std::size_t paragraphs = static_cast<std::size_t>(state.range(0));
  const doc::StoryId story = styled_story(session, paragraphs);
  const base::Shared<doc::Document> original = session.active()->doc;
  const std::string names[] = {"Body", "Head"};
  std::size_t k = 0;
  for (auto _ : state) {
    doc::Document copy = *original;
    doc::Story& s = *copy.story_mut(story);
    const std::string& name = names[k++ % 2];
    s.format_paras(0, s.len(), [&](doc::ParaFormat& f) { f.style = name; });
    benchmark::DoNotOptimize(copy);
  }
  state.counters["paragraphs"] = double(paragraphs);
}
BENCHMARK(BM_FormatParasPass)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::engine
