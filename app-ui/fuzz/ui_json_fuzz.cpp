// The ui.json reader on arbitrary bytes, with the panel docking's checks and conversion of stored
// layouts as the program reads them. A state it reads is written, the written text reads back
// cleanly, and writing that gives the same text again. (The first write may normalise: blank
// shortcut texts of a list-form "shortcuts" are read but never written.) The layout the frame
// would draw is taken from what was read, and a stored layout the frame keeps is an application
// layout. Stored Pages panel options, typed as the panel types them, write back to the same.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app-ui/panels/docking/layouts.h"
#include "app-ui/panels/pages/options.h"
#include "app-ui/kit/state/read.h"
#include "app-ui/kit/state/ui_state.h"
#include "base/fault.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace state = vt::app_ui::state;
  namespace panel_docking = vt::app_ui::panel_docking;
  const state::DockingSeams seams = panel_docking::docking_seams();
  auto read = state::read_preferences(std::string_view(reinterpret_cast<const char*>(data), size), seams);
  if (!read) return 0;
  auto text = state::ui_json_text(read->state);
  VT_CHECK(text.has_value(), "a state that was read is written");
  auto again = state::read_preferences(*text, seams);
  VT_CHECK(again.has_value() && again->clean, "the written text reads back cleanly");
  auto text_again = state::ui_json_text(again->state);
  VT_CHECK(text_again.has_value() && *text_again == *text, "writing is stable");
  namespace pages = vt::app_ui::panels::pages;
  if (const auto options = pages::read_options(read->state.pages_panel.json.value()))
    VT_CHECK(pages::read_options(pages::options_json(*options)) == *options, "typed options write back as read");
  const auto shown = panel_docking::layout_of(read->state);
  if (panel_docking::stored_layout_valid(read->state))
    VT_CHECK(panel_docking::valid(*shown), "a layout the frame keeps is an application layout");
  return 0;
}
