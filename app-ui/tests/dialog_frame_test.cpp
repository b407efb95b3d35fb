// The dialog frame on the desktop toolkit over a headless context, with the main-window object of
// the test kit: the keys against open lists and multi-line fields, the nested Change Format
// dialog, the window's width limits, the status line for confirm errors seen nowhere else, and
// the one entry that opens dialogs cancelling what the outgoing one previewed.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "app-ui/dialogs/frame.h"
#include "app-ui/dialogs/open.h"
#include "app-ui/tests/app_kit.h"
#include "app-ui/tests/contrast.h"
#include "app-ui/kit/theme/tokens.h"
#include "base/json.h"
#include "engine/families.h"
#include "ui/modal.h"
#include "ui/repaint.h"
#include "ui/tests/harness.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;
using namespace ui::testing;

/// The object of the test kit with a body the test draws, shown by the frame in the harness.
struct FrameRun {
  explicit FrameRun(const engine::Registry& commands = kit::registry())
      : fx(commands, [this](AppSeams& s) {
          s.dialog_body = [this](VellumtroveApp&, ui::Context&, Dialog& d, BodyArea area, Action& a) {
            body_area = area;
            if (body) body(d, a);
          };
        }) {}
  kit::AppFixture fx;
  Harness h;
  std::function<void(Dialog&, Action&)> body;
  BodyArea body_area;
  VellumtroveApp& app() { return *fx.app; }
  void frame(std::vector<ui::InputEvent> events = {}) {
    h.frame(std::move(events), [&] { show(app(), h.tk); });
  }
  /// Opened and shown until the window's size settles (an auto-sized window takes its size from
  /// the pass before, and the body's area its height from the content measured there).
  void open(std::string id, Json fields = Json::object()) {
    open_dialog(app(), std::move(id), std::move(fields));
    for (int i = 0; i < 4; ++i) frame();
  }
  void click(ui::Vec2 at) {
    frame({move_to(at)});
    frame({press(at)});
    frame({release(at)});
  }
  void key_press(const char* name) {
    frame({key(name)});
    frame({key_up(name)});
  }
  /// The dialog window of kind `id` after one more frame of the frame.
  const ImGuiWindow* window(std::string_view id) {
    const ImGuiWindow* w = nullptr;
    h.frame({}, [&] {
      show(app(), h.tk);
      w = ImGui::FindWindowByName(window_name(id).c_str());
    });
    return w;
  }
  /// The windows of the toolkit's open popups, bottom to top, after one more frame.
  std::vector<std::string> popups() {
    std::vector<std::string> names;
    h.frame({}, [&] {
      show(app(), h.tk);
      for (const ImGuiPopupData& p : GImGui->OpenPopupStack)
        if (p.Window) names.emplace_back(p.Window->Name);
    });
    return names;
  }
};

/// A combo box whose face the body reports; picking stores the entry.
struct ComboBody {
  ui::Vec2 face{};
  bool list_open = false;
  void operator()(Dialog& d, Action&) {
    const std::string current = d.s("pick");
    list_open = false;
    if (ImGui::BeginCombo("##pick", current.c_str())) {
      list_open = true;
      for (const char* e : {"one", "two"})
        if (ImGui::Selectable(e)) d.fields["pick"] = e;
      ImGui::EndCombo();
    }
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    if (!list_open) face = {(a.x + b.x) / 2, (a.y + b.y) / 2};
  }
};

using testing::contrast;

