// Find/Change on a story of English prose, about 100 bytes a block, each block holding one hit of
// the literal "lantern" and one word ending in "ing": "find.find" (the first 10,000 matches),
// 1,000 steps of "find.next", and "find.change" of all matches, beside ICU alone in the same
// binary (a `RegexMatcher::find` loop and `replaceAll` over the same UTF-8 text, with the options
// the family compiles with). Change All is timed at 5,000, 10,000 and 20,000 blocks, the text
// growing with the matches.

#include "base/json.h"

#include <benchmark/benchmark.h>

#include <unicode/regex.h>
#include <unicode/utext.h>

#include <memory>
#include <string>

#include "doc/document.h"
#include "doc/new_document.h"
#include "engine/families.h"
#include "engine/session.h"

namespace vt::engine {
namespace {
namespace json = base::json;

std::string prose(std::size_t blocks) {
  static constexpr const char* k_verbs[] = {"walking", "singing", "reading", "talking", "resting"};
  std::string text;
  for (std::size_t i = 0; i < blocks; ++i) {
    text += "The old lantern was ";
    text += k_verbs[i % 5];
    text += " past the quiet river bank near the town where people sat and ate bread. ";
    if (i % 10 == 9) text.back() = '\n';
  }
  return text;
}

struct Book {
  Session session{command_registry(), program_seams()};
  std::string text;
  explicit Book(std::size_t blocks) : text(prose(blocks)) {
    doc::Document d = doc::make_document(doc::NewDocument{});
    d.add_text_frame(doc::SpreadRef::doc_spread(0), {36, 36}, {300, 400}, d.default_layer(), text, {});
    session.add_document(DocState(std::move(d)));
  }
};

const json::Value k_literal{{"find", "lantern"}, {"change", "lamp"}};
const json::Value k_grep{{"find", "(\\w+)ing\\b"}, {"grep", true}, {"change", "$1ed"}};

void run(benchmark::State& state, Book& book, std::string_view id, const json::Value& params) {
  CmdResult r = book.session.execute(id, params);
  if (!r) state.SkipWithError(r.error().text().c_str());
  benchmark::DoNotOptimize(r);
}

void BM_FindList(benchmark::State& state) {
  Book book(10'000);
  const json::Value& params = state.range(0) ? k_grep : k_literal;
  for (auto _ : state) run(state, book, "find.find", params);
}
BENCHMARK(BM_FindList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FindNext1000(benchmark::State& state) {
  Book book(10'000);
  const json::Value& params = state.range(0) ? k_grep : k_literal;
  for (auto _ : state) {
    state.PauseTiming();
    book.session.reset_find_scope();
    book.session.active()->selection = {};
    state.ResumeTiming();
    for (int i = 0; i < 1'000; ++i) run(state, book, "find.next", params);
  }
}
BENCHMARK(BM_FindNext1000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ChangeAll(benchmark::State& state) {
  Book book(static_cast<std::size_t>(state.range(1)));
  const json::Value& params = state.range(0) ? k_grep : k_literal;
  for (auto _ : state) {
    run(state, book, "find.change", params);
    state.PauseTiming();
    run(state, book, "edit.undo", json::Value::object());
    state.ResumeTiming();
  }
  state.counters["matches"] = static_cast<double>(state.range(1));
}
BENCHMARK(BM_ChangeAll)->ArgsProduct({{0, 1}, {5'000, 10'000, 20'000}})->Unit(benchmark::kMillisecond);

/// ICU alone: the pattern compiled as the family compiles it, over the same UTF-8 text.
struct Icu {
  std::unique_ptr<icu::RegexPattern> pattern;
  UText text = UTEXT_INITIALIZER;
  Icu(const std::string& expression, const std::string& bytes) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    pattern.reset(icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(expression), UREGEX_UNIX_LINES, where, status));
    utext_openUTF8(&text, bytes.data(), static_cast<std::int64_t>(bytes.size()), &status);
  }
  ~Icu() { utext_close(&text); }
  Icu(const Icu&) = delete;
  Icu& operator=(const Icu&) = delete;
};

void BM_IcuFindLoop(benchmark::State& state) {
  const std::string text = prose(10'000);
  Icu icu(state.range(0) ? "(?im)(\\w+)ing\\b" : "(?im)lantern", text);
  for (auto _ : state) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(icu.pattern->matcher(status));
    m->reset(&icu.text);
    std::size_t n = 0;
    while (n < 10'000 && m->find(status)) {
      benchmark::DoNotOptimize(m->start64(status));
      ++n;
    }
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_IcuFindLoop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_IcuReplaceAll(benchmark::State& state) {
  const std::string text = prose(static_cast<std::size_t>(state.range(1)));
  Icu icu(state.range(0) ? "(?im)(\\w+)ing\\b" : "(?im)lantern", text);
  const icu::UnicodeString replacement = icu::UnicodeString::fromUTF8(state.range(0) ? "$1ed" : "lamp");
  for (auto _ : state) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(icu.pattern->matcher(status));
    m->reset(&icu.text);
    icu::UnicodeString out = m->replaceAll(replacement, status);
    std::string utf8;
    out.toUTF8String(utf8);
    benchmark::DoNotOptimize(utf8);
  }
}
BENCHMARK(BM_IcuReplaceAll)->ArgsProduct({{0, 1}, {5'000, 10'000, 20'000}})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::engine
