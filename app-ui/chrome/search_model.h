#pragma once
// The command search field's state and what one frame does to it, without the toolkit: the field
// part (where the focus was, whether the text changed) and the list part (the keys taken out of the
// frame's input, a click, the pointer over the list). The drawing part (search.h) gathers these
// facts, runs the steps and carries out the outcome.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/focus.h"

namespace vt::app_ui::chrome {

struct SearchState {
  std::string query{};
  std::size_t selected = 0;
  /// The widget that had the keyboard focus before the field took it.
  std::optional<ui::WidgetId> restore_focus{};
  bool open = false;
  friend bool operator==(const SearchState&, const SearchState&) = default;
};

/// The presses of Arrow Down, Arrow Up, Enter and Escape without modifiers taken out of a frame.
struct SearchKeys {
  std::uint32_t down = 0;
  std::uint32_t up = 0;
  std::uint32_t enter = 0;
  std::uint32_t escape = 0;
  friend bool operator==(const SearchKeys&, const SearchKeys&) = default;
};

/// Whether the frame's keys go to the field rather than to the widgets.
[[nodiscard]] constexpr bool takes_keys(bool focused_now, bool had_focus) noexcept { return focused_now || had_focus; }

/// Before the text field: the field's focus now and in the previous frame, and who holds the focus.
struct BeforeField {
  bool focused_now = false;
  bool had_focus = false;
  std::optional<ui::WidgetId> holder;
};
void before_field(SearchState& s, const BeforeField& f);

/// After the text field: the text as it stands, whether it changed, and whether the field took the
/// focus in this frame.
void after_field(SearchState& s, bool text_changed, bool gained_focus);

/// The list part: the keys, whether each result may run (in result order, as many as there are), a
/// result clicked, the pointer over the list, the field's focus after it was drawn.
struct ListFrame {
  SearchKeys keys;
  std::vector<bool> enabled;
  std::optional<std::size_t> clicked;
  bool pointer_over_list = false;
  bool focused = false;
};
/// Step 6's highlight: Arrow Down adds 1 (saturating), Arrow Up takes 1 (stopping at 0), then held
/// below `n` (0 without results).
void navigate(SearchState& s, const SearchKeys& keys, std::size_t n) noexcept;

enum class FocusMove : std::uint8_t { keep, restore, surrender };
struct SearchOutcome {
  /// The result carried out at the end of the frame.
  std::optional<std::size_t> chosen{};
  FocusMove focus = FocusMove::keep;
  /// For `restore`.
  ui::WidgetId restore_to = 0;
  friend bool operator==(const SearchOutcome&, const SearchOutcome&) = default;
};
/// Steps 6 and 8: moves the highlight, chooses by Enter or a click, closes by a choice or Escape
/// (handing the focus back) or when neither the field nor the pointer holds the list.
[[nodiscard]] SearchOutcome list_step(SearchState& s, const ListFrame& f);

/// Whether the list shows: open with a query that is not blank.
[[nodiscard]] bool list_shown(const SearchState& s) noexcept;

/// One whole frame, for callers that know every fact up front.
struct SearchFrame {
  BeforeField before;
  bool text_changed = false;
  /// The query after the field, when it changed.
  std::string query;
  bool gained_focus = false;
  ListFrame list;
};
[[nodiscard]] SearchOutcome reduce(SearchState& s, const SearchFrame& f);

}  // namespace vt::app_ui::chrome
