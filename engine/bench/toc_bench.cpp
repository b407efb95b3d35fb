// The generated stories' costs as the book grows: 250, 500 and 1,000 pages, each a story of its own
// holding 5 headings and their body text, with 20,000 index references spread over the stories.
// "toc.generate" (goal: under 1 s at 1,000 pages), "toc.update" and "index.generate", each doubling
// at most 2.1 times as costly, beside composing every story once with the same composer.

#include "base/json.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "compose/entry.h"
#include "doc/document.h"
#include "doc/mark_records.h"
#include "doc/new_document.h"
#include "doc/story.h"
#include "doc/styles.h"
#include "engine/families.h"
#include "engine/session.h"

namespace vt::engine {
namespace {

using base::json::Value;

constexpr std::size_t k_headings = 5;
constexpr std::size_t k_references = 20'000;

struct Book {
  Session session{command_registry(), program_seams()};
  std::vector<doc::StoryId> stories;

  explicit Book(std::size_t pages) {
    doc::NewDocument spec;
    spec.pages = pages;
    spec.facing_pages = false;
    doc::Document d = doc::make_document(spec);
    doc::ParagraphStyle h1;
    h1.name = "H1";
    d.styles_mut().paragraph.push_back(h1);
    std::string text;
    for (std::size_t h = 0; h < k_headings; ++h)
      text += "Heading " + std::to_string(h) + "\nBody text under the heading, a line or two of it to compose.\n";
    text.pop_back();
    for (std::size_t page = 0; page < pages; ++page) {
      const auto made = d.add_text_frame(doc::SpreadRef::doc_spread(page), {36, 36}, {576, 756}, d.default_layer(), text, {});
      if (!made) throw std::logic_error("frame");
      stories.push_back(made->second);
      doc::Story& s = *d.story_mut(made->second);
      for (std::size_t h = 0; h < k_headings; ++h) {
        doc::ParaFormat f = s.para_format(2 * h);
        f.style = "H1";
        s.set_para_format(2 * h, f);
      }
    }
    for (std::size_t r = 0; r < k_references; ++r) {
      doc::Story& s = *d.story_mut(stories[r % pages]);
      s.insert_index_ref(s.len(), base::Shared<doc::IndexRef>(doc::IndexRef{
                                      .topics = {"Topic " + std::to_string(r % 997), "Sub " + std::to_string(r % 7)},
                                      .sort = {},
                                      .range = {}}));
    }
    session.add_document(DocState(std::move(d)));
  }
  void run(std::string_view id, const Value& params) {
    if (!session.execute(id, params)) throw std::logic_error(std::string(id));
  }
};

const Value k_toc = Value::object({{"styles", Value::array({"H1"})}, {"page", 1}});

void Pages(benchmark::internal::Benchmark* b) { b->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond); }

void BM_TocGenerate(benchmark::State& state) {
  Book book(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) book.run("toc.generate", k_toc);
}
BENCHMARK(BM_TocGenerate)->Apply(Pages);

void BM_TocUpdate(benchmark::State& state) {
  Book book(static_cast<std::size_t>(state.range(0)));
  book.run("toc.generate", k_toc);
  for (auto _ : state) book.run("toc.update", Value::object());
}
BENCHMARK(BM_TocUpdate)->Apply(Pages);

void BM_IndexGenerate(benchmark::State& state) {
  Book book(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) book.run("index.generate", Value::object({{"page", 1}}));
}
BENCHMARK(BM_IndexGenerate)->Apply(Pages);

// What composing every story once costs: the floor under the table of contents.
void BM_ComposeEveryStory(benchmark::State& state) {
  Book book(static_cast<std::size_t>(state.range(0)));
  const doc::Document& d = *book.session.active()->doc;
  for (auto _ : state)
    for (const doc::StoryId id : book.stories) benchmark::DoNotOptimize(compose::compose_story(d, id, {}));
}
BENCHMARK(BM_ComposeEveryStory)->Apply(Pages);

}  // namespace
}  // namespace vt::engine
