// The document's index: its sections and their topic records.
#include "indd/index_topics.h"

#include <fmt/format.h>

#include "indd/reader.h"

namespace vt::indd::model {

// Returns from the enclosing function on failure. `r_` lives only within the `if`, so the macro
// can be used repeatedly in one scope.
#define VT_INDEX_TRY_VOID(expr) \
  if (auto r_ = (expr); !r_) return std::unexpected(r_.error())
// Expands to several statements that declare both `out` and `out_r` in the current scope, so it
// cannot be the lone body of an `if`, and each name works once per scope.
#define VT_INDEX_TRY(out, expr)                          \
  auto out##_r = (expr);                                 \
  if (!out##_r) return std::unexpected(out##_r.error()); \
  auto out = std::move(*out##_r)

namespace index {

Topic::~Topic() {
  // A deep tree would otherwise be destroyed one stack frame per level.
  std::vector<Topic> pending = std::move(subtopics);
  while (!pending.empty()) {
    Topic t = std::move(pending.back());
    pending.pop_back();
    // Each topic hands its children to the list before it dies, so its own destructor finds none
    // and the nesting never goes deeper.
    for (Topic& s : t.subtopics) pending.push_back(std::move(s));
    t.subtopics.clear();
  }
}

namespace {

// Open topics closed until `depth` remain, each into the one below it or the finished list.
void close_topics(std::vector<Topic>& stack, std::vector<Topic>& finished, std::size_t depth) {
  while (stack.size() > depth) {
    Topic t = std::move(stack.back());
    // Popped before the target is chosen, so that `stack.back()` is the parent. With A and B open
    // and a depth of 0, B goes into A's subtopics, then A into `finished`.
    stack.pop_back();
    (stack.empty() ? finished : stack.back().subtopics).push_back(std::move(t));
  }
}

Result<std::string> topic_text(object::Cursor& c) {
  VT_INDEX_TRY(units, c.u32());
  if (units == 0) return std::string();
  return c.segments(units);
}

}  // namespace

// The records are a flat list in which each gives its level, and the stack of open topics rebuilds
// the tree. Levels 1, 2, 2, 1 give two top topics, the first with two subtopics.
Result<std::vector<Topic>> read_topics(object::Cursor& c) {
  VT_INDEX_TRY(expected, c.u32());
  VT_INDEX_TRY_VOID(c.skip(2));
  VT_INDEX_TRY(records, c.u32());
  std::vector<Topic> stack, finished;
  for (std::uint32_t i = 0; i < records; ++i) {
    VT_INDEX_TRY_VOID(c.skip(2));
    VT_INDEX_TRY(level, c.u16());
    // A topic may go at most one level below the last one, so the first must be of level 1. Level
    // 0 is refused here because `level - 1u` below would wrap around.
    if (level == 0 || level > stack.size() + 1 || level > k_max_topic_level)
      return std::unexpected(Error::corrupt(fmt::format("index topic of level {}", level)));
    Topic t;
    VT_INDEX_TRY(name, topic_text(c));
    VT_INDEX_TRY(sort, topic_text(c));
    t.name = std::move(name);
    t.sort_order = std::move(sort);
    VT_INDEX_TRY(refs, c.u32());
    // Checked before `reserve`, so that a corrupt count cannot ask for a huge allocation. It also
    // guarantees four bytes for each reference, which is why the loop may dereference `c.u32()`
    // unchecked.
    if (c.remaining() / 4 < refs)
      return std::unexpected(Error::corrupt(fmt::format("{} page references", refs)));
    t.page_references.reserve(refs);
    for (std::uint32_t k = 0; k < refs; ++k) t.page_references.push_back(*c.u32());
    VT_INDEX_TRY(xrefs, c.u32());
    if (c.remaining() / 4 < xrefs)
      return std::unexpected(Error::corrupt(fmt::format("{} cross references", xrefs)));
    // Cross references are passed over, four bytes each and four more after them.
    VT_INDEX_TRY_VOID(c.skip(std::size_t{xrefs} * 4 + 4));
    // Leaves just the ancestors open, so the topic pushed next stands at its own level.
    close_topics(stack, finished, level - 1u);
    stack.push_back(std::move(t));
  }
  close_topics(stack, finished, 0);
  // `expected` counts the top topics only, not the records.
  if (finished.size() != expected || c.remaining() != 0)
    return std::unexpected(Error::corrupt(
        fmt::format("{} top topics, {} expected, {} bytes left", finished.size(), expected, c.remaining())));
  return finished;
}

}  // namespace index

namespace reader {

namespace {
constexpr std::uint32_t k_index_class = 0x13004;
constexpr std::uint32_t k_index_sections = 0x13005;
// The same number as `k_index_sections`, but this one is compared with an object's class, while
// the other selects a chunk.
constexpr std::uint32_t k_index_section_class = 0x13005;
constexpr std::uint32_t k_index_topics = 0x13007;
}  // namespace

Result<std::optional<index::Index>> Reader::index() {
  // 1.
  if (db().byte_order() == header::ByteOrder::big) return std::nullopt;
  // 2.
  std::optional<std::uint32_t> found;
  for (const database::ClassEntry& entry : db().classes()) {
    if (entry.class_id != k_index_class) continue;
    if (found) {
      warn("more than one index; only the first is written");
      break;
    }
    found = entry.uid;
  }
  if (!found) return std::nullopt;
  index::Index out;
  out.uid = *found;
  // 3.
  VT_INDEX_TRY(list, chunk(*found, k_index_sections));
  // An index without a section list still counts as one: it is returned with its uid and no
  // topics, unlike the empty optional for no index.
  if (!list) return out;
  object::Cursor c(list->data, encoding());
  VT_INDEX_TRY_VOID(c.skip(2));
  VT_INDEX_TRY(count, c.u16());
  std::vector<std::uint32_t> sections;
  for (std::uint16_t i = 0; i < count; ++i) {
    VT_INDEX_TRY(uid, c.u32());
    sections.push_back(uid);
  }
  // 4.–5.
  for (const std::uint32_t section : sections) {
    if (class_of(section) != k_index_section_class) continue;
    VT_INDEX_TRY(topics, chunk(section, k_index_topics));
    if (!topics) continue;
    object::Cursor tc(topics->data, encoding());
    // Not read through the macro: a section whose topics are corrupt costs only itself and a
    // warning, whereas a failed `chunk` call ends the whole read.
    auto read = index::read_topics(tc);
    if (!read) {
      warn(fmt::format("index section {} left out: {}", section, read.error().text()));
      continue;
    }
    std::ranges::move(*read, std::back_inserter(out.topics));
  }
  return out;
}

}  // namespace reader

#undef VT_INDEX_TRY
#undef VT_INDEX_TRY_VOID

}  // namespace vt::indd::model
