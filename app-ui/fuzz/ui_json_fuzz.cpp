// The ui.json reader on arbitrary bytes. A state it reads is written, the written text reads back
// cleanly, and writing that gives the same text again. (The first write may normalise: blank
// shortcut texts of a list-form "shortcuts" are read but never written.)
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app-ui/state/read.h"
#include "base/fault.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace state = vt::app_ui::state;
  auto read = state::read_preferences(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!read) return 0;
  auto text = state::ui_json_text(read->state);
  VT_CHECK(text.has_value(), "a state that was read is written");
  auto again = state::read_preferences(*text);
  VT_CHECK(again.has_value() && again->clean, "the written text reads back cleanly");
  auto text_again = state::ui_json_text(again->state);
  VT_CHECK(text_again.has_value() && *text_again == *text, "writing is stable");
  return 0;
}
