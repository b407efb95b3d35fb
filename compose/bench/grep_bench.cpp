// GREP styles over a 5 MB story of Debian's licence texts in paragraphs of about 1,000 characters,
// through `overlays`, beside PCRE2 with its JIT running the same translated patterns over the same
// paragraphs. Items are paragraphs: the time per item is one paragraph's styles.

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "compose/grep.h"
#include "compose/overlay.h"

namespace vt::compose {
namespace {

struct Story {
  std::string text;
  std::vector<grep::Range> paragraphs;
};

// The licence texts with their line ends made spaces, cut at spaces into paragraphs of about
// 1,000 bytes, each ending in a line feed, repeated up to `total` bytes.
Story licence_story(std::size_t total) {
  std::string source;
  for (const char* name : {"GPL-3", "Apache-2.0", "LGPL-2.1", "MPL-2.0", "Artistic"}) {
    std::ifstream in(std::string("/usr/share/common-licenses/") + name);
    std::stringstream s;
    s << in.rdbuf();
    for (const char c : s.str()) source += (c == '\n' || c == '\r') ? ' ' : c;
  }
  Story story;
  std::size_t at = 0;
  while (story.text.size() < total) {
    std::size_t end = std::min(source.size(), at + 1000);
    while (end < source.size() && source[end] != ' ') ++end;
    const std::size_t start = story.text.size();
    story.text.append(source, at, end - at);
    story.text += '\n';
    story.paragraphs.push_back({start, story.text.size()});
    at = end >= source.size() ? 0 : end + 1;
  }
  return story;
}

const Story& story() {
  static const Story s = licence_story(5 << 20);
  return s;
}

// Digits, a capital after a space, a look-behind, a `~` class.
const std::vector<doc::GrepStyle>& styles() {
  static const std::vector<doc::GrepStyle> s{
      {"Digits", "\\d+"}, {"Capital", " \\u"}, {"Parenthesised", "(?<=\\()[^)]+"}, {"Quotes", "[~\"~']"}};
  return s;
}

void BM_OverlaysStory(benchmark::State& state) {
  const Story& s = story();
  std::size_t made = 0;
  for (auto _ : state) {
    for (const auto& p : s.paragraphs) {
      const auto o = overlay::overlays(s.text, p.start, p.end, {}, styles(), 0);
      made += o.size();
      benchmark::DoNotOptimize(o.data());
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * s.paragraphs.size()));
  state.counters["overlays"] = static_cast<double>(made) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_OverlaysStory)->Unit(benchmark::kMillisecond);

class Pcre2Jit {
 public:
  explicit Pcre2Jit(const std::string& expression) {
    int code = 0;
    PCRE2_SIZE offset = 0;
    std::unique_ptr<pcre2_compile_context, decltype(&pcre2_compile_context_free)> context(
        pcre2_compile_context_create(nullptr), &pcre2_compile_context_free);
    pcre2_set_newline(context.get(), PCRE2_NEWLINE_LF);
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression.data()), expression.size(), PCRE2_UTF | PCRE2_UCP,
                          &code, &offset, context.get());
    if (code_ == nullptr) throw std::runtime_error("PCRE2 refused " + expression);
    pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE);
    data_ = pcre2_match_data_create_from_pattern(code_, nullptr);
  }
  ~Pcre2Jit() {
    pcre2_match_data_free(data_);
    pcre2_code_free(code_);
  }
  Pcre2Jit(const Pcre2Jit&) = delete;
  Pcre2Jit& operator=(const Pcre2Jit&) = delete;

  /// The non-empty matches, at most `limit`, shifted by `base`.
  void append(std::string_view text, std::size_t base, std::size_t limit, std::vector<grep::Range>& out) const {
    std::size_t start = 0, found = 0;
    while (start <= text.size() && found < limit) {
      const int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), start, 0, data_, nullptr);
      if (rc < 0) break;
      const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data_);
      if (ov[1] > ov[0]) {
        out.push_back({base + ov[0], base + ov[1]});
        ++found;
        start = ov[1];
      } else {
        start = base::utf8::next_boundary(text, ov[1]);
        if (ov[1] >= text.size()) break;
      }
    }
  }

 private:
  pcre2_code* code_ = nullptr;
  pcre2_match_data* data_ = nullptr;
};

void BM_Pcre2JitStory(benchmark::State& state) {
  const Story& s = story();
  std::vector<std::unique_ptr<Pcre2Jit>> engines;
  for (const auto& g : styles()) engines.push_back(std::make_unique<Pcre2Jit>(grep::Grep::create(g.pattern, {})->expression()));
  std::size_t made = 0;
  std::vector<grep::Range> out;
  for (auto _ : state) {
    for (const auto& p : s.paragraphs) {
      std::size_t limit = p.end;
      while (limit > p.start && s.text[limit - 1] == '\n') --limit;
      const std::string_view para(s.text.data() + p.start, limit - p.start);
      out.clear();
      for (const auto& e : engines) e->append(para, p.start, overlay::k_max_matches, out);
      made += out.size();
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * s.paragraphs.size()));
  state.counters["overlays"] = static_cast<double>(made) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Pcre2JitStory)->Unit(benchmark::kMillisecond);

// One pattern at a time on the first paragraph, to see which costs what.
void BM_OverlaysOneStyle(benchmark::State& state) {
  const Story& s = story();
  const std::vector<doc::GrepStyle> one{styles()[static_cast<std::size_t>(state.range(0))]};
  const auto& p = s.paragraphs.front();
  for (auto _ : state) benchmark::DoNotOptimize(overlay::overlays(s.text, p.start, p.end, {}, one, 0));
  state.SetLabel(one.front().pattern);
}
BENCHMARK(BM_OverlaysOneStyle)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vt::compose
