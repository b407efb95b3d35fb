#pragma once
// The checks of a delivered PDF/X-1a file: what PDF/X-1a forbids (transparency, and colour that
// is neither CMYK, grey nor spot over an allowed alternate) is an error that fails the export;
// the file tests, the output intent and fonts that are not embedded are warnings.
//
// The page scan follows content into forms, patterns, Type 3 glyph procedures, images, shadings
// and soft masks, each stream once a page, content to limits::kContentDepth and colour spaces to
// kColorSpaceDepth.

#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "pdf/content_walk.h"

namespace vt::pdf::pdfx1a {

/// Colour spaces are followed through this many levels of names, bases and alternates.
inline constexpr int kColorSpaceDepth = 5;

struct Findings {
  std::vector<std::string> errors, warnings;
};

/// The header's version, then the file read back: the file tests, the output intent and every
/// page. A file that can't be read keeps the header's warning alone.
[[nodiscard]] Findings checks(std::span<const std::uint8_t> pdf);

/// None when the colour space is CMYK, grey or spot over an allowed alternate (or built on
/// those), else the text naming what is not. `depth` counts the levels followed so far. The
/// abbreviated names G, I, CMYK and RGB stand for device spaces only in an inline image
/// (`abbreviations`); elsewhere such a name is a resource like any other.
[[nodiscard]] std::optional<std::string> disallowed(QPDFObjectHandle space, const content::Resources& resources,
                                                    int depth, bool abbreviations = false);

/// The scan of one page: the shared walk's findings as errors, and the fonts it meets.
class Scan : public content::Visitor {
 public:
  void type3(QPDFObjectHandle font, const content::Resources& resources, int depth);
  /// Appends the text unless it is already there.
  void add(std::string text);

  std::vector<std::string> errors;
  /// "the font {} isn't embedded", once per font dictionary met.
  std::vector<std::string> fonts;
  std::set<QPDFObjGen> visited_fonts;

  void group(QPDFObjectHandle group, const content::Resources& resources) override;
  void image(QPDFObjectHandle image, const content::Resources& resources) override;
  void shading(QPDFObjectHandle shading, const content::Resources& resources) override;
  void graphics_state(QPDFObjectHandle state, const content::Resources& resources, int depth) override;
  void pattern_state(QPDFObjectHandle state, const content::Resources& resources, int depth) override {
    graphics_state(state, resources, depth);
  }

 private:
  void rgb_color(content::Place&) override;
  void color_space(const content::Operand& name, content::Place& place) override;
  void inline_image(const content::Operation& image, content::Place& place) override;
  void font(QPDFObjectHandle font, const content::Resources& resources, int depth) override;
};

/// Every page scanned: the errors and the font texts, each "{} on page{} {}" with its pages.
[[nodiscard]] Findings content(content::File& file);

/// The warnings of the file tests after the header's (output intent to trim boxes), in order,
/// from the parsed objects. qpdf's exceptions pass through.
[[nodiscard]] std::vector<std::string> file_warnings(content::File& file);

}  // namespace vt::pdf::pdfx1a
