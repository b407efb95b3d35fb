// How deep the texts nested in a story go, measured the way the document reader bounds them: the
// tables and the notes met on one path down, and the JSON levels of the stored form.

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "base/json.h"
#include "doc/limits.h"
#include "doc/mark_records.h"
#include "doc/story.h"
#include "doc/story_internal.h"
#include "doc/table_grid.h"

namespace vt::doc {

namespace story_detail {

namespace {

struct Level {
  const Story* text = nullptr;
  TextNesting above;
};

// A work list, since the texts measured may lie deeper than recursion should go.
TextNesting walk(std::vector<Level> pending, TextNesting most) {
  while (!pending.empty()) {
    const Level l = pending.back();
    pending.pop_back();
    for (const auto& [key, table] : l.text->tables) {
      const TextNesting in{l.above.tables + 1, l.above.notes};
      most.tables = std::max(most.tables, in.tables);
      for (const Cell& cell : table->cells) pending.push_back({&cell.text, in});
    }
    for (const auto* list : {&l.text->notes, &l.text->endnotes}) {
      for (const auto& note : *list) {
        const TextNesting in{l.above.tables, l.above.notes + 1};
        most.notes = std::max(most.notes, in.notes);
        pending.push_back({&note->text, in});
      }
    }
  }
  return most;
}

// Counts the deepest level of what is written, writing nothing.
class DepthOut final : public base::json::Out {
 public:
  [[nodiscard]] std::size_t deepest() const { return deepest_; }
  void begin_object() override { open(); }
  void key(std::string_view) override {}
  void end_object() override { --depth_; }
  void begin_array() override { open(); }
  void end_array() override { --depth_; }
  void null() override {}
  void boolean(bool) override {}
  void integer(std::int64_t) override {}
  void unsigned_integer(std::uint64_t) override {}
  void number(double) override {}
  void number_f32(float) override {}
  void string(std::string_view) override {}
  void value(const base::json::Value& v) override { deepest_ = std::max(deepest_, depth_ + tree_depth(v)); }

 private:
  void open() { deepest_ = std::max(deepest_, ++depth_); }
  static std::size_t tree_depth(const base::json::Value& v) {
    if (!v.is_structured()) return 0;
    std::size_t inner = 0;
    for (const auto& e : v) inner = std::max(inner, tree_depth(e));
    return inner + 1;
  }
  std::size_t depth_ = 0;
  std::size_t deepest_ = 0;
};

template <class T>
std::size_t json_levels(const T& record) {
  DepthOut out;
  write_json(out, record);
  return out.deepest();
}

std::optional<std::string> refusal(const TextNesting& n, std::size_t levels) {
  if (n.tables > limits::k_max_table_depth)
    return fmt::format("tables nested deeper than {}", limits::k_max_table_depth);
  if (n.notes > limits::k_max_note_depth) return fmt::format("notes nested deeper than {}", limits::k_max_note_depth);
  if (levels > limits::k_max_document_depth)
    return fmt::format("text nested deeper than the {} levels of a document file", limits::k_max_document_depth);
  return std::nullopt;
}

// A story of the document sits three levels down: the root, the story map, the story.
constexpr std::size_t k_story_levels = 2;
// A table adds the story's table map.
constexpr std::size_t k_table_levels = k_story_levels + 2;

}  // namespace

std::optional<std::string> table_nesting_refusal(const Table& table) {
  std::vector<Level> cells;
  for (const Cell& cell : table.cells) cells.push_back({&cell.text, TextNesting{1, 0}});
  return refusal(walk(std::move(cells), TextNesting{1, 0}), k_table_levels + json_levels(table));
}

std::optional<std::string> fragment_nesting_refusal(const Story& fragment) {
  if (fragment.tables.empty() && fragment.notes.empty() && fragment.endnotes.empty() && fragment.objects.empty())
    return std::nullopt;
  return refusal(fragment.nesting(), k_story_levels + json_levels(fragment));
}

}  // namespace story_detail

TextNesting Story::nesting() const { return story_detail::walk({{this, {}}}, {}); }

std::optional<std::string> Story::check_nesting() const {
  const TextNesting n = nesting();
  return story_detail::refusal(n, 0);
}

}  // namespace vt::doc
