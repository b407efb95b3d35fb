#include "compose/list_label.h"

#include <string>

#include "base/fault.h"
#include "compose/para_shape.h"
#include "doc/char_attrs.h"
#include "doc/story.h"
#include "doc/styles.h"

namespace vt::compose {

std::size_t prepend_label(std::vector<shape::Glyph>& glyphs, std::string_view label, const doc::CharProps& format,
                          std::size_t para_start, const fonts::ScopedFonts& fonts, StyleTable& table) {
  if (label.empty()) return 0;
  doc::CharRun run;
  run.len = label.size();
  auto story = doc::Story::from_parts(doc::StoryId{0}, std::string(label), {doc::ParaFormat{}}, {run});
  // A label is the paragraph's own list text; one that makes no story (a stray break character)
  // shows nothing rather than failing the paragraph.
  if (!story) return 0;
  static const doc::Styles builtin = doc::Styles::builtin();
  const shape::SubstCtx ctx;
  const shape::ParaInput in{.story = *story, .fonts = fonts, .styles = builtin, .base = format, .ctx = ctx};
  std::vector<shape::Glyph> shaped = shape::shape_para(in, table).glyphs;
  for (shape::Glyph& g : shaped) {
    g.text_start = para_start;
    g.text_len = 0;
    g.list_label = true;
    g.kind = shape::GlyphKind::generated;
  }
  glyphs.insert(glyphs.begin(), shaped.begin(), shaped.end());
  return shaped.size();
}

}  // namespace vt::compose
