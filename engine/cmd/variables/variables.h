#pragma once
// Family "variables": text variables defined in the document and their instances, each a single
// mark character U+E100 + n in a story's text naming variable n by position. Because a mark names
// its variable by position, deleting a variable rewrites the marks of every later one in every
// story, cell and note. Converting instances to text takes each instance's value on the page it is
// shown on, worked out from the current composition before the copy is changed.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "compose/composed.h"
#include "doc/document.h"
#include "doc/selection.h"
#include "engine/command.h"

namespace vt::compose {
struct RunningIndex;
}

namespace vt::engine::cmd::variables {

/// Nested texts deeper than this below a top-level story (depth 0) are not searched.
inline constexpr std::size_t k_max_depth = 32;

/// Whether the story or a text nested in it holds an instance of variable `index`.
[[nodiscard]] bool holds(const doc::Story& story, std::size_t index, std::size_t depth);
/// Whether the story or a text nested in it holds an instance of variable `index` or a later one.
[[nodiscard]] bool needs_unvar(const doc::Story& story, std::size_t index, std::size_t depth);
/// Rewrites the story tree for deleting variable `index` of `count`: its marks become
/// `replacement`, each later mark names the variable before it. Below the depth limit, where the
/// walk does not search, the marks of `index` and later are turned into `deep_values` (one text per
/// variable) instead, so that none is left naming another variable.
void unvar(doc::Story& story, std::size_t index, std::size_t count, std::string_view replacement,
           const std::vector<std::string>& deep_values, std::size_t depth);

/// Text for a variable's own fields: the mark and story-control characters U+E000 to U+E1FF
/// removed, since the text is written into stories on conversion and deletion.
[[nodiscard]] std::string outside_text(std::string_view text);

/// One replaced instance: its offset before the change and the change in length.
struct Shift {
  std::size_t offset = 0;
  std::ptrdiff_t delta = 0;
  friend bool operator==(const Shift&, const Shift&) = default;
};
using Shifts = std::vector<Shift>;

/// An instance mark found in a text: its offset and variable index.
struct Instance {
  std::size_t offset = 0;
  std::size_t index = 0;
  friend bool operator==(const Instance&, const Instance&) = default;
};

/// The instance marks in text[start, end), of variable `only` or of any; empty for a range out of
/// order, past the text or off a character boundary.
[[nodiscard]] std::vector<Instance> instances(std::string_view text, std::size_t start, std::size_t end,
                                              std::optional<std::size_t> only);
/// Replaces the instances at the given offsets, last first, by the value of each offset; the shift
/// list in ascending order.
Shifts replace_instances(doc::Story& story, const std::vector<std::size_t>& offsets,
                         const std::map<std::size_t, std::string>& values);
/// Where an offset moves: plus the deltas of the shifts strictly before it, saturating.
[[nodiscard]] std::size_t shifted(std::size_t offset, const Shifts& shifts);
/// Every instance of variable `index` in the story tree becomes `text`; the story's own shifts.
Shifts replace_nested(doc::Story& story, std::size_t index, std::string_view text, std::size_t depth);
/// The offset of the mark of the story's table `key`.
[[nodiscard]] std::optional<std::size_t> table_anchor(const doc::Story& story, std::uint64_t key);

/// The page an offset of a composed story is shown on; overset text counts as shown on the page of
/// the last frame.
[[nodiscard]] std::optional<std::uint64_t> shown_page(const doc::Document& d, const compose::ComposedStory& composition,
                                                      std::size_t offset);

/// `shown_page` for many offsets of one composition, each frame's page found once; `firsts`, when
/// not empty, is the document's `first_pages`, counted once for a pass over many stories.
class ShownPages {
 public:
  ShownPages(const doc::Document& d, const compose::ComposedStory& composition,
             std::span<const std::uint64_t> firsts = {})
      : doc_(d), composition_(composition), firsts_(firsts) {}
  [[nodiscard]] std::optional<std::uint64_t> at(std::size_t offset);

 private:
  const doc::Document& doc_;
  const compose::ComposedStory& composition_;
  std::span<const std::uint64_t> firsts_;
  std::map<std::size_t, std::optional<std::uint64_t>> frames_;
  std::optional<std::optional<std::uint64_t>> last_;
};

/// The values of every variable per page, each page computed once for the life of the object.
class PageValues {
 public:
  PageValues(const doc::Document& d, std::shared_ptr<const compose::RunningIndex> running);
  /// The variable's value on the page; empty past the list.
  [[nodiscard]] std::string get(std::size_t index, std::optional<std::uint64_t> page);
  /// How many pages (no page counting as one) had their values computed.
  [[nodiscard]] std::size_t computed() const { return computed_; }

 private:
  const doc::Document& doc_;
  std::shared_ptr<const compose::RunningIndex> running_;
  /// The document's page count, read once like each page's values.
  std::size_t page_count_;
  std::map<std::optional<std::uint64_t>, std::vector<std::string>> pages_;
  std::size_t computed_ = 0;
};

/// What converting one variable writes into one top-level story.
struct StoryPlan {
  doc::StoryId story;
  std::vector<std::pair<std::size_t, std::string>> instances;
  std::vector<std::pair<std::uint64_t, std::string>> tables;
  std::vector<std::string> footnotes;
  std::vector<std::string> endnotes;
};

/// The plans of "variables.convertAllToText" for variable `index`, from the session's
/// compositions; counts the pages computed into `computed` when given.
[[nodiscard]] std::vector<StoryPlan> plans(Session& session, std::size_t index, std::size_t* computed = nullptr);
/// Writes one plan into the document copy, moving a text selection with the text.
[[nodiscard]] std::expected<void, EngineError> convert_plan(doc::Document& d, doc::Selection& selection,
                                                            std::size_t index, const StoryPlan& plan);

/// None when the selected text holds an instance of some variable, else the reason.
[[nodiscard]] std::optional<std::string> has_selected_instance(const Session& session);

/// "variables.list", "variables.define", "variables.delete", "variables.insert",
/// "variables.convertToText", "variables.convertAllToText".
[[nodiscard]] std::vector<CommandSpec> specs();

}  // namespace vt::engine::cmd::variables
