// A feature ticked in the OpenType section reaches the composed text: after OK, a word in the
// character style composes to the glyphs hb-shape gives the same font file with that feature, and
// not to those it gives without it.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <span>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/dialogs/confirm.h"
#include "app-ui/dialogs/style/char_sections.h"
#include "app-ui/dialogs/style/open.h"
#include "app-ui/dialogs/style/options.h"
#include "app-ui/tests/panel_kit.h"
#include "base/json.h"
#include "compose/composed.h"
#include "compose/entry.h"
#include "doc/document.h"
#include "engine/session.h"
#include "fonts/face.h"

namespace vt::app_ui::dialogs::style {
namespace {

using Json = base::json::Value;

/// The glyph ids hb-shape gives `text` in the font file with `features` (empty for none).
std::vector<std::uint32_t> hb_glyphs(const std::string& file, std::uint32_t index, std::string_view features,
                                     std::string_view text) {
  // The three --no flags leave only glyph ids between brackets and bars, which the digit scan
  // below depends on. With `features` "zero" the command gets --features=zero; with an empty
  // string it gets no feature option, so the font's default shaping is what comes back.
  const std::string command =
      fmt::format("hb-shape --no-glyph-names --no-positions --no-clusters --face-index={} {} '{}' '{}'", index,
                  features.empty() ? std::string() : fmt::format("--features={}", features), file, text);
  // pclose as the deleter ends the process on return. If the pipe cannot be opened, `out` stays
  // empty and the result is an empty list.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  if (pipe)
    for (char buffer[256]; fgets(buffer, sizeof buffer, pipe.get());) out += buffer;
  // "[12|34|56]"
  std::vector<std::uint32_t> ids;
  std::uint32_t n = 0;
  bool in = false;
  // An id is stored when the first non-digit after it arrives, so "[12|34]" stores 12 at the bar
  // and 34 at the closing bracket. `in` tells a glyph id of 0 from no digits at all: "[" alone
  // stores nothing, "[0|" stores 0.
  for (const char c : out) {
    if (c >= '0' && c <= '9') {
      n = n * 10 + std::uint32_t(c - '0');
      in = true;
    } else if (in) {
      ids.push_back(n);
      n = 0;
      in = false;
    }
  }
  return ids;
}

TEST(CharShaping, ATickedFeatureReachesTheComposedGlyphsAsHbShapeGivesThem) {
  connect_char_sections();
  kit::PanelKit k;
  k.open_swatch_document();
  k.body([&](ui::Area& a) {
    if (k.app.dialog) character_style_options(k.app, a.context, *k.app.dialog);
  });
  const doc::ItemId frame = k.text_frame({72, 72, 400, 200}, "2020");
  ASSERT_TRUE(k.app.run("edit.selectAll", Json::object()));
  ASSERT_TRUE(k.app.run("style.character.create",
                        Json{{"name", "Slashed"}, {"chars", {{"fontFamily", "Inter"}, {"fontStyle", "Regular"}}}}));
  ASSERT_TRUE(k.app.run("style.character.apply", Json{{"name", "Slashed"}}));

  open_style_options(k.app, false, "Slashed");
  ASSERT_TRUE(k.app.dialog);
  k.app.dialog->fields["section"] = "openType";
  k.step(3);
  const auto* shown = k.harness.tk.memory().temporary<control::ShownFields>(control::shown_fields_key());
  ASSERT_NE(shown, nullptr);
  std::optional<ui::Rect> zero;
  for (const control::ShownField& f : *shown)
    if (f.id == "cszero") zero = f.rect;
  // The click needs a rectangle from a drawn frame, so the section is chosen and stepped first.
  ASSERT_TRUE(zero) << "no Slashed Zero box";
  k.click(kit::centre(*zero));
  k.step(2);
  ASSERT_TRUE(confirm(k.app));

  // Composing from the document after OK shows that the feature was stored in the style, not
  // merely held in the dialog's fields.
  const doc::Document& d = *k.app.session.active()->doc;
  const doc::StoryId story = d.item(frame)->text_frame()->story;
  const compose::ComposedStory composed = compose::compose_story(d, story, {});
  const compose::FrameText* text = composed.frame(frame);
  ASSERT_NE(text, nullptr);
  ASSERT_FALSE(text->lines.empty());
  std::vector<std::uint32_t> ours;
  const fonts::FontFace* face = nullptr;
  for (const compose::PlacedGlyph& g : text->lines[0].glyphs) {
    if (!g.inked) continue;
    ours.push_back(g.glyph);
    face = &*g.face;
  }
  ASSERT_NE(face, nullptr);
  // Had another font been used, the glyph ids would belong to a different font and the comparison
  // would mean nothing.
  ASSERT_EQ(face->family(), "Inter");
  // The face's own bytes, wherever they came from (the built-in fonts have no file).
  const std::string file = ::testing::TempDir() + "char_shaping_face.ttf";
  {
    // The inner block closes the stream, so the bytes are flushed before hb-shape opens the file.
    std::ofstream out(file, std::ios::binary);
    const std::span<const std::byte> bytes = face->data();
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  const std::vector<std::uint32_t> slashed = hb_glyphs(file, face->index(), "zero", "2020");
  // Four digits must give four glyphs; an empty answer from the tool stops the test here instead
  // of looking like a shaping difference.
  ASSERT_EQ(slashed.size(), 4u) << "hb-shape (libharfbuzz-bin) answered nothing";
  EXPECT_EQ(ours, slashed);
  // Without this check a font whose zero ignores the feature would pass the comparison above even
  // if the tick were lost.
  EXPECT_NE(ours, hb_glyphs(file, face->index(), "", "2020")) << "the font's zero must differ with the feature";
}

}  // namespace
}  // namespace vt::app_ui::dialogs::style
