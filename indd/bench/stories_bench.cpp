// Stories over kit documents. `read_model` of 500 stories holding 250,000, 500,000 and 1,000,000
// characters in all, cut into paragraph runs of 50 characters, character runs of 20 and owner
// ranges of 100 (the time should about double with the text). And one story of n and 4n (8,000 and 32,000)
// footnotes, each owning one character beside one of the main text: the owner sweep hands the
// runs out in one pass, so 4n should take about four times n, not sixteen.
#include <benchmark/benchmark.h>

#include <map>

#include "indd/convert.h"
#include "indd/reader.h"
#include "indd/tests/kit/document.h"
#include "indd/tests/kit/story.h"

namespace vt::indd {
namespace {

constexpr kit::Order k_o = kit::Order::little;
const kit::StoryWriter k_w{k_o};

// A strand of one block (uid `strand` + 1) of `records`, each `chars` long.
void strand(kit::Description& d, std::uint32_t uid, std::uint32_t kind, std::uint32_t total, const std::vector<kit::Bytes>& records) {
  d.objects.push_back({uid, 0x2B0, {{0x261, k_w.blocks({{total, uid + 1}})}}, {}});
  d.objects.push_back({uid + 1, 0x2B1, {{0x262, k_w.block(kind, records)}}, {}});
}

// Story s is object 100 + 10 s; its strands are the next pairs of uids.
const kit::Bytes& text_file(std::uint32_t characters) {
  static std::map<std::uint32_t, kit::Bytes> files;
  kit::Bytes& bytes = files[characters];
  if (!bytes.empty()) return bytes;
  constexpr std::uint32_t k_stories = 500;
  const std::uint32_t per = characters / k_stories;
  kit::Description d;
  for (std::uint32_t s = 0; s < k_stories; ++s) {
    const std::uint32_t uid = 100 + 10 * s;
    d.stories.push_back(uid);
    d.objects.push_back({uid, kit::k_story_class, {{0x223, k_w.strands(uid + 1, {uid + 3, uid + 5, uid + 7})}}, {}});
    std::vector<kit::Bytes> text, paras, chars, owners;
    for (std::uint32_t at = 0; at < per; at += 1000) {
      const std::u16string units(std::min(1000u, per - at), u'x');
      text.push_back(k_w.text(units, static_cast<std::uint32_t>(units.size())));
    }
    for (std::uint32_t at = 0; at < per; at += 50) paras.push_back(k_w.format(std::min(50u, per - at), 7, {}));
    for (std::uint32_t at = 0; at < per; at += 20) chars.push_back(k_w.format(std::min(20u, per - at), 9, {}));
    for (std::uint32_t at = 0; at < per; at += 100) owners.push_back(k_w.owner(std::min(100u, per - at), uid));
    strand(d, uid + 1, 0x202, per, text);
    strand(d, uid + 3, 0x204, per, paras);
    strand(d, uid + 5, 0x203, per, chars);
    strand(d, uid + 7, 0x2A4, per, owners);
  }
  bytes = kit::document(d).bytes;
  return bytes;
}

void BM_StoryText(benchmark::State& state) {
  const kit::Bytes& bytes = text_file(static_cast<std::uint32_t>(state.range(0)));
  std::size_t runs = 0;
  for (auto _ : state) {
    auto d = read_model(bytes);
    if (!d) return state.SkipWithError(d.error().text().c_str());
    if (d->stories.size() != 500) return state.SkipWithError("stories left out");
    for (const auto& s : d->stories) runs += s.runs.size();
  }
  benchmark::DoNotOptimize(runs);
  state.counters["file_MB"] = static_cast<double>(bytes.size()) / (1 << 20);
  state.counters["runs"] = static_cast<double>(runs) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_StoryText)->Arg(250'000)->Arg(500'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

struct Doc {
  kit::Bytes bytes;
  std::optional<container::Container> container;
  std::optional<database::Database> db;
};

// Story 10 of 2n characters (2n owner records fit one block's count): footnote k (uid 1,000,000 + k) marked at character 2k and owning
// character 2k + 1.
Doc& footnotes(std::uint32_t n) {
  static std::map<std::uint32_t, Doc> docs;
  Doc& doc = docs[n];
  if (doc.db) return doc;
  kit::Description d;
  d.objects.push_back({10, kit::k_story_class, {{0x223, k_w.strands(20, {30, 40})}}, {}});
  std::vector<kit::Bytes> text, markers, owners;
  for (std::uint32_t at = 0; at < 2 * n; at += 1000)
    text.push_back(k_w.text(std::u16string(std::min(1000u, 2 * n - at), u'f'), std::min(1000u, 2 * n - at)));
  for (std::uint32_t k = 0; k < n; ++k) {
    markers.push_back(k_w.markers(2, {{0x24F, 1'000'000 + k}}));
    owners.push_back(k_w.owner(1, 10));
    owners.push_back(k_w.owner(1, 1'000'000 + k));
  }
  strand(d, 20, 0x202, 2 * n, text);
  strand(d, 30, 0x209, 2 * n, markers);
  strand(d, 40, 0x2A4, 2 * n, owners);
  doc.bytes = kit::document(d).bytes;
  doc.container = *container::Container::parse(doc.bytes);
  doc.db.emplace(*doc.container->database());
  return doc;
}

void BM_FootnoteOwners(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  Doc& doc = footnotes(n);
  std::size_t owned = 0;
  for (auto _ : state) {
    model::reader::Reader r(*doc.db);
    auto s = r.story(10);
    if (!s) return state.SkipWithError(s.error().text().c_str());
    if (s->footnotes.size() != n || s->runs.size() != n) return state.SkipWithError("runs not handed out");
    for (const auto& [at, f] : s->footnotes) owned += f.runs.size();
  }
  benchmark::DoNotOptimize(owned);
}
BENCHMARK(BM_FootnoteOwners)->Arg(8'000)->Arg(32'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::indd