TEST(DialogFrame, TheOkButtonsLabelIsReadableOnItsFaceInEveryTheme) {
  for (const theme::Brightness b : theme::k_brightnesses) {
    SCOPED_TRACE(std::string(theme::id(b)));
    FrameRun r;
    theme::apply(r.h.tk, theme::Tokens::for_brightness(b));
    // Lines drawn untextured, so that only glyphs sample the font's texture.
    ImGui::SetCurrentContext(r.h.tk.imgui_context());
    ImGui::GetStyle().AntiAliasedLinesUseTex = false;
    // An alert's one button is its only text below the title bar; the body, a blank, keeps it in view.
    r.body = [](Dialog&, Action&) { ImGui::Dummy({10.0f, 10.0f}); };
    r.open("alert", Json{{"title", "Can't Open the File"}});
    const ImGuiWindow* w = r.window("alert");
    ASSERT_NE(w, nullptr);
    // The button's fill over the window's, as the eye sees it.
    const ImVec4 fill = ImGui::GetStyle().Colors[ImGuiCol_Button];
    const ImVec4 under = ImGui::GetStyle().Colors[(w->Flags & ImGuiWindowFlags_Popup) ? ImGuiCol_PopupBg : ImGuiCol_WindowBg];
    ASSERT_EQ(under.w, 1.0f);
    const auto over = [&](float f, float u) { return f * fill.w + u * (1.0f - fill.w); };
    const ImU32 face = ImGui::ColorConvertFloat4ToU32({over(fill.x, under.x), over(fill.y, under.y), over(fill.z, under.z), 1.0f});
    const ImDrawData* dd = r.h.tk.draw_data();
    ASSERT_NE(dd, nullptr);
    const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
    const float below_title = w->TitleBarRect().Max.y;
    int glyphs = 0;
    for (int l = 0; l < dd->CmdListsCount; ++l)
      for (const ImDrawVert& v : dd->CmdLists[l]->VtxBuffer) {
        const bool glyph = v.uv.x != white.x || v.uv.y != white.y;
        if (!glyph || v.pos.y <= below_title || v.pos.x < w->Pos.x || v.pos.x > w->Pos.x + w->Size.x ||
            v.pos.y > w->Pos.y + w->Size.y)
          continue;
        ++glyphs;
        EXPECT_GE(contrast(v.col | IM_COL32_A_MASK, face), 4.5) << std::hex << v.col;
        if (HasFailure()) break;
      }
    EXPECT_GT(glyphs, 0) << "no label found on the button";
  }
}

TEST(DialogFrame, ADialogOpenedWithoutFurtherInputSettlesInTheFramesItAsksFor) {
  // The loop sleeps until asked: the frames the dialog asks for must bring it to its size and
  // place, which it takes from the frame before.
  FrameRun r;
  r.body = [](Dialog&, Action&) { ImGui::Dummy({200.0f, 300.0f}); };
  const auto asked = [&] { return r.h.repaints->take_due(ui::Repaints::Clock::now() + std::chrono::hours(1)); };
  r.frame();
  (void)asked();
  open_dialog(r.app(), "alert", Json{{"title", "Can't Open the File"}});
  int frames = 0;
  do {
    r.frame();
  } while (asked() && ++frames < 20);
  EXPECT_LT(frames, 20) << "the dialog kept asking for frames";
  const std::optional<ui::Rect> settled = window_rect(r.h.tk, "alert");
  ASSERT_TRUE(settled);
  for (int i = 0; i < 4; ++i) r.frame();
  const std::optional<ui::Rect> later = window_rect(r.h.tk, "alert");
  ASSERT_TRUE(later);
  EXPECT_EQ(settled->min.y, later->min.y) << "the dialog was left out of place until more input";
  EXPECT_EQ(settled->height(), later->height());
  EXPECT_FALSE(asked()) << "a settled dialog asks for more frames";
}

