// The read audit through a whole conversion: under a recorder it notes the objects and chunks
// read, the attribute records parsed and looked up, the codes the writer cannot map and the strand
// kinds no decoder knows; the package and warnings are those of the conversion without one.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "indd/audit.h"
#include "indd/convert.h"
#include "indd/idml/write.h"
#include "indd/tests/kit/text_story.h"

namespace vt::indd::idml {
namespace {

using model::document::Document;

constexpr std::uint32_t k_story = 0x1a0, k_first = 0x300;
// A capitalization the mapping has no IDML value for.
constexpr std::uint32_t k_capitalization = 6929;
constexpr std::uint32_t k_unknown_strand = 0x7777;

/// The framed text story with one run record the writer cannot map and one strand of an unknown
/// kind (uids `k_first` + 4 and + 9, which the plain story leaves free).
kit::Bytes audited_file() {
  const kit::Order o = kit::Order::little;
  const kit::StoryWriter w{o};
  std::vector<kit::DocObject> story = kit::text_story(o, k_story, k_first, {u"Audited text"});
  const std::uint32_t n = 13;
  kit::Bytes nine;
  kit::append32(nine, 9, o);
  for (kit::DocObject& ob : story) {
    if (ob.uid == k_story) ob.chunks = {{0x223, w.strands(k_first, {k_first + 1, k_first + 2, k_first + 3, k_first + 4})}};
    if (ob.uid == k_first + 7)
      ob.chunks = {{0x262, w.block(0x203, {w.format(n, 0, {{.code = k_capitalization, .parts = {{.id = 1, .data = nine}}}})})}};
  }
  story.push_back({.uid = k_first + 4, .class_id = 0x2B0, .chunks = {{0x261, w.blocks({{n, k_first + 9}})}}, .placement = {}});
  story.push_back({.uid = k_first + 9, .class_id = 0x2B1, .chunks = {{0x262, w.block(k_unknown_strand, {w.format(n, 0, {})})}},
                   .placement = {}});
  return kit::framed_document(std::move(story), o);
}

PackageWriter real_writer() {
  return [](const Document& d, std::string_view name, std::vector<std::uint8_t>& out) { return write(d, name, out); };
}

TEST(ReadAudit, AConversionUnderARecorderNotesWhatItReadAndWritesTheSame) {
  const kit::Bytes file = audited_file();
  auto plain = indd::convert(file, "Audit.indd", real_writer());
  ASSERT_TRUE(plain) << plain.error().text();

  const auto recorder = std::make_shared<audit::Recorder>();
  auto audited = indd::convert(file, "Audit.indd", real_writer(), {}, base::k_import_memory, recorder);
  ASSERT_TRUE(audited) << audited.error().text();
  EXPECT_EQ(audited->idml, plain->idml);
  EXPECT_EQ(audited->warnings, plain->warnings);
  ASSERT_EQ(audited->previews.size(), plain->previews.size());

  const audit::Log log = recorder->log();
  EXPECT_FALSE(recorder->poisoned());
  for (const std::uint32_t uid : {1u, k_story, k_first, k_first + 4, k_first + 7, k_first + 9})
    EXPECT_TRUE(log.objects.contains(uid)) << uid;
  EXPECT_TRUE(log.chunks.contains({k_story, 0x223})) << "the story's strand list";
  EXPECT_TRUE(log.chunks.contains({k_first + 9, 0x262})) << "the unknown strand's block";
  // Every chunk read belongs to an object read.
  for (const auto& [key, count] : log.chunks) {
    EXPECT_TRUE(log.objects.contains(key.first)) << key.first;
    EXPECT_GE(count, 1u);
  }
  EXPECT_EQ(log.parsed.at({audit::List::text, k_capitalization}), 1u);
  EXPECT_TRUE(log.looked_up.contains({audit::List::text, k_capitalization}));
  EXPECT_EQ(log.unknown_codes, (std::map<std::tuple<audit::List, std::uint32_t, std::uint64_t>, std::uint64_t>{
                                   {{audit::List::text, k_capitalization, 9}, 1}}));
  EXPECT_EQ(log.unknown_strand_kinds, (std::map<std::uint32_t, std::uint64_t>{{k_unknown_strand, 1}}));
}

}  // namespace
}  // namespace vt::indd::idml
