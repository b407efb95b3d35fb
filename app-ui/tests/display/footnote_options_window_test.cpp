// Footnote Options in the program's own window on Xvfb over two window sizes: the Type menu's
// entry, clicked with xdotool, opens the dialog on the document's options; a start number typed
// into its field (and, at the second size, the numbering style chosen) and OK clicked renumber the
// footnote, which the engine lists and the canvas shows as changed pixels; undo puts it back.

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <thread>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

constexpr std::array<double, 4> k_frame{60.0, 60.0, 360.0, 300.0};

/// The number the engine gives the first footnote.
std::string first_label(Program& p) {
  const Json notes = p.command("footnote.list");
  if (!notes.is_array() || notes.empty() || !notes[0].is_object()) return notes.dump();
  return notes[0].value("number", Json()).dump();
}

/// The canvas alone: the pixels outside it blacked out, so that panels and chrome never count.
images::codec::Image canvas_only(images::codec::Image shot, const Json& canvas) {
  const int x0 = int(double(canvas[0])), y0 = int(double(canvas[1]));
  const int x1 = x0 + int(double(canvas[2])), y1 = y0 + int(double(canvas[3]));
  for (std::uint32_t y = 0; y < shot.height; ++y)
    for (std::uint32_t x = 0; x < shot.width; ++x)
      if (int(x) < x0 || int(x) >= x1 || int(y) < y0 || int(y) >= y1)
        std::fill_n(&shot.data[(std::size_t(y) * shot.width + x) * 4], 4, std::uint8_t{0});
  return shot;
}

std::optional<images::codec::Image> shot(Program& p, const std::string& name, const Json& canvas) {
  auto image = p.settled_screenshot(name);
  if (!image) return std::nullopt;
  return canvas_only(std::move(*image), canvas);
}

TEST(FootnoteOptionsWindow, TheTypeMenuOpensItAndOkRenumbersTheFootnoteOnTheCanvas) {
  Program p(R"({"language": ""})");
  ASSERT_TRUE(started(p));
  p.command("file.new", Json{{"preset", "Letter"}, {"units", "points"}});
  const std::optional<std::uint64_t> story = typed_story(p, k_frame, "A sentence with a note");
  ASSERT_TRUE(story) << "no window, no frame or no caret";
  p.command("text.select", Json{{"story", *story}, {"anchor", 10}, {"focus", 10}});
  p.command("footnote.insert", Json{{"text", "The note's text."}});
  p.command("edit.deselectAll");
  const std::string first = first_label(p);
  struct Step {
    int width, height;
    const char* start;
    const char* style;  // null: left as it is
    const char* want;   // the footnote's number afterwards
  };
  for (const Step& s : {Step{1280, 820, "5", nullptr, "5"}, Step{1040, 720, "3", "upperRoman", "3"}}) {
    SCOPED_TRACE(fmt::format("{}x{}", s.width, s.height));
    ASSERT_TRUE(p.resize(s.width, s.height));
    p.command("view.fitPage");
    const Json viewed = p.settled([](const Json& i) { return i["canvasRect"].is_array() && i["dialog"].is_null(); });
    const Json canvas = viewed["canvasRect"];
    const auto before = shot(p, fmt::format("before-{}.png", s.width), canvas);
    ASSERT_TRUE(before);

    const Json r = open_from_menu(p, "Type", "Document Footnote Options\u2026");
    ASSERT_TRUE(r.is_array()) << p.result("ui.inspect")["dialog"].dump();
    EXPECT_EQ(p.result("ui.inspect")["dialog"]["id"], "footnoteOptions");
    EXPECT_LE(double(r[0]) + double(r[2]), s.width);
    EXPECT_LE(double(r[1]) + double(r[3]), s.height);
    EXPECT_EQ(dialog_field(p.result("ui.inspect"), "startAt"), 1) << "seeded from the document";
    const std::optional<std::array<double, 4>> start = stable_field(p, "fn:startAt", s.width, s.height);
    ASSERT_TRUE(start) << "the Numbering tab shows Start at";
    // Typed without Return, which would confirm at once: OK is clicked below.
    click_at(p, int((*start)[0] + 10), int((*start)[1] + (*start)[3] / 2));
    paced(p,
          fmt::format("xdotool key --window {0} ctrl+a; xdotool type --window {0} '{1}'", p.window, s.start));
    const auto typed = [&](const Json& i) { return dialog_field(i, "startAt") == s.start; };
    const Json seen = p.settled(typed);
    EXPECT_TRUE(typed(seen)) << "the start number typed into its field: " << seen["dialog"].dump();
    if (s.style) p.result("ui.dialog.set", Json{{"field", "style"}, {"value", s.style}});
    click_ok(p, r);
    const Json gone = p.settled([](const Json& i) { return i["dialog"].is_null(); });
    ASSERT_TRUE(gone["dialog"].is_null()) << gone["dialog"].dump();
    EXPECT_EQ(first_label(p), s.want);
    EXPECT_EQ(p.command("footnote.options")["style"], s.style ? s.style : "arabic");

    // A loaded machine may show a frame or two drawn before the new number.
    std::optional<images::codec::Image> after;
    (void)eventually([&] {
      after = shot(p, fmt::format("after-{}.png", s.width), canvas);
      return !after || !changed(*before, *after).empty();
    });
    ASSERT_TRUE(after);
    const Box moved = changed(*before, *after);
    EXPECT_FALSE(moved.empty()) << "the canvas shows the footnote's new number";
    // The number is drawn small: a change over most of the canvas would be something else.
    EXPECT_LT(moved.width(), int(double(canvas[2])) / 2);

    p.command("edit.undo");
    EXPECT_EQ(first_label(p), first) << "one undo step";
  }
}

}  // namespace
}  // namespace vt::app_ui