TEST(DialogFrame, EnterWithAListOpenDoesNothingAndEscapeClosesTheListFirst) {
  FrameRun r;
  auto combo = std::make_shared<ComboBody>();
  r.body = [combo](Dialog& d, Action& a) { (*combo)(d, a); };
  r.open("goToPage");
  ASSERT_TRUE(r.app().dialog);
  r.click(combo->face);
  r.frame();
  ASSERT_TRUE(combo->list_open) << "the click did not open the list";
  r.key_press("Enter");
  EXPECT_TRUE(r.app().dialog) << "Enter over an open list confirmed";
  EXPECT_EQ(r.app().state.status, "");
  r.key_press("Escape");
  r.frame();
  ASSERT_TRUE(r.app().dialog) << "Escape over an open list cancelled the dialog";
  EXPECT_FALSE(combo->list_open) << "Escape left the list open";
  r.key_press("Escape");
  EXPECT_FALSE(r.app().dialog) << "Escape with no list open did not cancel";
}

TEST(DialogFrame, EnterConfirmsAndAnErrorSeenNowhereGoesToTheStatusLine) {
  FrameRun r;
  r.open("goToPage");
  r.key_press("Enter");
  EXPECT_FALSE(r.app().dialog);
  // No document: the page the dialog starts with does not resolve, an error only the handler sees.
  EXPECT_EQ(r.app().state.status, "no page \"1\"");
}

TEST(DialogFrame, EnterInAMultiLineFieldMakesANewLineAndEscapeStillCancels) {
  FrameRun r;
  ui::Vec2 field{};
  r.body = [&](Dialog& d, Action&) {
    std::string text = d.s("words");
    text.reserve(256);
    if (ImGui::InputTextMultiline("##words", text.data(), text.capacity() + 1, {200, 80}))
      d.fields["words"] = std::string(text.c_str());
    const ImVec2 a = ImGui::GetItemRectMin();
    field = {a.x + 20, a.y + 10};
  };
  r.open("preferences", Json{{"words", ""}});
  r.click(field);
  r.frame({ui::event::Text{"a"}});
  r.key_press("Enter");
  r.frame({ui::event::Text{"b"}});
  ASSERT_TRUE(r.app().dialog) << "Enter in the word list confirmed the dialog";
  EXPECT_EQ(r.app().dialog->s("words"), "a\nb");
  r.key_press("Escape");
  EXPECT_FALSE(r.app().dialog);
}

TEST(DialogFrame, EscapeCancelsAnAlertWithoutACancelButton) {
  FrameRun r;
  r.open("alert", Json{{"title", "Can't Open the File"}});
  EXPECT_EQ(buttons(r.app(), "alert").cancel, std::nullopt);
  r.key_press("Escape");
  EXPECT_FALSE(r.app().dialog);
  EXPECT_EQ(r.app().state.status, "");
}

TEST(DialogFrame, TheNestedChangeFormatDialogKeepsItsParentOpen) {
  FrameRun r;
  kit::add_document(r.app().session, false);
  r.open("findChange", Json{{"formatEdit", Json::object()}});
  r.frame();
  const auto stack = [&] { return r.popups(); };
  const std::vector<std::string> both = stack();
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0], window_name("findChange"));
  EXPECT_NE(both[1].find(k_change_format_window), std::string::npos) << both[1];
  // Busy: the nested dialog takes Enter and Escape from the parent. Escape cancels it alone.
  r.app().dialog->fields["formatEdit"] = Json{{"charStyle", "Em"}};
  r.key_press("Escape");
  ASSERT_TRUE(r.app().dialog);
  EXPECT_FALSE(r.app().dialog->fields.contains("formatEdit"));
  EXPECT_FALSE(r.app().dialog->fields.contains("changeFormat")) << "cancelled, nothing chosen";
  EXPECT_EQ(stack(), std::vector<std::string>{window_name("findChange")});
  // Enter confirms it alone: its fields become the change format.
  r.app().dialog->fields["formatEdit"] = Json{{"charStyle", "Em"}, {"c.size", 9}};
  r.frame();
  ASSERT_EQ(stack().size(), 2u);
  r.key_press("Enter");
  ASSERT_TRUE(r.app().dialog);
  EXPECT_FALSE(r.app().dialog->fields.contains("formatEdit"));
  EXPECT_EQ(r.app().dialog->fields["changeFormat"], (Json{{"charStyle", "Em"}, {"chars", {{"size", 9}}}}));
  EXPECT_EQ(stack(), std::vector<std::string>{window_name("findChange")});
  r.app().dialog->fields["formatEdit"] = Json::object();
  r.frame();
  // Without a document the nested dialog goes away and the parent stays.
  r.app().session.close_document(0);
  r.frame();
  r.frame();
  ASSERT_TRUE(r.app().dialog);
  EXPECT_FALSE(r.app().dialog->fields.contains("formatEdit"));
  EXPECT_EQ(stack(), std::vector<std::string>{window_name("findChange")});
}

