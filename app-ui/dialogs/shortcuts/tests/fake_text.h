#pragma once
// Test hosts of the dialog's texts: English (the texts themselves) and Arabic (a small table of
// translations, right to left, and a real visual order through ICU's reordering, as the
// application's host gives), for the dialog's tests.

#include <map>
#include <string>
#include <string_view>

#include "app-ui/dialogs/shortcuts/text.h"
#include "plait_i18n/fmt.h"
#include "plait_i18n/tests/visual_order.h"

namespace vt::keymap::ui::testing {

class FakeText : public Text {
 public:
  /// English: every text as given.
  FakeText() = default;
  /// Right to left with these translations; texts not in the table stay English.
  explicit FakeText(std::map<std::string, std::string, std::less<>> translations)
      : translations_(std::move(translations)), rtl_(true) {}

  [[nodiscard]] static FakeText arabic() {
    return FakeText({
        {"{chord} is reserved by the system", "{chord} \u0645\u062D\u062C\u0648\u0632 \u0644\u0644\u0646\u0638\u0627\u0645"},
        {"{chord} is used by {label}", "{chord} \u064A\u0633\u062A\u062E\u062F\u0645\u0647 {label}"},
        {"Keyboard Shortcuts", "\u0627\u062E\u062A\u0635\u0627\u0631\u0627\u062A \u0644\u0648\u062D\u0629 \u0627\u0644\u0645\u0641\u0627\u062A\u064A\u062D"},
        {"Custom", "\u0645\u062E\u0635\u0635"},
        {"{n} shortcut", "\u0627\u062E\u062A\u0635\u0627\u0631 {n}"},
        {"{n} shortcuts", "{n} \u0627\u062E\u062A\u0635\u0627\u0631\u0627\u062A"},
        {"Copy", "\u0646\u0633\u062E"},
    });
  }

  [[nodiscard]] std::string ui(std::string_view text) const override {
    const auto found = translations_.find(text);
    return found != translations_.end() ? found->second : std::string(text);
  }
  [[nodiscard]] std::string plural(std::uint64_t n, std::string_view one, std::string_view other) const override {
    const std::string count = std::to_string(n);
    return plait_i18n::fill(ui(n == 1 ? one : other), std::initializer_list<plait_i18n::Arg>{{"n", count}}, false);
  }
  [[nodiscard]] std::string command(const Bindable& entry) const override { return ui(entry.label); }
  [[nodiscard]] std::string segment(std::string_view text) const override { return ui(text); }
  [[nodiscard]] bool rtl() const override { return rtl_; }
  [[nodiscard]] std::string language() const override { return rtl_ ? "ar" : "en"; }
  [[nodiscard]] std::string visual(std::string_view text) const override {
    if (!rtl_) return std::string(text);
    return reordered(text);
  }

  /// ICU's visual order of one line, right to left unless its first strong letter says otherwise.
  [[nodiscard]] static std::string reordered(std::string_view logical) {
    return plait_i18n::testing::visual_order(logical, true);
  }

 private:
  std::map<std::string, std::string, std::less<>> translations_;
  bool rtl_ = false;
};

/// An English host that names keys its own way: "Return" for Enter, "⎋" for Escape on a Mac.
class KeyNamingText : public FakeText {
 public:
  [[nodiscard]] std::optional<std::string> key(Key k, Platform p) const override {
    if (k == Key::Enter) return std::string("Return");
    if (k == Key::Escape && p == Platform::Mac) return std::string("\u238B");
    return std::nullopt;
  }
};

}  // namespace vt::keymap::ui::testing
