#pragma once
// The tool bridge's records and its plain functions. The session's side (the tool context, the
// pointer, key and input-method entries, the interaction life cycle) is declared in session.h and
// lives in tooling.cpp and tooling_ime.cpp.
//
// Counts an input method sends are 64-bit and come from outside: every sum is checked, and every
// walk over characters stops at the ends of the text, whatever the count.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/json_fwd.h"
#include "doc/ids.h"
#include "doc/selection.h"
#include "doc/story.h"
#include "engine/tool_context.h"
#include "geom/units.h"

namespace vt::engine {

/// The view facts the interface passes with each tool call.
struct ViewInfo {
  /// 1 is 100 %.
  double zoom = 1.0;
  SnapView snap;
  /// The active document's measurement unit, or the interface's without a document.
  geom::Unit units = geom::Unit::points;
  /// The stroke, not the fill, is the active side of the fill and stroke proxy.
  bool stroke_active = false;

  [[nodiscard]] static ViewInfo at_zoom(double zoom) {
    ViewInfo v;
    v.zoom = zoom;
    return v;
  }
};

/// The smallest zoom a tool is told of; not-a-number counts as it too.
inline constexpr double k_min_tool_zoom = 0.000001;

/// A document's identity for the input method: its state's `uid` and `view_id`.
using ImeDocument = std::pair<std::uint64_t, std::uint64_t>;

/// The text around the caret that the platform's input client is given.
struct ImeTextContext {
  /// The table cell or note holding the text selection; none for the story's own text.
  std::optional<doc::CellAddr> cell;
  /// The part of that story's or cell's text asked for (`Session::ime_text_context`), starting
  /// `offset` bytes in. Stories keep their text in pieces, so this is a copy: it stays valid
  /// whatever the session does next.
  std::string text;
  std::uint64_t offset = 0;
  /// The whole text's length in bytes.
  std::uint64_t length = 0;
  ImeDocument document;
  doc::StoryId story;
  /// Byte offsets into the whole text, on character boundaries.
  std::uint64_t anchor = 0;
  std::uint64_t focus = 0;
  friend bool operator==(const ImeTextContext&, const ImeTextContext&) = default;
};

/// An (anchor, focus) pair.
using ImeSelection = std::pair<std::uint64_t, std::uint64_t>;
/// What a delete-surrounding removes: the range in front of the selection, the range behind it.
using ImeRanges = std::pair<doc::ByteRange, doc::ByteRange>;

/// How one input-method operation changed a story's text. The old selection range counts as
/// replaced by `inserted`; every offset is a byte offset into the text before the change unless
/// it is an after value.
struct ImeMutation {
  std::optional<doc::CellAddr> cell;
  std::string inserted;
  ImeDocument document;
  doc::StoryId story;
  ImeSelection before_selection;
  ImeSelection after_selection;
  std::uint64_t length_before = 0;
  std::uint64_t length_after = 0;
  doc::ByteRange deleted_before;
  doc::ByteRange deleted_after;
  friend bool operator==(const ImeMutation&, const ImeMutation&) = default;
};

/// The ranges a delete-surrounding of `before` and `after` around the selection removes, counted in
/// bytes or in Unicode scalar values. None when the anchor or the focus lies beyond the text or
/// inside a character. Byte counts keep whole characters: a start inside a character moves forward
/// to its end, an end inside one moves back to its start.
[[nodiscard]] std::optional<ImeRanges> ime_delete_ranges(std::string_view text, std::uint64_t anchor,
                                                         std::uint64_t focus, std::uint64_t before,
                                                         std::uint64_t after, bool bytes);

/// The "deletedBefore" and "deletedAfter" pairs [start, end] of a "text.deleteSurrounding" result:
/// each an array whose first two elements are non-negative integers, start at most end. None for
/// anything else.
[[nodiscard]] std::optional<ImeRanges> ime_ranges_from_command(const base::json::Value& result);

/// Committed input-method text as it may enter a story: carriage returns become line feeds, other
/// control characters but tab and line feed are dropped, ill-formed UTF-8 becomes U+FFFD.
[[nodiscard]] std::string ime_commit_text(std::string_view text);

}  // namespace vt::engine