TEST(DialogFrame, WindowWidthIsItsKindsLimitAndTheBodyGetsTheRest) {
  struct Case {
    std::string_view id;
    float width;
  };
  for (const Case& c : {Case{"goToPage", 640}, Case{"closeDocument", 380}, Case{"alert", 440},
                        Case{"hyphenation", 560}, Case{"effects", 720}}) {
    SCOPED_TRACE(c.id);
    FrameRun r;
    r.open(std::string(c.id));
    r.frame();
    const ImGuiWindow* w = r.window(c.id);
    ASSERT_NE(w, nullptr);
    // The harness window is 800 wide: every limit up to 720 fits beside the margins.
    EXPECT_EQ(w->Size.x, c.width);
    EXPECT_EQ(r.body_area.width, c.width - ImGui::GetStyle().WindowPadding.x * 2);
    // Centred until dragged.
    EXPECT_NEAR(w->Pos.x + w->Size.x / 2, 400.0f, 1.0f);
  }
  // Wider than the main window allows: the main window's width less the margins and 16 points.
  FrameRun r;
  r.open("newDocument");
  r.frame();
  EXPECT_EQ(r.window("newDocument")->Size.x, 800 - ImGui::GetStyle().WindowPadding.x * 2 - 16);
}

TEST(DialogFrame, DraggingTheTitleRowMovesTheWindow) {
  FrameRun r;
  r.open("goToPage");
  const ImGuiWindow* w = r.window("goToPage");
  ASSERT_NE(w, nullptr);
  const ImVec2 before = w->Pos;
  const ui::Vec2 grab{before.x + 30, before.y + 12};
  r.frame({move_to(grab)});
  r.frame({press(grab)});
  r.frame({move_to({grab.x + 40, grab.y + 25})});
  r.frame({release({grab.x + 40, grab.y + 25})});
  r.frame();
  w = r.window("goToPage");
  EXPECT_NEAR(w->Pos.x - before.x, 40.0f, 1.0f);
  EXPECT_NEAR(w->Pos.y - before.y, 25.0f, 1.0f);
  EXPECT_TRUE(r.app().dialog) << "a drag of the title closed the dialog";
}

TEST(DialogFrame, ADialogClosedElsewhereLeavesTheToolkitsStack) {
  FrameRun r;
  r.open("goToPage");
  r.app().dialog.reset();
  r.frame();
  EXPECT_EQ(r.popups(), std::vector<std::string>{});
  // And one replaced elsewhere is drawn as the new kind.
  r.open("goToPage");
  r.app().dialog = Dialog::make("alert", Json{{"title", "T"}}, defaults);
  r.frame();
  r.frame();
  EXPECT_NE(r.window("alert"), nullptr);
  r.key_press("Escape");
  EXPECT_FALSE(r.app().dialog);
}

TEST(DialogFrame, OneShotsRunAfterTheBodyAndKeepTheirErrorInStatus) {
  FrameRun r;
  r.open("preferences");
  r.body = [](Dialog& d, Action&) {
    if (!d.fields.contains("status")) d.fields["applyLanguage"] = "xx";
  };
  r.frame();
  ASSERT_TRUE(r.app().dialog);
  EXPECT_FALSE(r.app().dialog->fields.contains("applyLanguage"));
  EXPECT_EQ(r.app().dialog->s("status"), "unknown language `xx`");
  r.body = [](Dialog& d, Action&) { d.fields["applyLanguage"] = "fr"; };
  r.frame();
  EXPECT_EQ(r.app().state.language, "fr");
}

