// The update prompt over a fake updater: the text for each status, closing it, the checks the
// frames start, and what the updater's own dialogs ask of the window; then over the update
// service's updater, whose checks end up to date or say why they failed.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <thread>

#include "app-ui/tests/app_kit.h"
#include "app-ui/dialogs/updates/prompt.h"
#include "images/codec.h"
#include "images/image.h"
#include "app-ui/dialogs/updates/window.h"
#include "app-ui/kit/i18n/i18n.h"
#include "ui/imgui_toolkit.h"
#include "ui/tests/harness.h"
#include "ui/textures.h"
#include "update/updater.h"

namespace vt::app_ui {
namespace {

using updates_ui::Shown;
using updates_ui::UpdateStatus;
using Kind = UpdateStatus::Kind;

// Stands in for the updater and lets a test set what it reports. The app owns the updater through
// a unique_ptr, so the counters, the status and the offer are shared with the fixture, which can
// still read and change them after handing the updater over.
struct FakeUpdater final : updates_ui::Updater {
  struct Calls {
    int at_start = 0;
    int now = 0;
    int ticks = 0;
    int dismissed = 0;
    // Stays unset until show_if has something to offer, which tells "never asked" from an answer
    // of false.
    std::optional<bool> allowed;
  };
  explicit FakeUpdater(std::shared_ptr<Calls> c, std::shared_ptr<UpdateStatus> s, std::shared_ptr<Shown> o)
      : calls(std::move(c)), current(std::move(s)), offer(std::move(o)) {}
  void check_at_start(ui::Context&) override { ++calls->at_start; }
  void check_now(ui::Context&) override { ++calls->now; }
  void tick(ui::Context&) override { ++calls->ticks; }
  // With nothing on offer it returns without asking `allowed`. Otherwise it records the answer and
  // hands the offer over whatever that answer was, leaving the empty state behind, so an offer
  // reaches the app in one frame only.
  Shown show_if(ui::Context&, const std::function<bool()>& allowed) override {
    if (std::holds_alternative<std::monostate>(*offer)) return *offer;
    calls->allowed = allowed();
    return std::exchange(*offer, std::monostate{});
  }
  UpdateStatus status() const override { return *current; }
  // Besides being counted, the call really resets the status, as the prompt would otherwise be
  // shown again in the next frame.
  void dismiss_status() override {
    ++calls->dismissed;
    *current = {};
  }
  std::shared_ptr<Calls> calls;
  std::shared_ptr<UpdateStatus> current;
  std::shared_ptr<Shown> offer;
};

// An app whose updater is the fake and whose prompt is a recorder, so no window has to be drawn or
// clicked. The recorder captures `this`, so a fixture must stay where it was built.
struct PromptFixture {
  PromptFixture()
      : f([this](AppSeams& s) {
          // Keeps what the app wanted to show and answers with the prepared click. The exchange
          // clears the click, so it counts for a single frame.
          s.update_prompt = [this](ui::Context&, std::string_view title, const std::optional<std::string>& text) {
            titles.emplace_back(title);
            shown_texts.push_back(text);
            return std::exchange(next_click, {});
          };
        }) {
    // The app exists once `f` is built, so the updater is swapped here, before a test calls
    // start().
    f.app->updates.updater = std::make_unique<FakeUpdater>(calls, status, offer);
  }
  std::shared_ptr<FakeUpdater::Calls> calls = std::make_shared<FakeUpdater::Calls>();
  std::shared_ptr<UpdateStatus> status = std::make_shared<UpdateStatus>();
  std::shared_ptr<Shown> offer = std::make_shared<Shown>();
  std::vector<std::string> titles;
  std::vector<std::optional<std::string>> shown_texts;
  updates_ui::PromptClicks next_click;
  // Declared last on purpose: it is built after the members that the recorder writes to and
  // destroyed before them, so the app never outlives what its callback uses.
  kit::AppFixture f;
};

TEST(UpdatePrompt, TextFollowsTheStatus) {
  struct Case {
    UpdateStatus status;
    std::optional<std::string> text;
  };
  // An idle status has no text at all, which is different from an empty one, and a failure puts
  // its reason on a second line.
  const Case cases[] = {
      {{Kind::idle, ""}, std::nullopt},
      {{Kind::checking, ""}, "Checking for updates…"},
      {{Kind::up_to_date, ""}, "Pellam Layout 0.14.0 is currently the newest version available."},
      {{Kind::failed, "network down"}, "Could not check for updates:\nnetwork down"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.status.kind));
    // A new fixture for each case keeps the recorded texts of one status out of the next.
    PromptFixture p;
    p.f.start();
    *p.status = c.status;
    // One frame must be enough to carry a status changed from outside into the prompt.
    p.f.frame();
    EXPECT_EQ(p.f.app->updates.prompt_text, c.text);
    EXPECT_EQ(p.f.app->updates.prompt_open, c.text.has_value());
    if (c.text) {
      EXPECT_EQ(p.shown_texts.back(), c.text);
      EXPECT_EQ(p.titles.back(), "Pellam Layout Updates");
      EXPECT_EQ(*p.status, c.status) << "an open prompt keeps the status";
    } else {
      // Without a text the prompt function is not called at all, rather than called with an empty
      // value.
      EXPECT_TRUE(p.shown_texts.empty());
    }
  }
}

TEST(UpdatePrompt, OkOrTheCloseButtonDismissesTheStatusUntilTheNextResult) {
  for (const bool by_ok : {true, false}) {
    SCOPED_TRACE(by_ok);
    PromptFixture p;
    p.f.start();
    *p.status = {Kind::checking, ""};
    p.f.frame();
    ASSERT_TRUE(p.f.app->updates.prompt_open);
    // The count is taken here and compared by difference, so earlier calls would not disturb the
    // result.
    const int dismissed = p.calls->dismissed;
    // The click is picked up by the recorder during the next frame, and the prompt has to be
    // closed by the end of that same frame.
    p.next_click = by_ok ? updates_ui::PromptClicks{.ok = true} : updates_ui::PromptClicks{.closed = true};
    p.f.frame();
    EXPECT_FALSE(p.f.app->updates.prompt_open);
    EXPECT_EQ(p.calls->dismissed, dismissed + 1);
    EXPECT_EQ(p.status->kind, Kind::idle);
    const std::size_t shown = p.shown_texts.size();
    p.f.frame();
    EXPECT_EQ(p.shown_texts.size(), shown) << "nothing shown until the next check";
    *p.status = {Kind::up_to_date, ""};  // the running check finishes later
    p.f.frame();
    // Closing the prompt during a check silences that state and not the answer: a new status opens
    // the prompt again.
    EXPECT_TRUE(p.f.app->updates.prompt_open);
  }
}

TEST(UpdatePrompt, ChecksStartFromLogicAlsoWhileHidden) {
  PromptFixture p;
  p.f.start();
  EXPECT_EQ(p.calls->at_start, 0) << "the start-up check is off by default";
  // Asking for a check only leaves a request; the updater is called in the frame that follows.
  ASSERT_TRUE(updates_ui::check(p.f.app->updates));
  // The counts are cleared so that the single request below can come only from the stored context.
  p.f.tk.scheduler().reset_counts();
  p.f.app->updates.context.request_repaint();
  EXPECT_EQ(p.f.tk.scheduler().request_count(), 1u) << "the runtime holds the context's repainter";
  // A hidden frame still runs the logic, so a requested check does not wait for the window to be
  // seen again.
  p.f.frame({}, /*hidden=*/true);
  EXPECT_EQ(p.calls->now, 1);
  // The first frame used up the request, so a second one must not start another check.
  p.f.frame({}, true);
  EXPECT_EQ(p.calls->now, 1) << "one check per request";
  // With the setting on, check_at_start is called in each frame, so two frames give 2. Running it
  // just once is left to the updater.
  p.f.app->set_startup_update_check(true);
  const int ticks = p.calls->ticks;
  p.f.frame({}, true);
  p.f.frame({}, true);
  EXPECT_EQ(p.calls->at_start, 2) << "asked every frame; the updater runs it once";
  EXPECT_EQ(p.calls->ticks, ticks + 2);
}

TEST(UpdatePrompt, OfferedAddressOpensAndQuitClosesTheWindow) {
  PromptFixture p;
  // The unsaved document is what makes the callback given to show_if answer false.
  kit::add_document(p.f.app->session, /*dirty=*/true);
  p.f.start();
  *p.offer = updates_ui::shown::OpenUrl{"https://example.org/release"};
  p.f.frame();
  // An unset optional does not equal false, so this also proves that the callback was asked. The
  // fake hands over its offer in spite of the answer, which is why the page still opens.
  EXPECT_EQ(p.calls->allowed, false) << "an unsaved document forbids installing";
  // The address is passed as an argument of its own to xdg-open, and the list shows that this was
  // the one launch.
  EXPECT_EQ(p.f.tk.launches(), (std::vector<std::vector<std::string>>{{"xdg-open", "https://example.org/release"}}));
  // An idle frame asks for none after it; the one that queues the close asks for the next, which
  // sends it while the pointer rests.
  p.f.frame();
  // The frame before this one lets requests left over from opening the page settle, so that the
  // count covers one idle frame.
  p.f.tk.scheduler().reset_counts();
  p.f.frame();
  EXPECT_EQ(p.f.tk.scheduler().request_count(), 0u);
  *p.offer = updates_ui::shown::Quit{};
  p.f.frame();
  // At least one, since other parts of the frame may ask for a repaint too.
  EXPECT_GE(p.f.tk.scheduler().request_count(), 1u);
  // Quitting goes through the window's command queue as a close request instead of ending the
  // process on the spot.
  ASSERT_EQ(p.f.app->window_commands.size(), 1u);
  EXPECT_EQ(p.f.app->window_commands[0], ui::WindowCommand(ui::window_command::Close{}));
}

/// Frames, the check's thread given time between them, until the prompt's text is `want`.
std::optional<std::string> frames_until(kit::AppFixture& f, const std::optional<std::string>& want) {
  // Gives up after 400 rounds, at least two seconds of sleeping. The loop does not run at all when
  // the text already matches. After a timeout the last text is returned, so the caller's
  // comparison shows what was there instead.
  for (int i = 0; i < 400 && f.app->updates.prompt_text != want; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    f.frame();
  }
  return f.app->updates.prompt_text;
}

TEST(UpdatePrompt, CheckForUpdatesAnswersThatThisVersionIsTheNewest) {
  kit::AppFixture f;
  // The setting is made before start(), so the start-up check belongs to the frames watched below.
  f.app->set_startup_update_check(true);
  f.start();
  // Twenty frames with 5 ms between them give the check at least 100 ms, and the prompt must stay
  // closed in each of them, not just at the end.
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    f.frame();
    EXPECT_FALSE(f.app->updates.prompt_open) << "the start-up check ends silently";
  }
  ASSERT_TRUE(updates_ui::check(f.app->updates));
  f.frame();
  EXPECT_EQ(f.app->updates.prompt_text, "Checking for updates…");
  // The answer comes from another thread, so the number of frames it takes is not fixed and the
  // test has to poll.
  EXPECT_EQ(frames_until(f, "Pellam Layout 0.14.0 is currently the newest version available."),
            "Pellam Layout 0.14.0 is currently the newest version available.");
}

