#pragma once
// A text frame's story with a few paragraph and character styles, for the style family's tests.

#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "doc/document.h"
#include "doc/styles.h"
#include "engine/tests/families/text_kit.h"

namespace vt::engine::cmd::style {

/// The paragraph styles "Body" (size 10), "Head" (size 14) and "Indented" (left indent 5, space
/// before 3, size 10), and the character style "Em" (italic), after those already there.
inline void add_test_styles(doc::Styles& styles) {
  doc::ParagraphStyle body;
  body.name = "Body";
  body.chars.set_size(10.0);
  doc::ParagraphStyle head;
  head.name = "Head";
  head.chars.set_size(14.0);
  doc::ParagraphStyle indented;
  indented.name = "Indented";
  indented.para.set_left_indent(5.0);
  indented.para.set_space_before(3.0);
  indented.chars.set_size(10.0);
  for (doc::ParagraphStyle* s : {&body, &head, &indented}) styles.paragraph.push_back(std::move(*s));
  doc::CharacterStyle em;
  em.name = "Em";
  em.chars.set_font_style("Italic");
  styles.character.push_back(std::move(em));
}

/// A story in a document with the built-in styles and the test styles.
struct StyledStage : text::StoryStage {
  explicit StyledStage(std::string_view text) : StoryStage(text) {
    change([](doc::Document& d) {
      d.styles_mut() = doc::Styles::builtin();
      add_test_styles(d.styles_mut());
    });
  }
  [[nodiscard]] std::vector<std::string> para_styles() const {
    std::vector<std::string> out;
    for (const doc::ParaFormat& f : text().para_formats()) out.push_back(f.style);
    return out;
  }
  /// The runs as "text/style=overrides" joined by "|": line feeds shown as "¶", the style only
  /// when there is one, a size override as its number, an italic one as "f", others by key.
  [[nodiscard]] std::string runs() const {
    std::string out;
    std::size_t at = 0;
    for (const doc::CharRun& run : text().runs()) {
      if (!out.empty()) out += '|';
      for (char c : text().slice(at, at + run.len)) out += c == '\n' ? std::string("¶") : std::string(1, c);
      at += run.len;
      if (run.format.style != "[None]") out += "/" + run.format.style;
      std::vector<std::string> over;
      for (std::string_view key : run.format.over.keys()) {
        if (key == "size")
          over.push_back(fmt::format("{}", *run.format.over.size()));
        else if (key == "font_style" && *run.format.over.font_style() == "Italic")
          over.emplace_back("f");
        else
          over.emplace_back(key);
      }
      if (!over.empty()) out += "=" + fmt::format("{}", fmt::join(over, ","));
    }
    return out;
  }
};

}  // namespace vt::engine::cmd::style
