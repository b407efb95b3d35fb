#pragma once
// The host's texts, and the two text operations the dialog's views share. The library holds only
// English source texts: every text it shows passes through the host's `Text`.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "keymap/keymap.h"

namespace vt::keymap::ui {

/// Implemented by the host; called only from the interface thread.
class Text {
 public:
  virtual ~Text() = default;
  /// The interface text for an English source text; templates keep their placeholders.
  [[nodiscard]] virtual std::string ui(std::string_view text) const = 0;
  /// `one` when n is 1, else `other` (English templates holding "{n}"), translated, "{n}" filled.
  [[nodiscard]] virtual std::string plural(std::uint64_t n, std::string_view one, std::string_view other) const = 0;
  /// A command's label as the user sees it.
  [[nodiscard]] virtual std::string command(const Bindable& entry) const = 0;
  /// A menu path segment, area, panel or scope name as shown.
  [[nodiscard]] virtual std::string segment(std::string_view text) const = 0;
  /// A description shown under the command's title in the detail pane.
  [[nodiscard]] virtual std::optional<std::string> hint(const Bindable&) const { return std::nullopt; }
  /// The host's own name for a key; none keeps the keymap's names and symbols.
  [[nodiscard]] virtual std::optional<std::string> key(Key, Platform) const { return std::nullopt; }
  /// The interface language is written right to left.
  [[nodiscard]] virtual bool rtl() const = 0;
  /// The form a logical text is handed to the toolkit in; a host whose toolkit does not reorder
  /// returns the visual order here.
  [[nodiscard]] virtual std::string visual(std::string_view text) const { return std::string(text); }
  /// Which translation the texts come from (a language tag); cached texts are built again when it
  /// changes.
  [[nodiscard]] virtual std::string language() const { return {}; }
};

/// A trigger's display text, with the host's name for its key where the host has one.
[[nodiscard]] std::string trigger_text(const Text& text, Trigger trigger, Platform platform);

/// The visual form of `whole` around the first `piece` in it, which is kept as it is (a chord
/// already in display form); the whole text converted when the piece is empty or absent.
[[nodiscard]] std::string visual_around(const Text& text, std::string_view whole, std::string_view piece);

}  // namespace vt::keymap::ui