TEST(DialogTitles, TitlesByKindAndFields) {
  FrameRun r;
  struct Case {
    std::string_view id;
    Json fields;
    std::string_view title;
  };
  const Case cases[] = {
      {"goToPage", Json::object(), "Go to Page"},
      {"somethingElse", Json::object(), "Dialog"},
      {"cmd:no.such.command", Json::object(), "Dialog"},
      {"cmd:t.retitle", Json::object(), "Retitle"},
      {"numberingSection", Json{{"newSection", true}}, "New Section"},
      {"numberingSection", Json::object(), "Numbering & Section Options"},
      {"paragraphLocal", Json{{"section", "keep"}}, "Keep Options"},
      {"paragraphLocal", Json{{"section", "other"}}, "Paragraph Borders and Shading"},
      {"characterStyleOptions", Json{{"new", true}}, "New Character Style"},
      {"alert", Json{{"title", "Import Warnings"}}, "Import Warnings"},
  };
  r.app().state.language = "en";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(title(r.app(), Dialog{.id = std::string(c.id), .fields = c.fields}), c.title);
  }
  EXPECT_EQ(buttons(r.app(), "closeDocument"), (Buttons{"  Save  ", "Cancel", "Don't Save"}));
  EXPECT_EQ(buttons(r.app(), "goToPage"), (Buttons{"  OK  ", "Cancel", std::nullopt}));
}

// [SECTION] The one entry

TEST(OpenDialog, ReplacingADialogCancelsItsPreviewAndLeavesTheDocumentAsBefore) {
  FrameRun r(engine::command_registry());
  VellumtroveApp& app = r.app();
  ASSERT_TRUE(app.run("file.new", Json::object()));
  // The document's items and its revision: what a preview changes and a cancel gives back.
  const auto serialized = [&] {
    const engine::DocState* d = app.session.active();
    return std::pair(d->doc->all_items().size(), d->revision);
  };
  const auto before = serialized();
  for (const bool through_entry : {true, false}) {
    SCOPED_TRACE(through_entry ? "open_dialog" : "assigned");
    open_dialog(app, "marginsAndColumns", Json::object());
    ASSERT_TRUE(app.session.begin_interaction("Margins and Columns"));
    ASSERT_TRUE(app.session.preview("frame.create", Json{{"rect", {10, 10, 60, 60}}}));
    app.dialog->fields["_previewed"] = Json{{"rect", {10, 10, 60, 60}}};
    ASSERT_NE(serialized(), before) << "the preview changed nothing";
    if (through_entry) {
      open_dialog(app, "goToPage", Json::object());
      EXPECT_EQ(serialized(), before);
    } else {
      // What the openers did before: the preview stays on the document.
      app.dialog = Dialog::make("goToPage", Json::object(), defaults);
      EXPECT_NE(serialized(), before);
      app.session.cancel_interaction();
    }
    app.dialog.reset();
  }
}

TEST(OpenDialog, ReplacingPreferencesSwitchesItsLiveLanguageBack) {
  FrameRun r;
  VellumtroveApp& app = r.app();
  app.state.language = "de";
  open_dialog(app, "preferences", Json{{"openedLanguage", "de"}});
  ASSERT_TRUE(app.run("app.language", Json{{"lang", "fr"}}));
  ASSERT_EQ(app.state.language, "fr");
  open_dialog(app, "goToPage", Json::object());
  EXPECT_EQ(app.state.language, "de");
  EXPECT_EQ(app.dialog->id, "goToPage");
}

}  // namespace
}  // namespace vt::app_ui::dialogs
