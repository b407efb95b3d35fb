// The clipboard on the program's families: cutting text through "text.delete", plain pastes through
// "text.insert", the new text frame fitted by the composer, and a pasted swatch the target lacks
// drawn and exported.

#include "base/json.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compose/cache.h"
#include "compose/entry.h"
#include "doc/item.h"
#include "doc/story.h"
#include "doc/tests/page_kit.h"
#include "engine/cmd/edit/edit.h"
#include "engine/families.h"
#include "engine/session.h"
#include "engine/tests/board_kit.h"
#include "engine/tests/board_session.h"
#include "engine/tests/engine_kit.h"
#include "render/renderer.h"

namespace vt::engine {
namespace {

using base::json::Value;
using board_kit::Beside;

/// The text board on the program's families.
struct TextBoard : board_kit::TextBoard {
  TextBoard() : board_kit::TextBoard(command_registry(), program_seams()) {}
};

TEST(EditClipboardText, CutDeletesThroughTheTextFamilyAsOneStep) {
  TextBoard t;
  board_kit::cut_hello_as_one_step(t);
  if (::testing::Test::HasFatalFailure()) return;
  EXPECT_EQ(t.session.active()->selection.text->focus, 0u);
}

TEST(EditClear, SelectedTextGoesInOneClearStep) {
  TextBoard t;
  t.open({"a"});
  // Selected backwards, with an item selected too: the text is what goes.
  t.session.active()->selection.items = {t.b.id("a")};
  t.session.active()->selection.text = doc::TextSel{t.t_story, 6, 0, std::nullopt, {}};
  ASSERT_TRUE(t(R"(edit.clear {"$expect": {"result": null}}
document.history {"$expect": {"result": {"undo": ["Clear"], "redo": []}}})"));
  EXPECT_EQ(t.text(t.t_story), "world");
  EXPECT_NE(t.doc().item(t.b.id("a")), nullptr);
  const doc::TextSel& caret = *t.session.active()->selection.text;
  EXPECT_EQ(caret.anchor, 0u);
  EXPECT_EQ(caret.focus, 0u);
  ASSERT_TRUE(t("edit.undo"));
  EXPECT_EQ(t.text(t.t_story), "hello world");
  EXPECT_EQ(t.session.active()->selection.text->range(), (std::pair<std::size_t, std::size_t>{0, 6}));
  // A caret clears nothing, where the text family's Backspace would take a character.
  t.select_text(t.t_story, 5, 5);
  ASSERT_TRUE(t(R"(edit.clear {"$expect": {"result": null}}
document.history {"$expect": {"result": {"undo": [], "redo": ["Clear"]}}})"));
  EXPECT_EQ(t.text(t.t_story), "hello world");
}

TEST(EditClipboardText, WithoutFormattingTypesTheCopiedTextAtTheCaret) {
  TextBoard t;
  t.open();
  t.select_text(t.t_story, 0, 6);
  ASSERT_TRUE(t("edit.copy"));
  t.select_text(t.t_story, 11, 11);
  ASSERT_TRUE(t(R"(edit.pasteWithoutFormatting {"$expect": {"result": {"pos": 17}}}
edit.pasteWithoutFormatting {"text": "a\r\nb", "$expect": {"result": {"pos": 20}}}
document.history {"$expect": {"at": {"/undo/1": "Paste without Formatting"}}})"));
  EXPECT_EQ(t.text(t.t_story), "hello worldhello a\nb");
}

/// Opens one page of 400 × 600 with 10 pt margins (a 580 pt tall margin area) on the board.
void open_tall_page(Beside& b) {
  b.b.d = doc::page_kit::pages(1, doc::PageRules{.facing_pages = false, .page_width = 400.0, .page_height = 600.0});
  b.b.ids["L1"] = b.b.d.default_layer().value;
  b.open();
}

TEST(EditPasteComposed, ShortTextTakesTheHeightItNeedsCentred) {
  Beside b{command_registry(), program_seams()};
  open_tall_page(b);
  ASSERT_TRUE(b(R"(edit.paste {"text": "Short"})"));
  const doc::Item& frame = *b.doc().item(b.session.active()->selection.items.front());
  const geom::Rect r = frame.bounds();
  EXPECT_NEAR(r.center().y, 300, 1e-9);
  EXPECT_EQ(r.width(), 380);
  // The height is the composed text's, found again from the frame as it is now.
  const std::optional<FrameFit> fit = b.session.seams().frame_fit(*b.session.cache, b.doc(), frame.id);
  ASSERT_TRUE(fit && fit->lines && !fit->overset);
  const doc::Sides& inset = frame.text_frame()->options.inset;
  EXPECT_NEAR(r.height(), inset[0] + inset[2] + (fit->lowest_bottom - r.y0 - inset[0]) + 0.5, 1e-9);
  EXPECT_LT(r.height(), 100);
  EXPECT_GE(r.height(), 12);
}

TEST(EditPasteComposed, TextTallerThanTheMarginsKeepsTheFullHeight) {
  Beside b{command_registry(), program_seams()};
  open_tall_page(b);
  std::string text;
  for (int i = 0; i < 200; ++i) text += "line\\n";
  ASSERT_TRUE(b(R"(edit.paste {"text": ")" + text + R"("})"));
  const doc::Item& frame = *b.doc().item(b.session.active()->selection.items.front());
  EXPECT_EQ(frame.bounds(), (geom::Rect{10, 10, 390, 590}));
}

TEST(EditPasteComposed, ASwatchTheTargetLacksIsDrawnAndExported) {
  Beside b{command_registry(), program_seams()};
  doc::Item a = b.b.make("a", {10, 10, 60, 60});
  a.fill = doc::Fill::of_swatch("Only Here");
  b.b.put(std::move(a));
  b.open({"a"});
  ASSERT_TRUE(b("edit.copy"));
  b.session.add_document(DocState(kit::document("Target")));
  ASSERT_TRUE(b("edit.paste"));
  const doc::Document& d = b.doc();
  ASSERT_EQ(d.spreads->front()->items.size(), 1u);
  EXPECT_EQ(d.spreads->front()->items.front()->fill->swatch, "Only Here");
  EXPECT_TRUE(d.check()) << d.check().error().message();
  render::Renderer renderer;
  compose::cache::Cache cache{compose::cache_seams()};
  EXPECT_TRUE(renderer.render_page(d, cache, 0, false, render::RenderOptions{}, 1.0));
  const auto exported = b.session.execute("file.exportPdf", Value{{"created", 0}});
  ASSERT_TRUE(exported) << exported.error().text();
  EXPECT_EQ((*exported)["pages"], Value(1));
}

}  // namespace
}  // namespace vt::engine
