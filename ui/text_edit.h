#pragma once
// A multi-line, word-wrapping text editor of 32-bit characters. It holds its own buffer while it
// has focus, so an owner that writes each edit back to a store must let it reload whenever the
// store moved on (`sync`): a diff against a stale buffer would undo the other change. It keeps no
// undo history of its own; undo belongs to whoever owns the text.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/toolkit.h"

namespace vt::ui {

/// One laid-out row: `chars` characters from `start`, including the line feed that ends it.
struct TextRow {
  std::size_t start = 0;
  std::size_t chars = 0;
  bool line_feed = false;
  float top = 0;
  float bottom = 0;
  friend bool operator==(const TextRow&, const TextRow&) = default;
};

/// A replaced byte range of the old text and what replaces it.
struct TextChange {
  std::size_t start = 0;
  std::size_t end = 0;
  std::string text;
  friend bool operator==(const TextChange&, const TextChange&) = default;
};

/// The byte offset where character `index` of UTF-8 `text` starts (the length past the end).
[[nodiscard]] std::size_t byte_of_char(std::string_view text, std::size_t index) noexcept;
/// The number of characters that start before byte `offset`.
[[nodiscard]] std::size_t char_of_byte(std::string_view text, std::size_t offset) noexcept;
/// The shortest byte range of `old` whose replacement gives `now`, on character boundaries of both.
[[nodiscard]] TextChange byte_diff(std::string_view old, std::string_view now);

enum class EditKey : std::uint8_t {
  left, right, up, down, home, end, text_start, text_end, word_left, word_right,
  page_up, page_down, backspace, del, enter, tab, select_all
};

class TextEdit {
 public:
  /// The advance of one character in pixels.
  using Advance = std::function<float(char32_t)>;

  TextEdit();
  ~TextEdit();
  TextEdit(const TextEdit&) = delete;
  TextEdit& operator=(const TextEdit&) = delete;

  /// Rows wrap at `width`; each is `line_height` tall. `font_key` names the font behind `advance`:
  /// a different key (or width or height) lays the text out again.
  void set_layout(float width, float line_height, std::uint64_t font_key, Advance advance);

  /// Takes `stored` (version `revision`) when the widget does not hold exactly that: another
  /// revision, or an edit of its own the store has not taken. The caret stays where it was, within
  /// the text. True when it reloaded. Text that is not UTF-8 is shown read-only.
  bool sync(std::uint64_t revision, std::string_view stored);
  [[nodiscard]] bool read_only() const noexcept;
  /// The text as UTF-8.
  [[nodiscard]] std::string text() const;
  [[nodiscard]] const std::u32string& chars() const noexcept;
  /// Whether the widget's text moved away from the last text `sync` took.
  [[nodiscard]] bool edited() const noexcept;

  void key(EditKey key, bool shift = false);
  /// Inserts `utf8` at the caret, over the selection.
  void type(std::string_view utf8);
  [[nodiscard]] std::string copy() const;
  std::string cut();
  /// Pointer press and drag, in the text's coordinates.
  void click(Vec2 at);
  void drag(Vec2 at);
  /// The input method's marked text, drawn at the caret and not part of the text.
  void set_preedit(std::string_view utf8);
  [[nodiscard]] const std::u32string& preedit() const noexcept;

  [[nodiscard]] std::size_t caret() const noexcept;
  /// The selected characters as (start, end), start ≤ end.
  [[nodiscard]] std::pair<std::size_t, std::size_t> selection() const noexcept;
  void select(std::size_t anchor, std::size_t caret);

  /// The layout of the current text, computed once per text and layout.
  [[nodiscard]] const std::vector<TextRow>& rows() const;
  /// The row holding character `index` (the last row for the end of the text); 0 without rows.
  [[nodiscard]] std::size_t row_of(std::size_t index) const;

  /// Takes this frame's keys, text, clipboard and input-method events (all when `focused`);
  /// the copy and cut texts go to `out` as copy commands. Undo keys are left in `events` for the
  /// owner. True when the text changed.
  bool handle(std::vector<InputEvent>& events, std::vector<OutputCommand>& out);

  /// The character drawn for a character of the text: itself, unless the owner draws some
  /// (characters with a meaning of their own, such as private-use marks) as a visible symbol. Only
  /// the drawing and the advances follow it; the text keeps the character.
  using Shown = char32_t (*)(char32_t);
  void set_shown(Shown shown) noexcept { shown_ = shown; }
  [[nodiscard]] char32_t shown(char32_t c) const noexcept { return shown_ ? shown_(c) : c; }

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  Shown shown_ = nullptr;
};

/// Draws `edit` in `area` with `font` (at `points`) and feeds it the frame's input while focused.
/// `id` keeps its focus. Returns true when the text changed this frame.
bool text_edit(Context& ctx, const char* id, TextEdit& edit, Rect area, ImFont* font, float points);

}  // namespace vt::ui
