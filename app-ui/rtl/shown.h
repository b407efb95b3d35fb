#pragma once
// The form a text is handed to the toolkit's own widgets in (buttons, headers, check boxes,
// selectables, menu items, combo faces, tool tips), which draw their bytes left to right as given.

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

}  // namespace vt::app_ui::rtl
