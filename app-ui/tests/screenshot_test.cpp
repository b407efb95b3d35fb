// Window screenshots over the control channel on the Null toolkit: admission limits on both sides,
// the issue schedule, re-admission after a resize, documents changing, retries and the deadline on
// an injected clock, and the saved image's size.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>

#include "app-ui/app/control/handle.h"
#include "app-ui/tests/app_kit.h"
#include "images/codec.h"
#include "shell/tests/temp_env.h"

namespace vt::app_ui {
namespace {

using Json = base::json::Value;
using Answer = std::future<Json>;

bool ready(const Answer& a) { return a.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }

Json error_of(std::string text) { return Json{{"error", std::move(text)}, {"ok", false}}; }

/// Services whose writer keeps what it was given.
struct Written {
  std::map<std::string, std::vector<std::byte>> files;
};
Services writing_to(const std::shared_ptr<Written>& out) {
  Services s;
  s.write_file = [out](const std::string& path, const std::vector<std::byte>& bytes) -> std::expected<void, std::string> {
    out->files[path] = bytes;
    return {};
  };
  return s;
}

struct ShotFixture {
  explicit ShotFixture(Services services = {})
      : f(kit::registry(), engine::default_seams(), std::move(services)) {}
  void window(float w, float h, float ppp = 1.0f) {
    f.tk.window().inner_size = {w, h};
    f.tk.window().pixels_per_point = ppp;
  }
  Answer shoot(Json params = Json::object()) { return f.control("ui.screenshot", std::move(params)); }
  /// Frames until `a` is answered, at most `limit`.
  int frames_until(const Answer& a, int limit = 12) {
    for (int n = 1; n <= limit; ++n) {
      f.frame();
      if (ready(a)) return n;
    }
    return -1;
  }
  kit::AppFixture f;
};

TEST(Screenshot, AdmissionRefusesAtOnce) {
  ShotFixture s;
  Answer early = s.shoot();
  ASSERT_TRUE(ready(early)) << "refused before any frame";
  EXPECT_EQ(early.get(), error_of("the window geometry is not known yet"));

  // At the image limit and one row over it; 8,000 × 5,000 as the user would meet it.
  struct Case {
    float w, h;
    bool admitted;
  };
  const Case cases[] = {{8192, 4096, true}, {8192, 4097, false}, {4096, 8193, false}, {8000, 5000, false}};
  for (const Case& c : cases) {
    ShotFixture one;
    one.window(c.w, c.h);
    one.f.start();
    Answer a = one.shoot();
    if (c.admitted) {
      EXPECT_FALSE(ready(a)) << c.w << "×" << c.h;
      EXPECT_EQ(one.f.app->screenshots.size(), 1u);
    } else {
      ASSERT_TRUE(ready(a)) << c.w << "×" << c.h;
      EXPECT_EQ(a.get(), error_of(fmt::format("a screenshot of {}×{} exceeds the 134217728-byte image limit", c.w, c.h)));
    }
  }
}

TEST(Screenshot, OutstandingCountAndBudget) {
  {
    ShotFixture s;
    s.f.start();
    std::vector<Answer> held;
    for (int i = 0; i < 4; ++i) held.push_back(s.shoot());
    for (const Answer& a : held) EXPECT_FALSE(ready(a));
    Answer fifth = s.shoot();
    ASSERT_TRUE(ready(fifth));
    EXPECT_EQ(fifth.get(), error_of("at most 4 screenshot requests may be outstanding"));
  }
  {
    // Two images at the limit fill the budget exactly; anything more is over it.
    ShotFixture s;
    s.window(8192, 4096);
    s.f.start();
    Answer a = s.shoot(), b = s.shoot();
    EXPECT_FALSE(ready(a));
    EXPECT_FALSE(ready(b));
    s.window(1, 1);
    s.f.frame({}, true);
    Answer c = s.shoot();
    ASSERT_TRUE(ready(c));
    EXPECT_EQ(c.get(), error_of("the 268435456-byte screenshot budget is exhausted"));
  }
}

TEST(Screenshot, SavedImageIsWindowTimesScale) {
  shell::testing::TempDir dir;
  auto written = std::make_shared<Written>();
  ShotFixture s(writing_to(written));
  s.window(300, 200, 2);
  s.f.start();
  Answer size_only = s.shoot({{"focus", false}});
  const std::string path = (dir.path() / "window.png").string();
  Answer saved = s.shoot({{"path", path}});
  *s.f.now += 200;
  ASSERT_GT(s.frames_until(saved), 0);
  ASSERT_TRUE(ready(size_only));
  EXPECT_EQ(size_only.get(), (Json{{"ok", true}, {"result", {{"height", 400}, {"width", 600}}}}));
  EXPECT_EQ(saved.get(), (Json{{"ok", true}, {"result", {{"height", 400}, {"path", path}, {"width", 600}}}}));
  ASSERT_TRUE(written->files.contains(path));
  const std::vector<std::byte>& bytes = written->files[path];
  const auto png = images::codec::decode({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()},
                                         images::codec::Target::rgba8);
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width, 600u);
  EXPECT_EQ(png->height, 400u);
  {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  EXPECT_EQ(std::system(fmt::format("pngcheck -q '{}' >/dev/null", path).c_str()), 0);
  EXPECT_TRUE(s.f.app->screenshots.empty());
  EXPECT_TRUE(s.f.app->screenshot_issues.empty());

  // Saved frames after the request, the image is still confined to the request's folders.
  Answer outside = s.shoot({{"path", "/usr/share/vt-shot-refused.png"}});
  *s.f.now += 400;
  ASSERT_GT(s.frames_until(outside), 0);
  const Json refused = outside.get();
  EXPECT_TRUE(refused.value("error", "").starts_with("automation path rejected: outside the write roots")) << refused.dump();
  EXPECT_FALSE(written->files.contains("/usr/share/vt-shot-refused.png"));

  // Without a writer a path cannot be saved.
  ShotFixture none;
  none.f.start();
  Answer a = none.shoot({{"path", path}});
  *none.f.now += 200;
  ASSERT_GT(none.frames_until(a), 0);
  EXPECT_EQ(a.get(), error_of("no writer configured"));
}

TEST(Screenshot, FocusUnlessAskedNot) {
  ShotFixture s;
  s.f.start();
  for (const bool focus : {true, false}) {
    s.f.tk.clear_sent();
    Answer a = s.shoot(focus ? Json::object() : Json{{"focus", false}});
    s.f.frame();
    const bool sent = std::ranges::any_of(s.f.tk.sent(), [](const ui::WindowCommand& c) {
      return std::holds_alternative<ui::window_command::Focus>(c);
    });
    EXPECT_EQ(sent, focus);
  }
}

TEST(Screenshot, IssuedOnTheThirdPassOnceItsTimeHasCome) {
  ShotFixture s;
  s.f.start();
  s.f.tk.clear_sent();
  const auto captures = [&] {
    return std::ranges::count_if(s.f.tk.sent(), [](const ui::WindowCommand& c) {
      return std::holds_alternative<ui::window_command::Screenshot>(c);
    });
  };
  Answer a = s.shoot();
  // The clock stands still just before the 120 ms: however many passes, nothing is issued.
  *s.f.now = 119.9;
  for (int i = 0; i < 5; ++i) s.f.frame();
  EXPECT_EQ(captures(), 0);
  // Time has come, but a new schedule entry still waits for its third pass.
  *s.f.now = 120;
  s.f.frame();
  EXPECT_EQ(captures(), 1) << "the entry had been seen by five passes already";
  EXPECT_GT(s.frames_until(a), 0);

  ShotFixture late;
  late.f.start();
  late.f.tk.clear_sent();
  Answer b = late.f.control("ui.screenshot", {{"focus", false}});
  *late.f.now = 1000;
  late.f.frame();
  late.f.frame();
  EXPECT_TRUE(late.f.tk.sent().empty()) << "not before the third pass";
  late.f.frame();
  ASSERT_EQ(late.f.tk.sent().size(), 1u);
  EXPECT_TRUE(std::holds_alternative<ui::window_command::Screenshot>(late.f.tk.sent()[0]));
}

TEST(Screenshot, ResizeBeforeIssueReadmitsAtTheNewSize) {
  struct Case {
    float w, h;
    Json answer;
  };
  const Case cases[] = {
      {310, 200, {{"ok", true}, {"result", {{"height", 200}, {"width", 310}}}}},
      {8000, 5000, error_of("the window changed and the screenshot no longer fits the admitted budget")},
  };
  for (const Case& c : cases) {
    ShotFixture s;
    s.window(300, 200);
    s.f.start();
    Answer a = s.shoot();
    *s.f.now = 1000;
    s.window(c.w, c.h);
    ASSERT_GT(s.frames_until(a), 0);
    EXPECT_EQ(a.get(), c.answer);
  }
}

TEST(Screenshot, ResizeDuringCaptureRetriesUntilTheDeadline) {
  ShotFixture s;
  s.window(300, 200);
  s.f.start();
  Answer a = s.shoot();
  *s.f.now = 1000;
  // Three passes: the capture is asked for at the end of the third frame.
  for (int i = 0; i < 3; ++i) s.f.frame();
  ASSERT_TRUE(s.f.app->screenshots.at(0).capture);
  // The window changes before the image arrives: it is dropped and asked for again.
  s.window(320, 200);
  s.f.frame();
  EXPECT_FALSE(ready(a));
  EXPECT_FALSE(s.f.app->screenshots.at(0).capture);
  EXPECT_EQ(s.f.app->screenshot_issues.size(), 1u);
  // Retried: the next capture matches the new size.
  *s.f.now += 120;
  ASSERT_GT(s.frames_until(a), 0);
  EXPECT_EQ(a.get(), (Json{{"ok", true}, {"result", {{"height", 200}, {"width", 320}}}}));

  // The same change once the deadline has passed ends the request.
  ShotFixture t;
  t.window(300, 200);
  t.f.start();
  Answer b = t.shoot();
  *t.f.now = 1000;
  for (int i = 0; i < 3; ++i) t.f.frame();
  t.window(320, 200);
  *t.f.now = 8000.5;
  t.f.frame();
  ASSERT_TRUE(ready(b));
  EXPECT_EQ(b.get(), error_of("the window changed while the screenshot was captured"));
}

TEST(Screenshot, DeadlineOfAWindowThatNeverPresents) {
  ShotFixture s;
  s.f.start();
  *s.f.now = 500;
  Answer a = s.shoot();
  // Hidden: only `logic` runs, so nothing is ever issued.
  *s.f.now = 500 + 8000;
  s.f.frame({}, true);
  EXPECT_FALSE(ready(a)) << "not after the deadline yet";
  *s.f.now = 500 + 8000.5;
  s.f.frame({}, true);
  ASSERT_TRUE(ready(a));
  EXPECT_EQ(a.get(), error_of("no frame was presented (screen locked or window hidden); use ui.render"));
  EXPECT_TRUE(s.f.app->screenshots.empty());
}

TEST(Screenshot, ActiveDocumentChangingFailsTheRequest) {
  {
    ShotFixture s;
    s.f.start();
    Answer a = s.shoot();
    *s.f.now = 1000;
    kit::add_document(s.f.app->session, false);
    ASSERT_GT(s.frames_until(a), 0);
    EXPECT_EQ(a.get(), error_of("the active document changed before the screenshot was issued"));
  }
  {
    ShotFixture s;
    s.f.start();
    Answer a = s.shoot();
    *s.f.now = 1000;
    for (int i = 0; i < 3; ++i) s.f.frame();
    ASSERT_TRUE(s.f.app->screenshots.at(0).capture) << "issued";
    kit::add_document(s.f.app->session, false);
    s.f.frame();
    ASSERT_TRUE(ready(a));
    EXPECT_EQ(a.get(), error_of("the active document changed while the screenshot was pending"));
  }
}

}  // namespace
}  // namespace vt::app_ui