TEST(UpdatePrompt, AFailedCheckSaysWhy) {
  kit::AppFixture f;
  update::UpdaterSeams seams;
  // Replaces the request itself with a fixed failure, so the test needs no network and knows the
  // exact reason that must reach the prompt.
  seams.client_check = [](const std::string&) -> std::expected<void, std::string> {
    return std::unexpected(std::string("no network"));
  };
  // The updater is replaced before start(), so the first frame already runs with the failing one.
  f.app->updates.updater = updates_ui::service_updater(updates_ui::k_version, std::move(seams));
  f.start();
  ASSERT_TRUE(updates_ui::check(f.app->updates));
  EXPECT_EQ(frames_until(f, "Could not check for updates:\nno network"), "Could not check for updates:\nno network");
}

TEST(UpdatePrompt, OnlyHttpsReleasePagesOpen) {
  struct Case {
    const char* url;
    bool opens;
  };
  // The scheme is matched without regard to letter case. Plain http passes for the loopback
  // address, port included, and fails for a named host. Other schemes and the empty text are
  // refused.
  const Case cases[] = {
      {"https://releases.example/1.0", true}, {"HTTPS://releases.example/1.0", true},
      {"http://127.0.0.1:8080/page", true},   {"http://releases.example/1.0", false},
      {"file:///etc/passwd", false},          {"javascript:alert(1)", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(updates_ui::release_page_openable(c.url), c.opens) << c.url;
}

TEST(UpdateCard, EveryTextStandsOutFromWhatItIsDrawnOn) {
  namespace up = updates_prompt;
  EXPECT_EQ(up::on_accent({139, 92, 246}), (up::Rgb{0, 0, 0}));
  // The two ratios for one colour multiply to about 21, the contrast of black on white: 4.96 ×
  // 4.23 ≈ 20.98. The better of the two is therefore at least √21 ≈ 4.58, so choosing between
  // black and white can always reach 4.5. For this accent white would miss it.
  EXPECT_NEAR(up::contrast({139, 92, 246}, {0, 0, 0}), 4.96, 0.01);
  EXPECT_NEAR(up::contrast({139, 92, 246}, {255, 255, 255}), 4.23, 0.01);
  EXPECT_EQ(up::on_accent(up::k_default_accent), (up::Rgb{0, 0, 0}));
  EXPECT_EQ(up::on_accent({30, 30, 30}), (up::Rgb{255, 255, 255}));
  for (const bool dark : {true, false}) {
    // No accent, a medium one and a very dark one, each in both themes, give six palettes with six
    // pairs to check in each.
    for (const std::optional<up::Rgb> accent : {std::optional<up::Rgb>(), std::optional<up::Rgb>(up::Rgb{139, 92, 246}),
                                                std::optional<up::Rgb>(up::Rgb{30, 30, 30})}) {
      const up::Palette p = up::palette(dark, accent);
      // Each text colour stands beside the fill it is drawn on; the plain text appears three times
      // because its background changes on hover and press.
      const std::pair<up::Rgb, up::Rgb> pairs[] = {{p.text, p.panel},     {p.weak, p.panel},
                                                   {p.text, p.hover},     {p.text, p.pressed},
                                                   {p.on_accent, p.accent}, {p.notice_text, p.notice_fill}};
      // 4.5 is the WCAG AA minimum for text of normal size. The colour parts are cast to int
      // because a stream would print bytes as characters.
      for (const auto& [fg, bg] : pairs) EXPECT_GE(up::contrast(fg, bg), 4.5) << dark << " " << int(fg[0]) << "/" << int(bg[0]);
    }
  }
}

TEST(UpdateCard, SaysAndOffersWhatEachStateAllows) {
  namespace up = updates_prompt;
  using A = update::PromptAnswer;
  update::StartupPrompt prompt;
  prompt.release.tag = "v9.0.0";
  prompt.release.version = update::version::parse("9.0.0");
  prompt.version = "0.14.0";
  const update::App& app = update::this_app();
  // The last argument tells whether the update can be installed from here. With false the main
  // button leads to the release page, with true it installs.
  up::Card c = up::card(prompt, app, false);
  EXPECT_EQ(c.initial, "V");
  EXPECT_EQ(c.by, "by Gessovar");
  // The "v" belongs to the running version. The new one is shown from its parsed form, so the "v"
  // of the tag does not appear.
  EXPECT_EQ(c.step, "v0.14.0 to 9.0.0");
  EXPECT_EQ(c.status, "Vellumtrove 9.0.0 is available with the latest features and bug fixes.");
  EXPECT_FALSE(c.spinner);
  EXPECT_EQ(c.notice, std::nullopt);
  EXPECT_EQ(c.buttons, (std::vector<up::Button>{{"DOWNLOAD", A::open_page, true}, {"LATER", A::dismissed, false}}));
  EXPECT_EQ(up::card(prompt, app, true).buttons.front(), (up::Button{"UPDATE AND RESTART", A::install, true}));
  // Busy: the progress line, and only "DISMISS"; a notice shows beside it.
  prompt.busy = true;
  prompt.message = "Save or close your open work first; the update restarts the app.";
  // Installing is allowed here, yet a busy prompt must not offer it a second time.
  c = up::card(prompt, app, true);
  EXPECT_TRUE(c.spinner);
  EXPECT_EQ(c.status, "Downloading and installing update\u2026");
  EXPECT_EQ(c.notice, prompt.message);
  EXPECT_EQ(c.buttons, (std::vector<up::Button>{{"DISMISS", A::dismissed, false}}));
  // The initial is the name's whole first character, its case kept; "A" without a name.
  update::App other = app;
  other.name = "\u00e9lan";
  // This letter takes two bytes in UTF-8, so taking the first byte would give half a character.
  EXPECT_EQ(up::card(prompt, other, false).initial, "\u00e9");
  other.name = "";
  EXPECT_EQ(up::card(prompt, other, false).initial, "A");
}

TEST(UpdateCard, EscapeDismissesAndIsTakenFromTheFrame) {
  kit::AppFixture f;
  f.start();
  update::StartupPrompt prompt;
  prompt.version = "0.14.0";
  ui::Context& ctx = f.tk;
  // The second key shows that the card removes the Escape it used and leaves other input in the
  // queue.
  ctx.input_events() = {ui::event::Key{"Escape", true, false, {}}, ui::event::Key{"A", true, false, {}}};
  EXPECT_EQ(updates_prompt::show(ctx, prompt, update::this_app(), false), update::PromptAnswer::dismissed);
  ASSERT_EQ(ctx.input_events().size(), 1u);
  // The assignment replaces the queue. Escape with Shift is not the dismissing key, so it must be
  // neither answered nor removed.
  ctx.input_events() = {ui::event::Key{"Escape", true, false, {.shift = true}}};
  EXPECT_EQ(updates_prompt::show(ctx, prompt, update::this_app(), false), update::PromptAnswer::none);
  EXPECT_EQ(ctx.input_events().size(), 1u);
}

/// A PNG of `w` × `h` pixels, each (x, y, 7, 255).
std::vector<std::uint8_t> png_of(std::uint32_t w, std::uint32_t h) {
  // Four bytes a pixel; width is widened before the product so that it is not computed in 32 bits.
  images::RgbaImage im{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4)};
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      // Rows follow one another from the top, so a pixel starts at (y × width + x) × 4. Storing
      // its own position in it lets a test notice swapped axes or shifted rows. Positions above
      // 255 wrap around in the byte.
      const std::size_t at = (std::size_t{y} * w + x) * 4;
      im.pixels[at] = static_cast<std::uint8_t>(x);
      im.pixels[at + 1] = static_cast<std::uint8_t>(y);
      im.pixels[at + 2] = 7;
      im.pixels[at + 3] = 255;
    }
  return images::codec::encode_png(im).value();
}

