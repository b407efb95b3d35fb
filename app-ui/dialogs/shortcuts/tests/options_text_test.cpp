/*
 * Checks the small parts the shortcuts dialog is drawn from: option defaults, colours derived from
 * the host's visuals, and the text shown for a trigger. Each test builds its own values and shares
 * no state with the others. The text tests pass a fake host text to trigger_text and visual_around
 * and compare whole strings, so modifier order and reading direction count. The last test checks
 * the fake itself, since the text tests lean on its answers.
 */
#include <gtest/gtest.h>

#include "keymap/tests/fixture.h"
#include "app-ui/dialogs/shortcuts/options.h"
#include "app-ui/dialogs/shortcuts/tests/fake_text.h"
#include "app-ui/dialogs/shortcuts/text.h"

namespace vt::keymap::ui {
namespace {

using testing::FakeText;
using testing::KeyNamingText;

TEST(DialogOptions, DefaultsAndTheBuilder) {
  const Options d;
  EXPECT_EQ(d.title, "Keyboard Shortcuts");
  EXPECT_EQ(d.new_set_name, "Custom");
  EXPECT_TRUE(d.editable);
  EXPECT_TRUE(d.keep_both);
  EXPECT_FALSE(d.double_press);
  EXPECT_FALSE(d.delete_clears);
  EXPECT_FALSE(d.enter_confirms);
  EXPECT_FALSE(d.sort_rows);
  EXPECT_FALSE(d.area_tabs);
  EXPECT_FALSE(d.keyboard_map);
  EXPECT_TRUE(d.summarize);
  EXPECT_EQ(d.on_conflict, ConflictPolicy::Ask);
  EXPECT_FALSE(d.style);
  EXPECT_FALSE(d.listed);
  EXPECT_FALSE(d.validate);
  EXPECT_FALSE(d.tag_hook);
  EXPECT_TRUE(d.extra_areas.empty() && d.fixed_rows.empty() && d.import_formats.empty() && d.export_formats.empty());
  // The callback edits an Options that already holds the defaults, so fields it leaves alone keep
  // them; editable and title are checked again below for that reason.
  const Options o = Options::with([](Options& x) {
    x.keyboard_map = true;
    x.import_formats.push_back({"other", "Other Set", {"txt"}});
  });
  EXPECT_TRUE(o.keyboard_map);
  ASSERT_EQ(o.import_formats.size(), 1u);
  EXPECT_EQ(o.import_formats[0].extensions, std::vector<std::string>{"txt"});
  EXPECT_TRUE(o.editable);
  EXPECT_EQ(o.title, "Keyboard Shortcuts");
}

TEST(DialogStyle, FromVisualsCopiesEachSlotsSource) {
  vt::ui::Visuals v;
  v.selection_bg = {10, 20, 30, 255};
  v.warn_fg = {200, 120, 0, 255};
  v.error_fg = {220, 0, 0, 255};
  v.widgets.active.bg_fill = {1, 2, 3, 255};
  v.widgets.inactive.bg_fill = {4, 5, 6, 255};
  v.widgets.noninteractive.fg_stroke.color = {200, 100, 50, 255};
  // The slots above all hold different colours, so a field copied from the wrong slot shows up as
  // a mismatch.
  const DialogStyle s = DialogStyle::from_visuals(v);
  EXPECT_EQ(s.selection_a, v.selection_bg);
  EXPECT_EQ(s.selection_b, v.selection_bg);
  EXPECT_EQ(s.selection_c, v.selection_bg);
  EXPECT_EQ(s.warning_a, v.warn_fg);
  EXPECT_EQ(s.warning_b, v.warn_fg);
  EXPECT_EQ(s.error, v.error_fg);
  EXPECT_EQ(s.active_fill, v.widgets.active.bg_fill);
  EXPECT_EQ(s.inactive_fill, v.widgets.inactive.bg_fill);
  // No weak colour of its own: the normal text at the weak alpha, premultiplied.
  v.weak_text_alpha = 0.5f;
  // Half of 200, 100, 50 gives 100, 50, 25, and half of alpha 255 is 127.5, rounded up to 128.
  EXPECT_EQ(DialogStyle::from_visuals(v).weak_text, (vt::ui::Premul{100, 50, 25, 128}));
  // The override replaces the normal text colour as the base and is still dimmed: 100 becomes 50,
  // with alpha 128 again.
  v.override_text_color = vt::ui::Premul{100, 100, 100, 255};
  EXPECT_EQ(DialogStyle::from_visuals(v).weak_text, (vt::ui::Premul{50, 50, 50, 128}));
  // An explicit weak colour wins over both and is taken as it is, although weak_text_alpha is
  // still 0.5.
  v.weak_text_color = vt::ui::Premul{7, 7, 7, 255};
  EXPECT_EQ(DialogStyle::from_visuals(v).weak_text, (vt::ui::Premul{7, 7, 7, 255}));
}

Trigger trigger(std::string_view text) { return keymap::testing::trigger(text); }

TEST(TriggerText, KeymapDisplayWithoutHostNames) {
  const FakeText english;
  struct Case {
    const char* trigger;
    Platform platform;
    const char* shown;
  };
  // Cmd is the primary modifier, written Ctrl on Linux and Windows and ⌘ on the Mac. The Mac signs
  // come as ⌃⌥⇧⌘, not in the order the trigger names them.
  const Case cases[] = {
      {"Cmd+Shift+K", Platform::Linux, "Ctrl+Shift+K"},
      // Control folds into the one primary modifier off the Mac; the Mac keeps both.
      {"Ctrl+Alt+K", Platform::Linux, "Ctrl+Alt+K"},
      {"Cmd+Ctrl+K", Platform::Windows, "Ctrl+K"},
      {"Cmd+Ctrl+Alt+Shift+K", Platform::Mac, "⌃⌥⇧⌘K"},
      {"PageDown", Platform::Linux, "Page Down"},
      {"Shift+Enter", Platform::Mac, "⇧⏎"},
      {"F12", Platform::Linux, "F12"},
      {"Cmd+K Cmd+K", Platform::Linux, "Ctrl+K Ctrl+K"},
      {"Cmd+K Cmd+K", Platform::Mac, "⌘K ⌘K"},
      {"Cmd++", Platform::Linux, "Ctrl++"},
      {"Alt+/", Platform::Mac, "⌥/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trigger_text(english, trigger(c.trigger), c.platform), c.shown) << c.trigger;
    // This fake names no keys, so the result must also equal the keymap's own display; the
    // literals keep the two from drifting together.
    EXPECT_EQ(trigger_text(english, trigger(c.trigger), c.platform), trigger(c.trigger).display(c.platform));
  }
}

TEST(TriggerText, HostKeyNamesReplaceOnlyTheKeysOwnEnding) {
  const KeyNamingText host;
  // Only the ending that names the key is swapped: the Ctrl+ or ⌘ in front stays as the platform
  // writes it.
  EXPECT_EQ(trigger_text(host, trigger("Cmd+Enter"), Platform::Linux), "Ctrl+Return");
  EXPECT_EQ(trigger_text(host, trigger("Cmd+Enter"), Platform::Mac), "⌘Return");
  EXPECT_EQ(trigger_text(host, trigger("Shift+Escape"), Platform::Mac), "⇧\u238B");
  EXPECT_EQ(trigger_text(host, trigger("Enter Enter"), Platform::Linux), "Return Return");
  // A key the host does not name keeps the keymap's display.
  EXPECT_EQ(trigger_text(host, trigger("Shift+Escape"), Platform::Linux), "Shift+Escape");
}

TEST(VisualAround, KeepsThePieceAndConvertsEitherSide) {
  const FakeText english;
  EXPECT_EQ(visual_around(english, "Ctrl+K is used by Copy", "Ctrl+K"), "Ctrl+K is used by Copy");
  const FakeText arabic = FakeText::arabic();
  const std::string before = "\u0627\u0644\u0627\u062E\u062A\u0635\u0627\u0631 ";  // "the shortcut "
  const std::string after = " \u0645\u062D\u062C\u0648\u0632";                         // " reserved"
  const std::string piece = "⌘⇧K";
  const std::string shown = visual_around(arabic, before + piece + after, piece);
  // Right to left: the converted after-part first, the piece as it was, then the before-part.
  EXPECT_EQ(shown, FakeText::reordered(after) + piece + FakeText::reordered(before));
  // Guards the comparisons here: if reordered gave back its input, they could not tell converted
  // text from text left alone.
  EXPECT_NE(FakeText::reordered(before), before);
  // A piece that does not occur, or an empty one: the whole text converted.
  EXPECT_EQ(visual_around(arabic, before + after, piece), FakeText::reordered(before + after));
  EXPECT_EQ(visual_around(arabic, before, ""), FakeText::reordered(before));
}

TEST(FakeText, PluralsAndTranslations) {
  const FakeText english;
  EXPECT_EQ(english.plural(1, "{n} shortcut", "{n} shortcuts"), "1 shortcut");
  EXPECT_EQ(english.plural(0, "{n} shortcut", "{n} shortcuts"), "0 shortcuts");
  EXPECT_FALSE(english.rtl());
  const FakeText arabic = FakeText::arabic();
  EXPECT_TRUE(arabic.rtl());
  EXPECT_EQ(arabic.plural(3, "{n} shortcut", "{n} shortcuts"), "3 \u0627\u062E\u062A\u0635\u0627\u0631\u0627\u062A");
  EXPECT_EQ(arabic.ui("Untranslated"), "Untranslated");
  // The sentence the dialog builds: a translated template filled by the library isolates the chord.
  const std::string filled = plait_i18n::fmt(arabic.ui("{chord} is reserved by the system"), {{"chord", "⌘Q"}});
  // U+2068, the first strong isolate, takes three bytes in UTF-8, hence the length 3. It keeps the
  // chord from being reordered with the right-to-left sentence around it.
  EXPECT_EQ(filled.substr(0, 3), "\u2068");
}

}  // namespace
}  // namespace vt::keymap::ui
