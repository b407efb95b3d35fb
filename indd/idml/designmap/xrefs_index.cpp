/*
 * Writes the cross-reference formats with their building blocks, the index with its nested topics,
 * and the index sort options. walk_topics() is the one traversal of the topic tree: xrefs_index()
 * uses it to open and close Topic elements, topic_refs() to map page reference uids to topics.
 * Sharing it keeps the Self strings and the depth limit the same in both, so a mapped Self is one
 * that gets written.
 */
#include <fmt/format.h>

#include <array>
#include <utility>
#include <vector>

#include "idml/xml/write.h"
#include "indd/document.h"
#include "indd/idml/designmap/resources.h"
#include "indd/idml/format.h"
#include "indd/idml/state.h"
#include "indd/idml/write.h"

namespace vt::indd::idml::families {

namespace {

// The parents' Self strings chain up: topic "B" under "A" in index u1a becomes
// "u1aTopicnATopicnB".
std::string topic_self(std::string_view parent, const model::index::Topic& t) { return fmt::format("{}Topicn{}", parent, t.name); }

/// Depth first over the index's topics on a stack of its own, each Self made once from its
/// parent's: `open` is called on reaching a topic, `close` after its subtopics; topics past
/// `k_max_topic_depth` are skipped and counted.
template <typename Open, typename Close>
std::size_t walk_topics(const model::index::Index& index, Open open, Close close) {
  struct Frame {
    const std::vector<model::index::Topic>* topics;
    std::size_t next;
    std::string self;
  };
  std::size_t skipped = 0;
  std::vector<Frame> stack{{&index.topics, 0, format::uref(index.uid)}};
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.topics->size()) {
      stack.pop_back();
      // The root frame stands for the index itself, for which `open` was not called, so popping it
      // must not call `close`; the caller ends the Index element.
      if (!stack.empty()) close();
      continue;
    }
    const model::index::Topic& t = (*top.topics)[top.next++];
    // The stack size here equals the level of `t`, 1 for a top-level topic, so level 100 is
    // written and 101 is not. A skipped topic counts once, whatever lies under it.
    if (stack.size() > k_max_topic_depth) {
      ++skipped;
      continue;
    }
    std::string self = topic_self(top.self, t);
    open(t, std::as_const(self));
    // push_back may move the frames and leave `top` dangling, so `next` is advanced and `self`
    // built before it, and `top` is not used after.
    stack.push_back({&t.subtopics, 0, std::move(self)});
  }
  return skipped;
}

}  // namespace

void xrefs_index(const Writer& w, vt::idml::xml::Xml& x) {
  const model::document::Document& d = w.document;
  for (const auto& [key, f] : d.xref_formats) {
    const std::string self = format::uref(f.uid);
    x.start("CrossReferenceFormat").attr("Self", self).attr("Name", f.name);
    if (f.style == 0) x.attr("AppliedCharacterStyle", "n");
    for (std::size_t i = 0; i < f.blocks.size(); ++i) {
      const model::xref::BuildingBlock& b = f.blocks[i];
      const auto type = b.type_name();
      if (!type) continue;
      // `i` also counts blocks skipped for having no type name: if block 1 is skipped, its
      // neighbours are still BuildingBlock0 and BuildingBlock2.
      x.start("BuildingBlock").attr("Self", fmt::format("{}BuildingBlock{}", self, i)).attr("BlockType", *type);
      if (b.plain) x.attr("AppliedCharacterStyle", "n");
      x.attr("CustomText", b.name.idml());
      if (b.plain) x.attr("AppliedDelimiter", "$ID/").attr("IncludeDelimiter", "false");
      x.end();
    }
    x.end();
  }

  if (!d.index) return;
  x.start("Index").attr("Self", format::uref(d.index->uid));
  const std::size_t skipped = walk_topics(
      *d.index,
      [&](const model::index::Topic& t, const std::string& self) {
        x.start("Topic").attr("Self", self).attr("SortOrder", t.sort_order).attr("Name", t.name);
      },
      [&] { x.end(); });
  x.end();
  if (skipped > 0) warn(w, fmt::format("index: {} topics deeper than {} levels left out with their subtopics", skipped, k_max_topic_depth));
}

std::map<std::uint32_t, std::string> topic_refs(const model::document::Document& d) {
  std::map<std::uint32_t, std::string> out;
  if (!d.index) return out;
  (void)walk_topics(
      *d.index,
      [&](const model::index::Topic& t, const std::string& self) {
        for (const std::uint32_t uid : t.page_references) out.insert_or_assign(uid, self);
      },
      [] {});
  return out;
}

std::optional<std::string_view> index_header_type(std::string_view name, std::string_view header) {
  constexpr std::array<std::pair<std::string_view, std::string_view>, 8> k_headers{{
      {"IDX_Basic", "BasicLatin"},
      {"IDX_Czech", "Czech"},
      {"IDX_Spanish", "Spanish"},
      {"IDX_Russian", "Russian"},
      {"IDX_AllHira", "HiraganaAll"},
      {"IDX_ChinesePinyin", "ChinesePinyin"},
      {"IDX_ChineseStroke", "ChineseStrokeCount"},
      {"IDX_KoreanConsonant", "KoreanConsonant"},
  }};
  // The table goes before the comparison with the group's own name, so "IDX_Basic" for a group of
  // that name gives "BasicLatin", not "Nothing".
  for (const auto& [h, type] : k_headers)
    if (header == h) return type;
  if (header == name) return "Nothing";
  return std::nullopt;
}

void sort_options(const Writer& w, vt::idml::xml::Xml& x) {
  const auto& groups = w.document.index_groups;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const model::document::IndexGroup& g = groups[i];
    x.start("IndexingSortOption")
        .attr("Self", "dIndexingSortOptionn" + g.name)
        .attr("Name", object::builtin_key(g.name))
        .attr("Include", g.include ? "true" : "false")
        .attr("Priority", std::to_string(i));
    if (g.header_type)
      if (const auto type = index_header_type(g.name, *g.header_type)) x.attr("HeaderType", *type);
    x.end();
  }
}

}  // namespace vt::indd::idml::families