TEST(UpdateCardIcon, OnlyAWholePngWithinTheSideLimitBecomesAnImage) {
  const auto small = png_of(16, 9);
  const auto got = updates_prompt::icon_image(small, 8192);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->width, 16u);
  EXPECT_EQ(got->height, 9u);
  EXPECT_EQ(got->rgba.size(), 16u * 9 * 4);
  // Column 5 of row 3 is pixel 3 × 16 + 5 = 53 and starts at byte 212. Its first two values must
  // be 5 and 3, in that order.
  EXPECT_EQ((std::vector<std::uint8_t>(got->rgba.begin() + (3 * 16 + 5) * 4, got->rgba.begin() + (3 * 16 + 5) * 4 + 4)),
            (std::vector<std::uint8_t>{5, 3, 7, 255}));
  // 1024 pixels a side at most, or the store's largest side when smaller.
  EXPECT_TRUE(updates_prompt::icon_image(png_of(1024, 1), 8192));
  // One pixel over the limit on either side is enough to be refused, however small the other side
  // is.
  EXPECT_FALSE(updates_prompt::icon_image(png_of(1025, 1), 8192));
  EXPECT_FALSE(updates_prompt::icon_image(png_of(1, 1025), 8192));
  EXPECT_TRUE(updates_prompt::icon_image(png_of(512, 4), 512));
  EXPECT_FALSE(updates_prompt::icon_image(png_of(513, 4), 512));
  EXPECT_FALSE(updates_prompt::icon_image(png_of(2000, 2000), 8192));
  // Not a PNG, or not all of one.
  const std::vector<std::uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0};
  EXPECT_FALSE(updates_prompt::icon_image(jpeg, 8192));
  EXPECT_FALSE(updates_prompt::icon_image({}, 8192));
  // The first half of a valid file still starts like a PNG, so a check of the opening bytes would
  // not be enough to refuse it.
  EXPECT_FALSE(updates_prompt::icon_image(std::span(small).first(small.size() / 2), 8192));
}

