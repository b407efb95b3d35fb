#pragma once
// What every panel test stands on: the main-window object over a real session with the program's
// commands, a fixture document (swatches in colour groups, tints, gradients, spots and a hidden
// swatch; a rectangle and a text frame), a record of every command the object ran with its
// parameters and outcome, and a driver of the headless toolkit that finds widgets by their
// accessible name and clicks, double-clicks, drags, types and steps frames over a panel body.

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app-ui/tests/app_kit.h"
#include "base/json.h"
#include "doc/ids.h"
#include "geom/rect.h"
#include "ui/tests/harness.h"

namespace vt::color {
struct Swatch;
}
namespace vt::engine {
class Registry;
}

namespace vt::app_ui::kit {

/// One command `VellumtroveApp::run` finished.
struct Ran {
  std::string id;
  base::json::Value params;
  std::expected<base::json::Value, std::string> outcome;
};

class PanelKit {
 public:
  /// The object over the program's registry and seams, interface language English.
  PanelKit();
  /// The same over another registry (the program's with stand-ins added), which must outlive it.
  explicit PanelKit(const engine::Registry& commands);
  PanelKit(const PanelKit&) = delete;
  PanelKit& operator=(const PanelKit&) = delete;

  // [SECTION] Documents
  /// A one-page document (points, no facing pages) made active, with these swatches after the
  /// default ones: "Brand Red" (RGB process), "Brand Blue" (CMYK spot), "Hidden Teal" (hidden),
  /// "Red 50%" (a tint of Brand Red at 0.5), "Sky" (a gradient), "Grey 40" (grey), and the colour
  /// groups "Brand" [Brand Red, Brand Blue, Hidden Teal, "Gone"] and "Empty" []. Nothing selected.
  void open_swatch_document();
  /// Appends a swatch to the active document (a new revision, no undo step).
  void add_swatch(color::Swatch swatch);
  /// A rectangle frame at `r` on the first spread, selected.
  doc::ItemId rectangle(geom::Rect r);
  /// `open_swatch_document`, then a selected rectangle filled with `swatch`, a few frames drawn
  /// and the commands so far forgotten.
  void open_filled_rectangle(std::string_view swatch);
  /// A text frame at `r` holding `text`, with the caret at its end.
  doc::ItemId text_frame(geom::Rect r, std::string_view text);
  void select(std::vector<doc::ItemId> ids);
  /// The active document in its stored form.
  [[nodiscard]] std::string document_json() const;
  /// The commands recorded since the last call to `take_runs` (or the kit's start).
  [[nodiscard]] std::vector<Ran> take_runs();

  // [SECTION] The toolkit driver
  /// What each frame draws inside the 800 × 600 window.
  void body(std::function<void(ui::Area&)> draw) { body_ = std::move(draw); }
  /// One frame with these events; `step(n)` runs n frames without input.
  void frame(std::vector<ui::InputEvent> events = {});
  void step(int n = 1);
  /// The rectangle of the widget whose accessible name is `name` in the last pass, the first of
  /// several; none when no such widget was shown.
  [[nodiscard]] std::optional<ui::Rect> find(std::string_view name);
  /// Every widget named `name` in the last pass, in the order they were published (a popup drawn
  /// by a row comes right after that row).
  [[nodiscard]] std::vector<ui::Rect> find_all(std::string_view name);
  /// Every accessible name shown in the last pass, in the order they were published.
  [[nodiscard]] std::vector<std::string> names();
  /// Pointer gestures on the centre of a rectangle (or a point), each over as many frames as the
  /// toolkit needs to see hover, press and release apart.
  void click(ui::Vec2 at, std::uint8_t button = 0, ui::Modifiers mods = {});
  /// The pointer over `at` for a few frames (a submenu opens on hover).
  void hover(ui::Vec2 at);
  void double_click(ui::Vec2 at);
  void drag(ui::Vec2 from, ui::Vec2 to, ui::Modifiers mods = {});
  void type(std::string_view text);
  void key(const char* name, ui::Modifiers mods = {});
  /// Clicks the widget named `name`; fails the test when none is shown.
  bool click(std::string_view name, std::uint8_t button = 0);
  bool double_click(std::string_view name);
  /// Clicks the field named `name`, selects its text, types `text` and presses Enter; false (and a
  /// failed test) when no such field is shown.
  bool enter(std::string_view name, std::string_view text);

  AppFixture fixture;
  VellumtroveApp& app;
  ui::testing::Harness harness;

 private:
  std::vector<Ran> runs_;
  std::function<void(ui::Area&)> body_;
};

[[nodiscard]] inline ui::Vec2 centre(ui::Rect r) noexcept {
  return {(r.min.x + r.max.x) / 2.0f, (r.min.y + r.max.y) / 2.0f};
}

/// The left and right ends of the glyphs drawn in the toolkit's last item (the textured vertices of
/// the window's draw list inside its rectangle); {right, left} of the item for none. Called in a
/// pass, right after the item.
[[nodiscard]] std::pair<float, float> glyphs_of_last_item();

}  // namespace vt::app_ui::kit
