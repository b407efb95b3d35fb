#pragma once
// The dialog's texts for benchmarks: every text as given, left to right.

#include <string>
#include <string_view>

#include "app-ui/dialogs/shortcuts/text.h"

namespace vt::keymap::bench {

class English : public ui::Text {
 public:
  [[nodiscard]] std::string ui(std::string_view t) const override { return std::string(t); }
  [[nodiscard]] std::string plural(std::uint64_t, std::string_view, std::string_view other) const override {
    return std::string(other);
  }
  [[nodiscard]] std::string command(const Bindable& e) const override { return e.label; }
  [[nodiscard]] std::string segment(std::string_view t) const override { return std::string(t); }
  [[nodiscard]] bool rtl() const override { return false; }
};

}  // namespace vt::keymap::bench
