// XML structure and the index over kit documents. `read_model` of a story whose node pages hold
// n elements (four fifths a balanced tree of fan-out 4, one fifth a single chain, 20,000 deep at
// n = 100,000) beside an index of n / 10 topics four levels deep, at n and 4n: each element's path
// is its parent's plus one entry, so 4n should take about four times n, not sixteen.
#include <benchmark/benchmark.h>

#include <map>

#include "indd/convert.h"
#include "indd/tests/kit/document.h"
#include "indd/tests/kit/story.h"
#include "indd/tests/kit/swatches.h"
#include "indd/tests/kit/xml.h"

namespace vt::indd {
namespace {

constexpr kit::Order k_o = kit::Order::little;
constexpr std::uint32_t k_tag = 0x900;
constexpr std::uint32_t k_per_page = 1000;

const kit::Bytes& tagged_file(std::uint32_t n) {
  static std::map<std::uint32_t, kit::Bytes> files;
  kit::Bytes& bytes = files[n];
  if (!bytes.empty()) return bytes;
  const kit::StoryWriter w{k_o};
  std::vector<kit::Bytes> records;
  kit::XmlNodeRecord root;
  root.key = {1, 0};
  root.tag = k_tag;
  root.special = true;
  records.push_back(kit::xml_node(root, k_o));
  const std::uint32_t tree = n - n / 5;
  for (std::uint32_t k = 1; k <= n; ++k) {
    kit::XmlNodeRecord el;
    el.key = {1, k};
    el.tag = k_tag;
    // Tree nodes below their parent (k - 1) / 4, then the chain, each below the one before it.
    el.parent = {1, k <= tree ? (k - 1) / 4 : (k == tree + 1 ? 0 : k - 1)};
    records.push_back(kit::xml_node(el, k_o));
  }
  kit::Description d;
  d.stories = {10};
  const std::uint32_t pages = static_cast<std::uint32_t>((records.size() + k_per_page - 1) / k_per_page);
  d.objects.push_back({10, kit::k_story_class, {{0x223, w.strands(10, {})}, {0x16126, w.u32s({1000})}}, {}});
  for (std::uint32_t p = 0; p < pages; ++p) {
    const auto from = records.begin() + p * k_per_page;
    const auto to = records.begin() + std::min<std::size_t>(records.size(), (p + 1) * k_per_page);
    d.objects.push_back({1000 + p, 0x2B9, {{0x16127, kit::xml_node_page(p + 1 < pages ? 1001 + p : 0, {from, to}, k_o)}}, {}});
  }
  d.objects.push_back(kit::xml_tag_object(k_tag, u"e", std::nullopt, k_o));
  // The index: topics at levels 1, 2, 3, 4 over and over, n / 10 in all.
  std::vector<kit::TopicRecord> topics(n / 10);
  for (std::size_t i = 0; i < topics.size(); ++i) {
    topics[i].level = static_cast<std::uint16_t>(1 + i % 4);
    topics[i].name = u"Topic";
    topics[i].page_references = {static_cast<std::uint32_t>(i)};
  }
  kit::Bytes sections;
  kit::append16(sections, 0, k_o);
  kit::append16(sections, 1, k_o);
  kit::append32(sections, 6, k_o);
  d.objects.push_back({5, 0x13004, {{0x13005, sections}}, {}});
  d.objects.push_back({6, 0x13005, {{0x13007, kit::topic_records(static_cast<std::uint32_t>((topics.size() + 3) / 4), topics, k_o)}}, {}});
  bytes = kit::document(d).bytes;
  return bytes;
}

void BM_XmlAndIndex(benchmark::State& state) {
  const std::uint32_t n = static_cast<std::uint32_t>(state.range(0));
  const kit::Bytes& bytes = tagged_file(n);
  std::size_t elements = 0, topics = 0;
  for (auto _ : state) {
    auto d = read_model(bytes);
    if (!d) return state.SkipWithError(d.error().text().c_str());
    if (!d->index) return state.SkipWithError("index left out");
    elements = d->xml.elements.size();
    topics = d->index->topics.size();
  }
  // The tree and the chain's first 256 elements are kept; the rest of the chain lies too deep.
  if (elements != n - n / 5 + 256) return state.SkipWithError("elements left out");
  state.counters["file_MB"] = static_cast<double>(bytes.size()) / (1 << 20);
  state.counters["elements"] = static_cast<double>(elements);
  state.counters["top_topics"] = static_cast<double>(topics);
}
BENCHMARK(BM_XmlAndIndex)->Arg(100'000)->Arg(400'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::indd
