#pragma once
// What composing a story reads of it before placing anything: its paragraph ranges and
// per-paragraph facts, none of which depend on the frames. Compositions of one story value into
// trial frame sizes (auto-size) share one setup instead of each walking every paragraph again.
//
// A setup made by `story_setup` holds the shared values it was read from and is used only by a
// composition of that very story in a document holding those same values, so it cannot be read
// stale: any edit of them copies first, leaving the held ones and failing the match.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/shared.h"
#include "compose/finish.h"
#include "compose/hyphen_points.h"
#include "doc/document.h"
#include "doc/story.h"

namespace vt::compose {

/// What the composer's paragraph loop reads of a paragraph without preparing it.
struct ParaFacts {
  /// The paragraph style's name, read in place from the story's paragraph formats: the setup
  /// holds the story it read, or lives only for one composition of it. A copy would be a heap
  /// block per paragraph, read and freed on every keystroke.
  std::string_view style;
  doc::SpanColumns span_columns;
  double inside = 0;
  double outside = 0;
  bool table = false;
  [[nodiscard]] bool spans() const { return span_columns.kind == doc::SpanColumnsKind::span && span_columns.columns != 1; }
  [[nodiscard]] bool splits() const { return span_columns.kind == doc::SpanColumnsKind::split; }
  [[nodiscard]] std::uint32_t split_count() const;
};

struct StorySetup {
  /// The values read, held; empty for a setup made for one composition only.
  struct Held {
    base::Shared<doc::Story> story;
    base::Shared<doc::Styles> styles;
    base::Shared<doc::StoryMap> stories;
    base::Shared<doc::SpreadList> spreads;
    doc::SharedList<std::string> exceptions;
    std::vector<doc::NumberedList> lists;
  };
  std::optional<Held> held;

  /// The text itself is read in place from the story's pieces, never copied.
  std::vector<doc::ByteRange> ranges;
  HyphenExceptions exceptions;
  /// Per paragraph: deleted whole by tracked changes, its facts, its numbered-list label, its keeps.
  std::vector<bool> deleted;
  std::vector<ParaFacts> facts;
  std::vector<std::optional<std::string>> named;
  std::vector<finish::ParaKeeps> keeps;
  /// The first paragraph runs right to left.
  bool rtl = false;
  /// Paragraphs that span columns (any count) and that split them.
  std::uint64_t span_paras = 0;
  std::uint64_t split_paras = 0;
  /// Nothing in the story (objects, endnotes, shaded or bordered paragraphs) stops a
  /// composition from keeping states to start inside.
  bool may_keep_states = true;

  /// Reads the story afresh; the result holds nothing and matches no composition.
  [[nodiscard]] static StorySetup read(const doc::Document& document, const doc::Story& story);
  /// Whether a composition of `story` in `document` may use this setup.
  [[nodiscard]] bool matches(const doc::Document& document, const doc::Story& story) const;
};

/// The setup of the document's story, holding what it read; null for a story the document lacks.
[[nodiscard]] std::shared_ptr<const StorySetup> story_setup(const doc::Document& document, doc::StoryId story);

}  // namespace vt::compose
