// Footnote and endnote command costs as the notes grow: "footnote.list" and "footnote.insert" at
// the start of the first story with 1,250 to 10,000 footnotes in one story and spread over 1,000
// stories (each doubling should cost at most 2.2 times as much), beside numbering every story
// through the per-story start (each start walks the stories before it: the quadratic way),
// "endnote.insert" among 250 to 2,000 endnotes, which rebuilds the endnote story (at most 2.2 times
// as much per doubling too), and "endnote.list" at the same sizes as the footnote list.
// "note.list", which the Notes panel runs every frame, on 5 MB of text with 2,000 editorial notes
// (goal: under 1 ms), beside a memchr scan of the same bytes for the mark's last byte (at most 3×).

#include "base/json.h"

#include <benchmark/benchmark.h>

#include <cstring>

#include "doc/document.h"
#include "doc/mark_records.h"
#include "doc/story.h"
#include "engine/session.h"
#include "engine/tests/tooling_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;

struct Book {
  Session session;
  doc::StoryId first;
  std::vector<doc::StoryId> stories;
};

// `notes` footnotes (or endnotes) spread evenly over `story_count` stories of plain text; the caret
// at the start of the first story.
std::unique_ptr<Book> book(std::size_t notes, std::size_t story_count, bool endnotes = false) {
  auto b = std::make_unique<Book>();
  kit::TextDocument t(std::string(64, 'x'));
  doc::Document& d = t.doc;
  b->first = t.story;
  b->stories.push_back(t.story);
  for (std::size_t s = 1; s < story_count; ++s) {
    const doc::StoryId id{d.alloc()};
    d.stories.make_mut().insert_or_assign(id, base::Shared<doc::Story>(doc::Story::with_text(id, std::string(64, 'y'), {})));
    b->stories.push_back(id);
  }
  for (std::size_t k = 0; k < notes; ++k) {
    doc::Story& story = *d.story_mut(b->stories[k % story_count]);
    if (endnotes) (void)story.insert_endnote(story.len(), "note", doc::ParaFormat{});
    else (void)story.insert_note(story.len(), "note", doc::ParaFormat{});
  }
  b->session.add_document(DocState(std::move(d)));
  doc::TextSel caret = doc::TextSel::caret(b->first, 0);
  caret.frame = t.frame_1;
  b->session.active()->selection = doc::Selection::of_text(caret);
  return b;
}

void BM_FootnoteList(benchmark::State& state) {
  auto b = book(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
  for (auto _ : state) {
    auto r = b->session.execute("footnote.list", Value::object());
    if (!r || r->size() != static_cast<std::size_t>(state.range(0))) state.SkipWithError("wrong list");
    benchmark::DoNotOptimize(r);
  }
}

// One insert and its undo, so that every iteration starts from the same document.
void BM_FootnoteInsertAndUndo(benchmark::State& state) {
  auto b = book(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
  const doc::Selection at = b->session.active()->selection;
  for (auto _ : state) {
    b->session.active()->selection = at;
    if (!b->session.execute("footnote.insert", Value::object())) state.SkipWithError("insert failed");
    if (!b->session.execute("edit.undo", Value::object())) state.SkipWithError("undo failed");
  }
}

// The way a list numbering each story through its own start would go.
void BM_PerStoryStarts(benchmark::State& state) {
  auto b = book(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
  const doc::Document& d = *b->session.active()->doc;
  for (auto _ : state) {
    std::uint64_t sum = 0;
    for (const doc::StoryId id : b->stories) sum += d.footnote_start(id);
    benchmark::DoNotOptimize(sum);
  }
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (const int stories : {1, 1000})
    for (const int notes : {1250, 2500, 5000, 10000}) b->Args({notes, stories});
  b->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_FootnoteList)->Apply(Sizes);
BENCHMARK(BM_FootnoteInsertAndUndo)->Apply(Sizes);
BENCHMARK(BM_PerStoryStarts)->Apply(Sizes);

// The endnotes numbered from one ordered walk over the stories.
void BM_EndnoteList(benchmark::State& state) {
  auto b = book(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)), true);
  for (auto _ : state) {
    auto r = b->session.execute("endnote.list", Value::object());
    if (!r || r->size() != static_cast<std::size_t>(state.range(0))) state.SkipWithError("wrong list");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_EndnoteList)->Apply(Sizes);

void BM_EndnoteInsertAndUndo(benchmark::State& state) {
  auto b = book(static_cast<std::size_t>(state.range(0)), 10, true);
  // The first insert makes the endnote frame; time the ones after it.
  if (!b->session.execute("endnote.insert", Value::object())) state.SkipWithError("first insert failed");
  const doc::Selection at = b->session.active()->selection;
  for (auto _ : state) {
    b->session.active()->selection = at;
    if (!b->session.execute("endnote.insert", Value::object())) state.SkipWithError("insert failed");
    if (!b->session.execute("edit.undo", Value::object())) state.SkipWithError("undo failed");
  }
}
BENCHMARK(BM_EndnoteInsertAndUndo)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);

// 5 MB of 100-byte paragraphs with 2,000 editorial notes spread evenly through them.
struct Commented {
  Session session;
  doc::StoryId story;
  Commented() {
    constexpr std::size_t k_bytes = 5'000'000, k_notes = 2'000;
    std::string line(99, 'x');
    line += '\n';
    std::string text;
    text.reserve(k_bytes);
    while (text.size() + line.size() <= k_bytes) text += line;
    kit::TextDocument t(text);
    story = t.story;
    doc::Story& s = *t.doc.story_mut(story);
    const std::size_t step = s.len() / k_notes;
    for (std::size_t k = k_notes; k-- > 0;) (void)s.insert_editorial(k * step + 10, "ed", "a note");
    session.add_document(DocState(std::move(t.doc)));
  }
  [[nodiscard]] const doc::Story& text() const { return *session.active()->doc->story(story); }
};

Commented& commented() {
  static Commented c;
  return c;
}

void BM_EditorialNoteList(benchmark::State& state) {
  Commented& c = commented();
  for (auto _ : state) {
    auto r = c.session.execute("note.list", Value::object());
    if (!r || r->size() != 2'000) state.SkipWithError("note.list did not list the 2,000 notes");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_EditorialNoteList)->Unit(benchmark::kMicrosecond);

// Every byte of the story's pieces searched for the mark's last byte, as a plain scan would.
void BM_EditorialMemchrScan(benchmark::State& state) {
  const doc::Story& s = commented().text();
  for (auto _ : state) {
    std::size_t hits = 0;
    for (const auto& piece : s.pieces()) {
      const char* p = piece->text.data();
      const char* end = p + piece->text.size();
      while (p < end && (p = static_cast<const char*>(std::memchr(p, '\x90', static_cast<std::size_t>(end - p))))) {
        ++hits;
        ++p;
      }
    }
    if (hits != 2'000) state.SkipWithError("the scan did not find the 2,000 marks");
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_EditorialMemchrScan)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vt::engine
