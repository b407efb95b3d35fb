// Work that outside input drives and that must grow no faster than the input: proposals for an
// unknown attribute key, repagination over many sections, text carrying many marks, and copying a
// document with a large data-merge source.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "doc/attr_keys.h"
#include "doc/document.h"
#include "doc/mark_records.h"
#include "doc/pagination.h"
#include "doc/para_attrs.h"
#include "doc/story.h"

namespace vt::doc {
namespace {

// A key of `n` bytes that names no attribute.
void BM_UnknownAttributeKey(benchmark::State& state) {
  const std::string key(static_cast<std::size_t>(state.range(0)), 'x');
  for (auto _ : state) benchmark::DoNotOptimize(unknown_attribute(key, k_para_attr_keys));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_UnknownAttributeKey)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond);

constexpr PageRules k_rules{.facing_pages = true, .right_to_left_binding = false, .page_width = 100.0,
                            .page_height = 200.0};

// `n` pages in one spread, each page starting a section that continues the count.
Document sectioned(std::size_t n) {
  Document d;
  d.layers.push_back(Layer{});
  d.layers.back().id = LayerId{d.alloc()};
  Spread spread;
  spread.id = SpreadId{d.alloc()};
  for (std::size_t k = 0; k < n; ++k) {
    spread.pages.push_back(make_page(d, k_rules, std::nullopt, 1, Margins::uniform(10.0), 12.0));
    Section s;
    s.start = k;
    d.sections.push_back(s);
  }
  d.spreads.make_mut().emplace_back(std::move(spread));
  repaginate(d, k_rules);
  return d;
}

// One page inserted in the middle, which repaginates the document.
void BM_PageEditWithASectionPerPage(benchmark::State& state) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  const Document d = sectioned(n);
  for (auto _ : state) {
    Document copy = d;
    benchmark::DoNotOptimize(insert_pages(copy, k_rules, n / 2, 1, std::nullopt));
  }
}
BENCHMARK(BM_PageEditWithASectionPerPage)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// Text with `n` marks of a kind, each after a letter, inserted into an empty story.
void insert_marks(benchmark::State& state, MarkKind kind) {
  std::string text;
  for (std::int64_t k = 0; k < state.range(0); ++k) {
    text += 'a';
    text += mark_bytes(kind);
  }
  for (auto _ : state) {
    Story s = Story::empty(StoryId{1});
    s.insert(0, MarkedText{text});
    benchmark::DoNotOptimize(s.record_count(kind));
  }
}
void BM_InsertAnchors(benchmark::State& state) { insert_marks(state, MarkKind::anchor); }
void BM_InsertFootnotes(benchmark::State& state) { insert_marks(state, MarkKind::footnote); }
BENCHMARK(BM_InsertAnchors)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertFootnotes)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

// A copy of a document whose data-merge source has `n` rows, as every command and undo step makes.
void BM_CopyDocumentWithMergeRows(benchmark::State& state) {
  Document d;
  DataSource source;
  source.fields = {DataField{}, DataField{}};
  std::vector<std::vector<std::string>> rows(static_cast<std::size_t>(state.range(0)),
                                             std::vector<std::string>{"Ada Lovelace", "portrait.png"});
  source.rows = rows;
  d.data_merge.sources = {source};
  d.user_words = std::vector<std::string>(static_cast<std::size_t>(state.range(0)), "vellum");
  for (auto _ : state) {
    Document copy = d;
    benchmark::DoNotOptimize(copy.next_id);
  }
}
BENCHMARK(BM_CopyDocumentWithMergeRows)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vt::doc
