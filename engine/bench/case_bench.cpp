// "type.changeCase" upper on a 1 MB selection of mixed scripts (Latin with ß, Greek, Cyrillic,
// Armenian, Georgian, CJK and Arabic words, a run of its own every few words), beside ICU's
// ucasemap_utf8ToUpper over the same bytes in the root locale. Each command run starts again from
// the lower-case document; restoring it is not timed.

#include "base/json.h"

#include <benchmark/benchmark.h>

#include <string>

#include <unicode/ucasemap.h>

#include "doc/document.h"
#include "doc/new_document.h"
#include "engine/families.h"
#include "engine/session.h"

namespace vt::engine {
namespace {

// Times one upper-casing command on a whole story and, for comparison, a plain ICU call on the
// same text. Both inputs come from one deterministic generator. The command changes its document,
// so the stage keeps the original as a shared value and puts it back before each run; the ICU side
// only overwrites its output buffer.
constexpr std::size_t k_bytes = 1 << 20;

constexpr std::string_view k_words[] = {
    "straße",   "quick",    "fox",      "ελληνικά", "λόγος", "русский", "текст",  "հայերեն",
    "ქართული", "漢字かな", "العربية", "naïve",    "œuvre",  "ǆungla",  "ﬁnal",   "día"};

// Stops after a whole word and separator, so no character is cut and the size slightly exceeds
// `k_bytes`. Lines take 12 of the 16 words in turn, so they start at words 0, 12, 8 and 4 before
// the pattern repeats.
std::string mixed_text() {
  std::string text;
  std::size_t k = 0;
  while (text.size() < k_bytes) {
    text += k_words[k % std::size(k_words)];
    text += ++k % 12 == 0 ? '\n' : ' ';
  }
  return text;
}

struct Stage {
  Session session{command_registry(), program_seams()};
  doc::StoryId story;
  base::Shared<doc::Document> original;
  std::size_t len = 0;
  Stage() {
    doc::Document d = doc::make_document(doc::NewDocument{});
    const std::string text = mixed_text();
    story = d.add_text_frame(doc::SpreadRef::doc_spread(0), {36, 36}, {576, 756}, d.default_layer(), text, {})->second;
    doc::Story& s = *d.story_mut(story);
    // Starts a run about every 97 bytes and tracks its first 20 or so, with values cycling from 0
    // to 6. Offsets are rounded down to character boundaries, so no run splits a multi-byte
    // character.
    for (std::size_t at = 0, n = 0; at + 40 < s.len(); at = s.floor_char_boundary(at + 97), ++n)
      s.format_chars(at, s.floor_char_boundary(at + 20), [&](doc::CharFormat& f) { f.over.set_tracking(double(n % 7)); });
    len = s.len();
    session.add_document(DocState(std::move(d)));
    // Keeps the undo history from growing with the number of iterations.
    session.active()->history.limit = 1;
    original = session.active()->doc;
  }
  // The selection is set anew too, since upper-casing can change the byte length: the ligature in
  // "ﬁnal" takes 3 bytes, its capitals "FI" 2.
  void reset() {
    session.active()->doc = original;
    session.active()->selection = doc::Selection::of_text(doc::TextSel{story, 0, len, {}, {}});
  }
};

void BM_ChangeCaseUpper(benchmark::State& state) {
  Stage stage;
  const base::json::Value params = *base::json::parse(R"({"case": "upper"})");
  for (auto _ : state) {
    state.PauseTiming();
    stage.reset();
    state.ResumeTiming();
    CmdResult r = stage.session.execute("type.changeCase", params);
    if (!r) state.SkipWithError("type.changeCase failed");
    benchmark::DoNotOptimize(r);
  }
  state.counters["bytes"] = double(stage.len);
}
BENCHMARK(BM_ChangeCaseUpper)->Unit(benchmark::kMillisecond);

void BM_IcuUtf8ToUpper(benchmark::State& state) {
  const std::string text = mixed_text();
  UErrorCode status = U_ZERO_ERROR;
  UCaseMap* map = ucasemap_open("", 0, &status);
  // Full upper-casing can triple a character's UTF-8 length: ΐ grows from 2 bytes to 6.
  std::string out(text.size() * 3, '\0');
  for (auto _ : state) {
    // ICU calls return at once when handed a failed status, so each round starts from a clear one.
    status = U_ZERO_ERROR;
    const std::int32_t n = ucasemap_utf8ToUpper(map, out.data(), static_cast<std::int32_t>(out.size()), text.data(),
                                                static_cast<std::int32_t>(text.size()), &status);
    if (U_FAILURE(status)) state.SkipWithError("ICU failed");
    benchmark::DoNotOptimize(n);
  }
  ucasemap_close(map);
  state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_IcuUtf8ToUpper)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::engine
