/*
 * Drives a panel body headless over a real session and keeps a list of the commands that finish
 * meanwhile. A test first opens a document, since the frame and selection helpers work on the
 * session's active one, and sets a body for the frames to draw. Gestures become input events fed
 * to `frame`, which draws the body once per call. `find_all` then looks labels up in the published
 * accessibility nodes, and the by-name gestures aim at the centre of the first match. The `ran`
 * hook fills `runs_`, and `take_runs` empties it.
 */
#include "app-ui/tests/panel_kit.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <utility>

#include "color/swatch.h"
#include "doc/document.h"
#include "doc/document_json.h"
#include "doc/new_document.h"
#include "engine/families.h"
#include "engine/session.h"
#include "ui/access.h"
#include "ui/interact.h"

namespace vt::app_ui::kit {
namespace {

using Json = base::json::Value;

color::Swatch with_value(std::string name, color::SwatchValue value) {
  color::Swatch s;
  s.name = std::move(name);
  s.value = std::move(value);
  s.named = true;
  return s;
}

}  // namespace

PanelKit::PanelKit() : PanelKit(engine::command_registry()) {}

// The hook captures `this`, so the kit must stay at one address. `runs_` is declared after
// `fixture` and is built later, so no command may run while the fixture is being constructed.
PanelKit::PanelKit(const engine::Registry& commands)
    : fixture(commands, engine::program_seams(), Services{},
              [this](AppSeams& s) {
                s.ran = [this](VellumtroveApp&, std::string_view id, const Json& params,
                               const std::expected<Json, std::string>& outcome) {
                  runs_.push_back({std::string(id), params, outcome});
                };
              }),
      app(*fixture.app) {
  // Widgets are found by comparing label text, so a test that names an English label needs the
  // language pinned.
  app.state.language = "en";
}

void PanelKit::open_swatch_document() {
  doc::NewDocument spec;
  spec.facing_pages = false;
  spec.pages = 1;
  doc::Document d = doc::make_document(spec);
  d.settings.horizontal_units = d.settings.vertical_units = geom::Unit::points;
  auto& list = d.swatches.make_mut();
  list.push_back(with_value("Brand Red", color::SwatchColor{color::Color::rgb(0.9f, 0.1f, 0.1f), color::ColorType::process}));
  list.push_back(with_value("Brand Blue", color::SwatchColor{color::Color::cmyk(1.0f, 0.6f, 0.0f, 0.0f), color::ColorType::spot}));
  // The only swatch here that is both hidden and unnamed; `with_value` marks a swatch as named, so
  // the flag is cleared afterwards.
  color::Swatch teal = with_value("Hidden Teal", color::SwatchColor{color::Color::rgb(0.0f, 0.5f, 0.5f)});
  teal.hidden = true;
  teal.named = false;
  list.push_back(std::move(teal));
  // A tint refers to its base by name, so this string must match the swatch pushed above.
  list.push_back(with_value("Red 50%", color::SwatchTint{"Brand Red", 0.5f}));
  color::Gradient sky;
  sky.stops = {color::GradientStop::make(0.0f, color::Color::rgb(1, 1, 1)),
               color::GradientStop::make(1.0f, color::Color::rgb(0.2f, 0.4f, 0.9f))};
  list.push_back(with_value("Sky", color::SwatchGradient{sky}));
  list.push_back(with_value("Grey 40", color::SwatchColor{color::Color::gray(0.4f)}));
  // "Gone" matches no swatch added above, which gives panels a group member that does not resolve;
  // "Empty" gives them a group without members.
  d.color_groups = {{"Brand", {"Brand Red", "Brand Blue", "Hidden Teal", "Gone"}}, {"Empty", {}}};
  // The document goes straight into the session instead of through `app.run`, so `after_engine` is
  // called here by hand.
  app.session.add_document(engine::DocState{std::move(d)});
  app.after_engine();
}

// Needs an open document. The assertion returns from this method only, so the calling test runs on
// after a failure.
void PanelKit::add_swatch(color::Swatch swatch) {
  engine::DocState* state = app.session.active();
  ASSERT_TRUE(state);
  state->doc.make_mut().swatches.make_mut().push_back(std::move(swatch));
  // The list was edited without a command, so the revision is moved by hand; otherwise a
  // comparison of revisions would see no change.
  state->bump_revision();
}

doc::ItemId PanelKit::rectangle(geom::Rect r) {
  const auto made = app.run("frame.create", Json{{"spread", 0}, {"rect", {r.x0, r.y0, r.x1, r.y1}}});
  EXPECT_TRUE(made) << (made ? "" : made.error());
  // A refused command fails the test without stopping it, and the id returned is then 0.
  const doc::ItemId id{made ? (*made)["id"].get<std::uint64_t>() : 0};
  select({id});
  return id;
}

void PanelKit::open_filled_rectangle(std::string_view swatch) {
  open_swatch_document();
  rectangle({100, 100, 200, 200});
  // The command gets no item id: it relies on the selection that `rectangle` has just made.
  const auto filled = app.run("object.fill", Json{{"swatch", swatch}});
  EXPECT_TRUE(filled) << (filled ? "" : filled.error());
  step(3);
  (void)take_runs();
}

doc::ItemId PanelKit::text_frame(geom::Rect r, std::string_view text) {
  const auto made =
      app.run("frame.create", Json{{"spread", 0}, {"rect", {r.x0, r.y0, r.x1, r.y1}}, {"content", "text"}});
  EXPECT_TRUE(made) << (made ? "" : made.error());
  const doc::ItemId id{made ? (*made)["id"].get<std::uint64_t>() : 0};
  // `text.insert` names no target and works on what `frame.create` leaves selected. Calling
  // `select` first, as `rectangle` does, would overwrite that.
  const auto typed = app.run("text.insert", Json{{"text", std::string(text)}});
  EXPECT_TRUE(typed) << (typed ? "" : typed.error());
  return id;
}

void PanelKit::select(std::vector<doc::ItemId> ids) {
  // Sets the selection directly, without a command, and needs an active document because the
  // pointer is not checked.
  app.session.active()->selection = doc::Selection::of_items(std::move(ids));
}

std::string PanelKit::document_json() const {
  // `app` is a reference member, so this method's const does not reach the session; `as_const`
  // picks the const overload of `active`.
  const engine::DocState* state = std::as_const(app.session).active();
  return state ? base::json::to_text(*state->doc) : std::string();
}

std::vector<Ran> PanelKit::take_runs() { return std::exchange(runs_, {}); }

void PanelKit::frame(std::vector<ui::InputEvent> events) {
  harness.frame(std::move(events), [&] {
    ui::Area area{harness.tk, {{0, 0}, {800, 600}}};
    if (body_) body_(area);
  });
}

void PanelKit::step(int n) {
  for (int i = 0; i < n; ++i) frame();
}

std::vector<ui::Rect> PanelKit::find_all(std::string_view name) {
  std::vector<ui::Rect> out;
  for (const ui::access::Node& n : ui::access::nodes(harness.tk)) {
    if (n.label != name) continue;
    // A widget without a rectangle in the current pass falls back to the previous one. With
    // neither it is dropped, so there can be fewer rectangles than matching labels.
    if (auto r = ui::rects::find(harness.tk, n.id))
      out.push_back(*r);
    else if (auto before = ui::rects::previous(harness.tk, n.id))
      out.push_back(*before);
  }
  return out;
}

std::optional<ui::Rect> PanelKit::find(std::string_view name) {
  const std::vector<ui::Rect> all = find_all(name);
  return all.empty() ? std::nullopt : std::optional(all.front());
}

std::vector<std::string> PanelKit::names() {
  std::vector<std::string> out;
  for (const ui::access::Node& n : ui::access::nodes(harness.tk)) out.push_back(n.label);
  return out;
}

void PanelKit::click(ui::Vec2 at, std::uint8_t button, ui::Modifiers mods) {
  // The move has a frame of its own so that the widget is hovered before the press arrives.
  frame({ui::event::PointerMoved{at}});
  frame({ui::event::PointerButton{at, button, true, mods}});
  frame({ui::event::PointerButton{at, button, false, mods}});
  // A popup the click opened is measured in its first frame and shown in the next.
  step(2);
}

void PanelKit::hover(ui::Vec2 at) {
  frame({ui::event::PointerMoved{at}});
  step(3);
}

void PanelKit::double_click(ui::Vec2 at) {
  frame({ui::event::PointerMoved{at}});
  frame({ui::event::PointerButton{at, 0, true, {}}});
  frame({ui::event::PointerButton{at, 0, false, {}}});
  // The second press follows without idle frames, at the same point, so that the pair can count as
  // a double click.
  frame({ui::event::PointerButton{at, 0, true, {}}});
  frame({ui::event::PointerButton{at, 0, false, {}}});
  step(2);
}

void PanelKit::drag(ui::Vec2 from, ui::Vec2 to, ui::Modifiers mods) {
  frame({ui::event::PointerMoved{from}});
  frame({ui::event::PointerButton{from, 0, true, mods}});
  // In steps, so the toolkit sees the pointer travel past its drag threshold before it arrives.
  constexpr int k_steps = 4;
  for (int i = 1; i <= k_steps; ++i) {
    // From x = 100 to x = 200 the pointer stops at 125, 150, 175 and 200, so it is already at the
    // target when the button is released.
    const float t = float(i) / float(k_steps);
    frame({ui::event::PointerMoved{{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}}});
  }
  frame({ui::event::PointerButton{to, 0, false, mods}});
  frame();
}

void PanelKit::type(std::string_view text) { frame({ui::event::Text{std::string(text)}}); }

void PanelKit::key(const char* name, ui::Modifiers mods) {
  frame({ui::testing::key(name, mods)});
  frame({ui::testing::key_up(name, mods)});
}

bool PanelKit::click(std::string_view name, std::uint8_t button) {
  const std::optional<ui::Rect> r = find(name);
  if (!r) {
    // A non-fatal failure, so the returned false is what lets a caller such as `enter` stop.
    ADD_FAILURE() << "no widget named " << name;
    return false;
  }
  click(centre(*r), button);
  return true;
}

bool PanelKit::double_click(std::string_view name) {
  const std::optional<ui::Rect> r = find(name);
  if (!r) {
    ADD_FAILURE() << "no widget named " << name;
    return false;
  }
  double_click(centre(*r));
  return true;
}

bool PanelKit::enter(std::string_view name, std::string_view text) {
  if (!click(name)) return false;
  // Selects the old text first, so that the typed text replaces it instead of being added to it.
  frame({ui::testing::key("A", {.ctrl = true})});
  frame({ui::testing::key_up("A")});
  type(text);
  key("Enter");
  step(3);
  return true;
}

std::pair<float, float> glyphs_of_last_item() {
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  // Solid shapes sample the font texture's white pixel, so a vertex with any other texture
  // coordinate is taken as part of a glyph.
  const ImVec2 white = ImGui::GetFontTexUvWhitePixel();
  // Starts inverted so that the first glyph vertex sets both ends. For an item from 10 to 110 with
  // vertices at 14 and 60, {110, 10} becomes {14, 14} and then {14, 60}. With no glyph the first
  // value stays the larger one.
  std::pair<float, float> out{b.x, a.x};
  for (const ImDrawVert& v : ImGui::GetWindowDrawList()->VtxBuffer)
    if (v.pos.x >= a.x && v.pos.x <= b.x && v.pos.y >= a.y && v.pos.y <= b.y && (v.uv.x != white.x || v.uv.y != white.y))
      out = {std::min(out.first, v.pos.x), std::max(out.second, v.pos.x)};
  return out;
}

}  // namespace vt::app_ui::kit
