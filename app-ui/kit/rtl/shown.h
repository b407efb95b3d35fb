#pragma once
// The form a text is handed to the toolkit's own widgets in (buttons, headers, check boxes,
// selectables, menu items, combo faces, tool tips), which draw their bytes left to right as given.

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/toolkit.h"

namespace vt::app_ui::rtl {

/// A text that may hold right-to-left script in display order with its Arabic letters shaped, laid
/// out through the layout cache; anything else unchanged. An identity after "##" is kept as it is.
[[nodiscard]] std::string shown(ui::Context& ctx, std::string_view text);

/// `text` in its shown form when a toolkit context is at hand (`VellumtroveApp::toolkit` during a
/// frame), else unchanged; a text that needs no change is moved through without a copy.
[[nodiscard]] std::string shown(ui::Context* ctx, std::string text);

/// `shown` as the C string a toolkit widget takes, or the view a painter takes. A text that needs no
/// change is not copied: the object points at the caller's text (which must outlive it) or keeps the
/// string moved into it, so English labels cost no allocation; a view is copied only when asked for
/// as a C string, as it need not end in a null character. Meant as a temporary in the call that
/// draws.
class Shown {
 public:
  Shown(ui::Context& ctx, const char* text);
  Shown(ui::Context& ctx, const std::string& text);
  Shown(ui::Context& ctx, std::string&& text);
  Shown(ui::Context& ctx, std::string_view text);
  Shown(const Shown&) = delete;
  Shown& operator=(const Shown&) = delete;

  [[nodiscard]] const char* c_str() const;
  [[nodiscard]] std::string_view view() const noexcept { return {text_, size_}; }

 private:
  void settle(ui::Context& ctx);
  mutable std::string owned_;
  mutable const char* text_ = "";
  std::size_t size_ = 0;
  mutable bool terminated_ = true;
};

/// The toolkit's unformatted text of `text` in its shown form.
void text(ui::Context& ctx, std::string_view text);
/// The toolkit's tool tip holding `text` in its shown form.
void tooltip(ui::Context& ctx, std::string_view text);
/// `text` wrapped at the window's edge: the toolkit's wrapped text, or, for right-to-left script,
/// the label laid out in rows (the toolkit would break a display-order line from its logical end).
void wrapped(ui::Context& ctx, std::string_view text);

/// The face of a toolkit text field while it is not being edited. The toolkit draws a field's bytes
/// left to right as given, and edits the logical text as typed; so, around the toolkit's field call,
/// a text that may hold right-to-left script is drawn by the toolkit in a transparent colour and its
/// shown form painted in its place, cut with "…" at the field's width. While the field is being
/// edited (active before the call) the toolkit's own drawing is left alone. The toolkit's text log
/// records the face painted, what a person sees.
class FieldFace {
 public:
  /// Before the toolkit's field labelled `label` (its identity in the current scope) over `text`.
  FieldFace(ui::Context& ctx, const char* label, std::string_view text);
  FieldFace(const FieldFace&) = delete;
  FieldFace& operator=(const FieldFace&) = delete;
  /// After the field's call: paints the face over the field just drawn.
  void paint();
  ~FieldFace();

 private:
  ui::Context& ctx_;
  std::string text_;
  bool active_ = false;
  bool logging_ = false;
  std::uint32_t color_ = 0;
};

/// The facade's text fields (`ui::text_field`, `ui::text_field_hinted`) with their contents shown by
/// `FieldFace` and their hint in its shown form.
bool text_field(ui::Context& ctx, const char* label, std::string& text);
bool text_field_hinted(ui::Context& ctx, const char* label, std::string& text, std::string_view hint);

}  // namespace vt::app_ui::rtl