// The toolkit needs a port to send its commands to. This one drops them, as the test looks at
// textures alone.
struct NoWindow final : ui::WindowPort {
  void window_command(const ui::WindowCommand&) override {}
  void output(const ui::OutputCommand&) override {}
};

TEST(UpdateCardIcon, IsDecodedAndUploadedOncePerContextAndItsAbsenceRemembered) {
  NoWindow port;
  ui::ImGuiToolkit tk(std::make_shared<ui::Repaints>(), port);
  ui::FakeTextures store;
  tk.set_textures(&store);
  const auto good = png_of(8, 8);
  update::App with_icon = update::this_app();
  // The span does not own the bytes, so `good` has to live as long as the record is used.
  with_icon.icon = std::span<const std::uint8_t>(good);
  const auto first = updates_prompt::icon_texture(tk, with_icon);
  ASSERT_TRUE(first);
  // The same id and a count of 1 show that the second call reused the texture rather than
  // uploading it again.
  EXPECT_EQ(updates_prompt::icon_texture(tk, with_icon), first);
  EXPECT_EQ(store.count(), 1u);
  ASSERT_NE(store.image(*first), nullptr);
  EXPECT_EQ(store.image(*first)->width, 8u);
  // A broken icon under another name is tried once, then remembered as none.
  const std::vector<std::uint8_t> broken(good.begin(), good.begin() + 20);
  update::App bad = update::this_app();
  // The result is remembered under this name, so a new one is needed to get past the texture
  // stored above.
  bad.stem = "other";
  bad.icon = std::span<const std::uint8_t>(broken);
  EXPECT_FALSE(updates_prompt::icon_texture(tk, bad));
  // The bytes are valid now, but the failure is already remembered for this name, so they are not
  // tried.
  bad.icon = std::span<const std::uint8_t>(good);
  EXPECT_FALSE(updates_prompt::icon_texture(tk, bad));
  EXPECT_EQ(store.count(), 1u);
  // This program's record carries no icon.
  EXPECT_FALSE(updates_prompt::icon_texture(tk, update::this_app()));
}

}  // namespace
}  // namespace vt::app_ui

