#pragma once
// The Properties panel: each frame `show` names what is selected in a heading band and draws the
// sections that fit, in the order `sections_for` gives. The panel keeps no document state: it reads
// the active document, its selection and queries every frame and changes them only through
// `VellumtroveApp::run`, one command per field edit.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app-ui/chrome/controls/selection.h"
#include "base/json.h"
#include "geom/units.h"
#include "ui/toolkit.h"

namespace vt::engine {
class Session;
}
namespace vt::app_ui {
class AppCore;
}
namespace vt::app_ui::dock {
class BodyTable;
}


namespace vt::app_ui::panels::properties {

/// The sections the host dispatches to, in no particular order.
enum class Section : std::uint8_t {
  text_style,
  text_appearance,
  character,
  paragraph,
  bullets,
  text_quick_actions,
  transform,
  appearance,
  align,
  flex,
  pathfinder,
  text_frame,
  frame_fitting,
  wrap,
  object_quick_actions,
  guide,
  page,
  document,
};
inline constexpr std::size_t k_section_count = 18;
[[nodiscard]] std::string_view section_name(Section s) noexcept;

/// One entry of the panel: the English heading drawn before it (none for the text style section,
/// which draws its own), the section, and whether a divider follows.
struct Entry {
  std::optional<std::string_view> heading;
  Section section;
  bool divider = true;
  friend bool operator==(const Entry&, const Entry&) = default;
};

/// What the host looks at to choose the band and the sections.
struct Situation {
  bool editing_text = false;
  /// The summary is present.
  bool selected = false;
  std::size_t count = 0;
  std::string_view kind{};
  bool is_text_frame = false;
  bool is_graphic = false;
  bool guides = false;
  bool page_tool = false;
  /// With the page tool: the page the page sections show; none when there is none.
  std::optional<std::size_t> page{};
};

struct Plan {
  /// The English band text; none for no band.
  std::optional<std::string_view> band;
  /// The band text is translated in the context "selection".
  bool band_in_selection_context = false;
  std::vector<Entry> entries;
};

/// The band and the ordered sections for a situation.
[[nodiscard]] Plan sections_for(const Situation& s);

/// What a section draws from: the application, the panel's area, the summary (when present) and the
/// page the page sections show. A section answers true to stop drawing the panel for this frame.
struct SectionCall {
  AppCore& app;
  ui::Context& ui;
  const std::optional<SelInfo>& info;
  std::size_t page = 0;
};
using SectionFn = std::function<bool(SectionCall&)>;

/// Registers the code of a section; until then the section is a stand-in that draws nothing.
void set_section(Section s, SectionFn fn);
/// Every section back to its built-in drawing (or stand-in).
void reset_sections();
/// The sections `show` called in its last frame, in order.
[[nodiscard]] const std::vector<Section>& dispatch_log();

/// The whole panel for one frame.
void show(AppCore& app, ui::Area& area);
/// Makes `show` the body of the panel "properties".
void add_body(dock::BodyTable& bodies);

/// Runs "window.panel" with the id unless that panel is the open icon flyout.
void show_panel(AppCore& app, ui::Context& ui, std::string_view id);

}  // namespace vt::app_ui::panels::properties
