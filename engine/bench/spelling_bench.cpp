// "spelling.check" of a 200-page book (100,000 words, 2 % misspelled, in paragraphs of 100 words)
// with and without proposals, beside the Hunspell API alone asked about the same words in the same
// binary; and `misspellings` of one story of 2,000 words, the canvas overlay's call. The words are
// every 37th of the built-in list, a misspelled one with two letters swapped.

#include "base/json.h"

#include <benchmark/benchmark.h>

#include <hunspell/hunspell.hxx>

#include <string>
#include <vector>

#include "compose/hyphen.h"
#include "doc/document.h"
#include "doc/new_document.h"
#include "engine/cmd/spelling/words.h"
#include "engine/families.h"
#include "engine/session.h"

namespace vt::engine {
namespace {

std::string book_text(std::size_t words) {
  const auto& list = compose::hyphen::dict::Dictionary::en_us();
  std::string text;
  for (std::size_t k = 0, i = 0; k < words; ++k, i = (i + 37) % list.size()) {
    std::string w(list.word(i));
    while (w.size() < 4 || w.find_first_not_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos) {
      i = (i + 1) % list.size();
      w = list.word(i);
    }
    if (k % 50 == 7) std::swap(w[1], w[2]);  // 2 %
    if (k) text += k % 100 == 0 ? '\n' : ' ';
    text += w;
  }
  return text;
}

/// The words of `book_text`, split out as the check splits them.
std::vector<std::string> book_words(std::size_t words) {
  const std::string text = book_text(words);
  std::vector<std::string> out;
  for (const auto& r : cmd::spelling::find_words(text)) out.push_back(text.substr(r.start, r.end - r.start));
  return out;
}

struct Book {
  Session session{command_registry(), program_seams()};
  doc::StoryId story;
  explicit Book(std::size_t words) {
    doc::Document d = doc::make_document(doc::NewDocument{});
    story = d.add_text_frame(doc::SpreadRef::doc_spread(0), {36, 36}, {300, 400}, d.default_layer(),
                             book_text(words), {})
                ->second;
    session.add_document(DocState(std::move(d)));
  }
};

void check(benchmark::State& state, bool suggestions) {
  Book book(100'000);
  base::json::Value params = base::json::Value::object();
  params["suggestions"] = suggestions;
  std::size_t found = 0;
  for (auto _ : state) {
    CmdResult r = book.session.execute("spelling.check", params);
    if (!r) state.SkipWithError(r.error().text().c_str());
    found = r ? r->size() : 0;
    benchmark::DoNotOptimize(r);
  }
  state.counters["misspelled"] = static_cast<double>(found);
}
void BM_CheckBook(benchmark::State& state) { check(state, false); }
void BM_CheckBookWithSuggestions(benchmark::State& state) { check(state, true); }
BENCHMARK(BM_CheckBook)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckBookWithSuggestions)->Unit(benchmark::kMillisecond);

// The same words split out beforehand, each asked of a Hunspell handle of its own.
void BM_HunspellAlone(benchmark::State& state) {
  const std::vector<std::string> words = book_words(100'000);
  Hunspell hunspell("/usr/share/hunspell/en_US.aff", "/usr/share/hunspell/en_US.dic");
  std::size_t refused = 0;
  for (auto _ : state) {
    refused = 0;
    for (const std::string& w : words) refused += hunspell.spell(w) ? 0 : 1;
    benchmark::DoNotOptimize(refused);
  }
  state.counters["misspelled"] = static_cast<double>(refused);
}
BENCHMARK(BM_HunspellAlone)->Unit(benchmark::kMillisecond);

// Beside BM_CheckBookWithSuggestions: every word asked of Hunspell, and the words the check reports
// (found once, outside the timing) asked for its proposals, the first six kept as the check keeps them.
void BM_HunspellAloneWithSuggestions(benchmark::State& state) {
  Book book(100'000);
  base::json::Value params = base::json::Value::object();
  params["suggestions"] = false;
  const CmdResult found = book.session.execute("spelling.check", params);
  if (!found || !found->is_array()) {
    state.SkipWithError("the check failed");
    return;
  }
  std::vector<std::string> flagged;
  for (const base::json::Value& m : *found) flagged.push_back(m.value("word", ""));
  const std::vector<std::string> words = book_words(100'000);
  Hunspell hunspell("/usr/share/hunspell/en_US.aff", "/usr/share/hunspell/en_US.dic");
  std::size_t proposals = 0;
  for (auto _ : state) {
    proposals = 0;
    std::size_t refused = 0;
    for (const std::string& w : words) refused += hunspell.spell(w) ? 0 : 1;
    for (const std::string& w : flagged) {
      std::vector<std::string> s = hunspell.suggest(w);
      if (s.size() > 6) s.resize(6);
      proposals += s.size();
    }
    benchmark::DoNotOptimize(refused);
  }
  state.counters["misspelled"] = static_cast<double>(flagged.size());
  state.counters["proposals"] = static_cast<double>(proposals);
}
BENCHMARK(BM_HunspellAloneWithSuggestions)->Unit(benchmark::kMillisecond);

void BM_StoryMisspellings(benchmark::State& state) {
  Book book(2'000);
  const doc::Document& d = *book.session.active()->doc;
  const doc::Story& story = *d.story(book.story);
  std::size_t found = 0;
  for (auto _ : state) {
    auto ranges = cmd::spelling::misspellings(d, story, *d.user_words);
    found = ranges ? ranges->size() : 0;
    benchmark::DoNotOptimize(ranges);
  }
  state.counters["misspelled"] = static_cast<double>(found);
}
BENCHMARK(BM_StoryMisspellings)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vt::engine
