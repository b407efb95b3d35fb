// Renaming a character style ("style.character.edit" with "rename") in a document of 2,000
// stories holding 1,000,000 runs in all (500 each, every other one in the style where it is
// used), the style used in one story or in all of them; beside copying the document, as a plain
// value (a handful of pointers) and with every story's text unshared (what taking every story for
// change costs). Counters: "kept_KB", the memory the undo step keeps that the document after the
// edit does not share (story records, pieces' text, runs and paragraph formats).

#include "base/json.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "doc/document.h"
#include "doc/new_document.h"
#include "doc/story.h"
#include "engine/families.h"
#include "engine/session.h"

namespace vt::engine {
namespace {

using base::json::Value;

constexpr std::size_t k_stories = 2000;
constexpr std::size_t k_paragraphs = 50;
constexpr std::size_t k_runs_per_paragraph = 10;
constexpr std::size_t k_run_bytes = 8;

/// One story's parts: every other run in `style`, or, when `style` is empty, every other run with
/// a size of its own, so that runs stay apart either way.
doc::Story story_of(doc::StoryId id, const std::string& style) {
  std::string text;
  std::vector<doc::CharRun> runs;
  for (std::size_t p = 0; p < k_paragraphs; ++p) {
    for (std::size_t r = 0; r < k_runs_per_paragraph; ++r) {
      text += fmt::format("w{:07}", p * k_runs_per_paragraph + r);
      doc::CharRun run;
      run.len = k_run_bytes;
      if (r % 2 == 1) {
        if (style.empty())
          run.format.over.set_size(11.0);
        else
          run.format.style = style;
      }
      runs.push_back(std::move(run));
    }
    if (p + 1 < k_paragraphs) {
      text += '\n';
      ++runs.back().len;
    }
  }
  std::vector<doc::ParaFormat> paras(k_paragraphs);
  auto story = doc::Story::from_parts(id, std::move(text), std::move(paras), std::move(runs));
  if (!story) {
    fmt::print(stderr, "story_of: {}\n", story.error());
    std::abort();
  }
  return std::move(*story);
}

/// A session whose active document holds the stories, the character style "Em" used in `used` of
/// them.
void library(Session& session, std::size_t used) {
  doc::Document d = doc::make_document(doc::NewDocument{});
  doc::CharacterStyle em;
  em.name = "Em";
  em.chars.set_font_style("Italic");
  d.styles_mut().character.push_back(std::move(em));
  for (std::size_t k = 0; k < k_stories; ++k) {
    const double y = 36.0 + static_cast<double>(k % 40) * 10.0;
    const auto [frame, id] =
        *d.add_text_frame(doc::SpreadRef::doc_spread(0), {36, y}, {300, y + 8}, d.default_layer(), "", {});
    doc::Story story = story_of(id, k < used ? "Em" : "");
    story.frames = d.story(id)->frames;
    d.stories.make_mut().insert_or_assign(id, base::Shared<doc::Story>(std::move(story)));
  }
  session.add_document(DocState(std::move(d)));
  session.active()->history.limit = 1;
}

/// What `before` holds that `after` does not share: story records and their pieces' text, runs
/// and paragraph formats (the heap behind attribute records and names left out).
std::size_t unshared_bytes(const doc::Document& before, const doc::Document& after) {
  std::size_t bytes = 0;
  for (const auto& [id, story] : *before.stories) {
    const auto it = after.stories->find(id);
    if (it != after.stories->end() && &it->second.get() == &story.get()) continue;
    bytes += sizeof(doc::Story);
    std::set<const doc::StoryPiece*> kept;
    if (it != after.stories->end())
      for (const auto& piece : it->second->pieces()) kept.insert(&piece.get());
    for (const auto& piece : story->pieces()) {
      if (kept.contains(&piece.get())) continue;
      bytes += sizeof(doc::StoryPiece) + piece->text.capacity() +
               piece->runs.capacity() * sizeof(doc::CharRun) +
               piece->paras.capacity() * sizeof(doc::ParaFormat);
    }
  }
  return bytes;
}

// Argument: the stories using the style (1 or all 2,000). Each iteration renames it back and
// forth, so every one changes the document.
void BM_RenameCharacterStyle(benchmark::State& state) {
  Session session(command_registry(), program_seams());
  library(session, static_cast<std::size_t>(state.range(0)));
  const Value params[] = {*base::json::parse(R"({"name": "Em", "rename": "Emphasis"})"),
                          *base::json::parse(R"({"name": "Emphasis", "rename": "Em"})")};
  std::size_t k = 0;
  std::size_t kept = 0;
  for (auto _ : state) {
    const base::Shared<doc::Document> before = session.active()->doc;
    CmdResult r = session.execute("style.character.edit", params[k++ % 2]);
    if (!r) state.SkipWithError(r.error().text().c_str());
    state.PauseTiming();
    kept = unshared_bytes(*before, *session.active()->doc);
    state.ResumeTiming();
  }
  state.counters["kept_KB"] = double(kept) / 1024.0;
  state.counters["stories_using"] = double(state.range(0));
}
BENCHMARK(BM_RenameCharacterStyle)->Arg(1)->Arg(k_stories)->Unit(benchmark::kMillisecond);

// The same style changed without a rename ("chars" only, no text walk): the session's own cost of
// an edit of this document.
void BM_EditCharacterStyle(benchmark::State& state) {
  Session session(command_registry(), program_seams());
  library(session, 1);
  const Value params[] = {*base::json::parse(R"({"name": "Em", "chars": {"tracking": 10}})"),
                          *base::json::parse(R"({"name": "Em", "chars": {"tracking": 20}})")};
  std::size_t k = 0;
  for (auto _ : state) {
    CmdResult r = session.execute("style.character.edit", params[k++ % 2]);
    if (!r) state.SkipWithError(r.error().text().c_str());
  }
}
BENCHMARK(BM_EditCharacterStyle)->Unit(benchmark::kMillisecond);

// The document copied as a value: what every edit's working copy costs.
void BM_CopyDocument(benchmark::State& state) {
  Session session(command_registry(), program_seams());
  library(session, 1);
  const base::Shared<doc::Document> original = session.active()->doc;
  for (auto _ : state) {
    doc::Document copy = *original;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CopyDocument)->Unit(benchmark::kMillisecond);

// The document copied with every story taken for change and its pieces unshared.
void BM_CopyEveryStory(benchmark::State& state) {
  Session session(command_registry(), program_seams());
  library(session, 1);
  const base::Shared<doc::Document> original = session.active()->doc;
  std::size_t kept = 0;
  for (auto _ : state) {
    doc::Document copy = *original;
    std::vector<doc::StoryId> ids;
    for (const auto& [id, story] : *copy.stories) ids.push_back(id);
    for (const doc::StoryId id : ids)
      copy.story_mut(id)->edit_formats([](doc::ParaFormat&) {}, [](doc::CharFormat&) {});
    state.PauseTiming();
    kept = unshared_bytes(*original, copy);
    state.ResumeTiming();
    benchmark::DoNotOptimize(copy);
  }
  state.counters["kept_KB"] = double(kept) / 1024.0;
}
BENCHMARK(BM_CopyEveryStory)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::engine
