// The program on Xvfb with the control bar on: with the Page tool, a width typed with xdotool into
// the bar's W resizes the page at the centre of the view; with a frame selected, into the object
// mode's W, the frame; as "document.inspect" reports, at each window size of a table, and the
// painter draws the change.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

double page_width(Program& p, std::size_t spread, std::size_t page) {
  const Json d = p.command("document.inspect");
  const Json& b = d["spreads"][spread]["pages"][page]["bounds"];
  return b.is_array() && b.size() == 4 ? b[2].get<double>() - b[0].get<double>() : -1.0;
}

/// At each window size, types a width one `step` larger into the bar's field `id` and waits for
/// `width` to read it; the painter's picture changes with it.
void type_widths(Program& p, const std::string& id, double start, double step, const std::function<double()>& width) {
  constexpr std::array<std::array<int, 2>, 3> k_sizes{{{1280, 800}, {1000, 700}, {1600, 1000}}};
  double want = start;
  for (const auto& [w, h] : k_sizes) {
    SCOPED_TRACE(fmt::format("{}×{}", w, h));
    ASSERT_TRUE(p.resize(w, h));
    want += step;
    const auto shown = [&id](const Json& i) { return field(i, id).has_value(); };
    const std::optional<std::array<double, 4>> wf = field(p.settled(shown), id);
    ASSERT_TRUE(wf) << id << " is not in view";
    const auto [x, y, fw, fh] = *wf;
    EXPECT_LE(x + fw, w);
    EXPECT_GT(y, 5.0);
    const std::optional<images::codec::Image> before = read_png(p.screenshot(fmt::format("before-{}.png", w)));
    ASSERT_TRUE(before);
    type_into(p, int(x + fw / 2), int(y + fh / 2), fmt::format("{}pt", want));
    double now = -1.0;
    (void)eventually([&] { return std::abs((now = width()) - want) <= 1e-6; });
    EXPECT_NEAR(now, want, 1e-6) << p.result("ui.inspect")["status"].dump();
    p.settled(shown);
    const std::optional<images::codec::Image> after = read_png(p.screenshot(fmt::format("after-{}.png", w)));
    ASSERT_TRUE(after);
    EXPECT_FALSE(changed(*before, *after).empty());
  }
}

/// The program with the control bar on, its sample document fitted in view.
void open(Program& p) {
  ASSERT_NE(p.window, 0u) << "no window mapped";
  ASSERT_TRUE(p.client) << "no control connection";
  p.settled([](const Json& i) { return i["view"].is_object() && i["view"]["fitted"] == true; });
}

TEST(ControlPageWindow, AWidthTypedIntoTheBarsWResizesTheShownPage) {
  Program p(R"({"language": "", "controlBar": true})");
  open(p);
  ASSERT_GT(page_width(p, 0, 0), 0.0);
  p.command("tool.select", Json{{"tool", "page"}});
  type_widths(p, "bar:cpw", 300.0, 20.0, [&p] { return page_width(p, 0, 0); });
}

TEST(ControlPageWindow, AWidthTypedIntoTheObjectModesWResizesTheSelectedFrame) {
  Program p(R"({"language": "", "controlBar": true})");
  open(p);
  const Json made = p.command("frame.create", Json{{"spread", 0}, {"rect", Json::array({40.0, 40.0, 300.0, 200.0})}});
  ASSERT_TRUE(made.is_object() && made.contains("id")) << made.dump();
  p.command("tool.select", Json{{"tool", "selection"}});
  type_widths(p, "bar:cw", 80.0, 10.0, [&p, id = made["id"]] {
    const Json d = p.command("document.inspect");
    for (const Json& item : d["spreads"][0]["items"]) {
      const Json& b = item["bounds"];
      if (item["id"] == id && b.is_array() && b.size() == 4) return b[2].get<double>() - b[0].get<double>();
    }
    return -1.0;
  });
}

}  // namespace
}  // namespace vt::app_ui
