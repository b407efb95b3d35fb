// Hyphenation beside the pattern library on the same words, and the first decode of the built-in
// word list. Words are sampled from Debian's word lists (every n-th).

#include <benchmark/benchmark.h>
#include <hyphen.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "compose/hyphen.h"
#include "compose/hyphen_internal.h"

namespace {

using vt::compose::hyphen::Lang;
using vt::compose::hyphen::Limits;

std::vector<std::string> every_nth(const std::string& path, std::size_t n) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> out;
  std::size_t i = 0;
  for (std::string l; std::getline(in, l); ++i)
    if (i % n == 0 && l.find_first_of("-' ") == std::string::npos && l.size() > 1) out.push_back(l);
  return out;
}

// Changes only A to Z, so the bytes of multi-byte UTF-8 characters pass through untouched.
std::string lower_ascii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

// Latin-1 bytes of a UTF-8 word with only Latin-1 characters; empty otherwise.
std::string to_latin1(std::string_view w) {
  std::string out;
  for (std::size_t at = 0; at < w.size();) {
    const auto d = vt::base::utf8::decode(w, at);
    if (d.code_point > 0xFF) return {};
    char32_t c = d.code_point;
    if (c >= 'A' && c <= 'Z') c += 32;
    // Latin-1 capitals also lie 32 below their small letters, as 0xC4 does to 0xE4. 0xD7 is the
    // multiplication sign and has no small form.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) c += 32;
    out += static_cast<char>(c);
    at += d.length;
  }
  return out;
}

// Loads a copy of the dictionary without its own minimums, so that only those passed with the call
// limit the breaks.
HyphenDict* load_without_minimums(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream copy;
  for (std::string l; std::getline(in, l);)
    if (!l.starts_with("LEFTHYPHENMIN") && !l.starts_with("RIGHTHYPHENMIN")) copy << l << '\n';
  // The process id keeps two runs at the same time from writing the same file.
  const std::string tmp = "/tmp/vt_hyphen_bench_" + std::to_string(::getpid()) + ".dic";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the library opens it.
  std::ofstream(tmp, std::ios::binary) << copy.str();
  HyphenDict* d = hnj_hyphen_load(tmp.c_str());
  std::remove(tmp.c_str());
  return d;
}

void run_library(benchmark::State& state, HyphenDict* dict, const std::vector<std::string>& words) {
  // Reused for all words. The library writes a mark per byte and a few more, so words must stay
  // well below 300 bytes.
  std::vector<char> hyphens(300);
  for (auto _ : state) {
    for (const std::string& w : words) {
      // Reset for each word, because the library allocates these arrays only when a break changes
      // the spelling, and the caller frees them.
      char** rep = nullptr;
      int* pos = nullptr;
      int* cut = nullptr;
      // The four ones allow a break after or before a single character, at the ends of the word
      // and of its compound parts.
      hnj_hyphen_hyphenate3(dict, w.c_str(), static_cast<int>(w.size()), hyphens.data(), nullptr, &rep, &pos, &cut, 1,
                            1, 1, 1);
      benchmark::DoNotOptimize(hyphens.data());
      if (rep != nullptr) {
        // The array has one entry per byte of the word, some possibly null, which free() accepts.
        for (std::size_t i = 0; i < w.size(); ++i) std::free(rep[i]);
        std::free(rep);
      }
      std::free(pos);
      std::free(cut);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * words.size()));
}

const std::vector<std::string>& english_words() {
  static const auto words = [] {
    std::vector<std::string> w;
    for (const auto& s : every_nth("/usr/share/dict/american-english-large", 83)) w.push_back(lower_ascii(s));
    return w;
  }();
  return words;
}

// Words the built-in list does not hold: listed words with a letter changed, for the patterns.
const std::vector<std::string>& english_unlisted() {
  static const auto words = [] {
    std::vector<std::string> out;
    const auto& list = vt::compose::hyphen::dict::Dictionary::en_us();
    for (std::string w : english_words()) {
      if (w.size() < 4) continue;
      // Always changes the middle letter: "table" becomes "taqle", and a q there becomes x.
      w[w.size() / 2] = w[w.size() / 2] == 'q' ? 'x' : 'q';
      // A changed word can still be a listed one, so those are left out.
      if (!list.get(w)) out.push_back(w);
    }
    return out;
  }();
  return words;
}

// Kept in the case of the word list, since German nouns have capitals.
const std::vector<std::string>& german_words() {
  static const auto words = every_nth("/usr/share/dict/ngerman", 179);
  return words;
}

void BM_EnglishOurs(benchmark::State& state, const std::vector<std::string>* words) {
  const Limits limits;
  (void)vt::compose::hyphen::dict::Dictionary::en_us();
  (void)vt::compose::hyphen::patterns::Patterns::en_us();
  // The two calls above come first so that the cost of first use stays out of the timing.
  for (auto _ : state)
    for (const std::string& w : *words) benchmark::DoNotOptimize(vt::compose::hyphen::hyphen_points_in(w, limits, Lang{}));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * words->size()));
}

void BM_EnglishLibrary(benchmark::State& state, const std::vector<std::string>* words) {
  // Static, because the benchmark library may call this function several times while it settles on
  // an iteration count.
  static HyphenDict* dict = load_without_minimums("/usr/share/hyphen/hyph_en_US.dic");
  run_library(state, dict, *words);
}

void BM_GermanOurs(benchmark::State& state) {
  const Limits limits;
  const auto& words = german_words();
  (void)vt::compose::hyphen::word_breaks_in("haus", Lang{Lang::german});
  for (auto _ : state)
    for (const std::string& w : words) benchmark::DoNotOptimize(vt::compose::hyphen::hyphen_points_in(w, limits, Lang{Lang::german}));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * words.size()));
}

void BM_GermanLibrary(benchmark::State& state) {
  // Loaded as it stands, so any minimums in the file stay in force, unlike in the English one.
  static HyphenDict* dict = hnj_hyphen_load("/usr/share/hyphen/hyph_de_DE.dic");
  static const auto words = [] {
    std::vector<std::string> out;
    // A word outside Latin-1 becomes an empty string but keeps its place, so both German runs
    // count the same number of items.
    for (const auto& w : german_words()) out.push_back(to_latin1(w));
    return out;
  }();
  run_library(state, dict, words);
}

void BM_ListFirstDecode(benchmark::State& state) {
  const auto bytes = vt::compose::hyphen::detail::built_in("list");
  // Decodes the bytes anew in each iteration, where en_us() hands out a shared list.
  for (auto _ : state) benchmark::DoNotOptimize(vt::compose::hyphen::dict::Dictionary::from_bytes(bytes));
}

// Both sides get the same word list, so their items per second compare directly. The list is built
// before the timed loop starts.
BENCHMARK_CAPTURE(BM_EnglishOurs, listed, &english_words());
BENCHMARK_CAPTURE(BM_EnglishLibrary, listed, &english_words());
BENCHMARK_CAPTURE(BM_EnglishOurs, unlisted, &english_unlisted());
BENCHMARK_CAPTURE(BM_EnglishLibrary, unlisted, &english_unlisted());
BENCHMARK(BM_GermanOurs);
BENCHMARK(BM_GermanLibrary);
BENCHMARK(BM_ListFirstDecode)->Unit(benchmark::kMillisecond);

}  // namespace