namespace vt::app_ui {
namespace {

using Kind = updates_ui::UpdateStatus::Kind;

// The window a check answers in covers its title and its sentence in every interface language,
// in the very frame its text changes from "Checking for updates…" to the longer answer.
TEST(UpdateStatusWindow, ItsTitleAndSentenceFitInEveryLanguageFromTheFrameTheyChange) {
  // A fresh harness is made for each language below, so a window size kept from one language
  // cannot hide a lack of room in the next.
  for (const i18n::PickerLanguage& language : i18n::interface_languages()) {
    SCOPED_TRACE(std::string(language.code));
    const auto tr = [&](std::string_view english) { return std::string(i18n::tr(language.code, english)); };
    const std::string title = tr("Pellam Layout Updates");
    const std::optional<std::string> checking = updates_ui::prompt_text({Kind::checking, ""}, tr);
    const std::optional<std::string> newest = updates_ui::prompt_text({Kind::up_to_date, ""}, tr);
    ASSERT_TRUE(checking && newest);
    ui::testing::Harness h;
    // Three frames let the window settle at the size of the shorter text, so the next frame starts
    // from a width that may be too small for the answer.
    for (int i = 0; i < 3; ++i) h.frame({}, [&] { (void)updates_ui::draw_prompt(h.tk, title, checking); });
    h.frame({}, [&] {
      (void)updates_ui::draw_prompt(h.tk, title, newest);
      // ImGui takes the id from the part that starts with "###", so the window is found whatever
      // its translated title is.
      const ImGuiWindow* w = ImGui::FindWindowByName("###update-status");
      ASSERT_NE(w, nullptr);
      const ImGuiStyle& style = ImGui::GetStyle();
      // The title with the close button beside it.
      const float title_needs = ImGui::CalcTextSize(title.c_str()).x + style.FramePadding.x * 2.0f +
                                ImGui::GetFontSize() + style.ItemInnerSpacing.x;
      // The title needs its own width, the padding on both sides, a close button about as wide as
      // the font is high, and the gap between them. The half pixel allows for rounding.
      EXPECT_GE(w->Size.x + 0.5f, title_needs);
      // Everything drawn in it (the sentence, the button) lies inside it.
      EXPECT_LE(w->DC.CursorMaxPos.x, w->Pos.x + w->Size.x - style.WindowPadding.x + 0.5f);
      // CursorMaxPos is the farthest point the drawn items reached. It must stay within the window
      // less its padding, in height here and in width above.
      EXPECT_LE(w->DC.CursorMaxPos.y, w->Pos.y + w->Size.y - style.WindowPadding.y + 0.5f);
    });
  }
}

}  // namespace
}  // namespace vt::app_ui
