#pragma once
// Packages for the IDML tests and fuzz seeds, made in memory: element trees written as parts and
// packed into a ZIP (stored or DEFLATE entries, "mimetype" first and stored unless asked
// otherwise). No package file lives in the tree.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "idml/xml/tree.h"

namespace vt::idml::kit {

using Bytes = std::vector<std::uint8_t>;

struct Entry {
  enum class Method : std::uint8_t { stored, deflate, bzip2 };
  std::string name;
  std::string data;
  Method method = Method::deflate;
  /// AES-256 with a fixed password.
  bool encrypted = false;
};

/// The entries in order, as a ZIP archive; empty when the ZIP library refuses one.
[[nodiscard]] Bytes zip(const std::vector<Entry>& entries);

struct Part {
  std::string name;
  xml::El root;
};

/// A designmap `Document` whose `idPkg:` children name the parts: `idPkg:Spread` for a name in
/// "Spreads/", `idPkg:Story` in "Stories/", `idPkg:MasterSpread` in "MasterSpreads/", otherwise
/// `idPkg:` and the name's stem ("Resources/Styles.xml" → `idPkg:Styles`).
[[nodiscard]] xml::El designmap(const std::vector<std::string>& part_names);

/// "mimetype" (stored, the media type), "designmap.xml" listing the parts, then the parts.
[[nodiscard]] Bytes package(const std::vector<Part>& parts);
/// The same with the designmap given.
[[nodiscard]] Bytes package(const xml::El& designmap_root, const std::vector<Part>& parts);

/// A part whose root is `idPkg:{kind}` holding the elements.
[[nodiscard]] xml::El part_root(std::string_view kind, std::vector<xml::El> elements);

/// One spread with one page and one story, each in its own part.
[[nodiscard]] Bytes small_package();
/// `small_package` with a timing setting on the spread, a child the import makes no item of: it
/// opens with its story and the report entry "1 TimingSetting element(s) on the spreads were left
/// out: the import makes no page item of them".
[[nodiscard]] Bytes left_out_package();

/// Two pages of 300 × 400 pt, each its own spread, with a frame from (36, 36) to (264, 364) on
/// each, threaded from the first page's to the second's, and one story of `paragraphs` paragraphs
/// in them ("Paragraph {n} flows from the first page onto the second.").
[[nodiscard]] Bytes threaded_package(std::size_t paragraphs);

/// The paragraphs of `formatted_package`: an indented and spaced one, a drop cap, a nested style of
/// character style "Lead" through the first word, two tab stops, two numbered paragraphs of list
/// "Steps" starting at 3 and a bulleted one; with `formatted` false the same text and nothing else.
[[nodiscard]] std::vector<xml::El> formatted_paragraphs(bool formatted);
/// A paragraph "Above" and then a table of two rows at least 30 pt high and three columns 72 pt wide,
/// one header row: each cell named "r{row}c{column}" in its text, the header's cells filled black at
/// 30 %, the second row's first cell spanning two columns; an empty paragraph after it.
[[nodiscard]] std::vector<xml::El> table_paragraphs();
/// One page of 300 × 400 pt whose frame from (36, 36) to (264, 364) shows one story "st" of the
/// paragraph ranges.
[[nodiscard]] Bytes formatted_package(std::vector<xml::El> paragraphs);

/// `formatted_package`'s page showing two paragraphs, "Title" and "Body", with a styles part: the
/// paragraph styles "[No Paragraph Style]", "[Basic Paragraph]" (11 pt), "Body" (12 pt on 16 pt,
/// 10 pt left indent, 6 pt before, its own next style) and "Heads/Display/Big/Title" three groups
/// deep, based on "Body" (20 pt, centred, followed by "Body"), and the character style
/// "Marks/Em" (14 pt, tracked 50) in a group, which the title's second word takes. Without `styles`
/// the same page and text with no styles part, every paragraph in "[Basic Paragraph]".
[[nodiscard]] Bytes style_sheet_package(bool styles = true);

/// One page of 612 × 792 pt with the preferences, and a graphic part listing the three special
/// colours, process colours in CMYK ("Teal", "C=0 M=100 Y=0 K=0"), RGB ("Brick") and Lab ("Sky"),
/// the spot colour "Gold", a hidden colour, a tint of "Teal" at 40 % and the gradient "Sunset" from
/// "Brick" to "Gold", "Teal" and "Gold" in the colour group "Sea"; each colour's `Self` is
/// "Color/" and its escaped name.
[[nodiscard]] Bytes swatch_package();

/// A package the import opens (no stories or page items): preferences without facing pages and a
/// document bleed of `bleed`, one layer "Art", one spread part of one page per size (width, height)
/// and a section numbering from 5 on the first page.
[[nodiscard]] Bytes pages_package(const std::vector<std::array<double, 2>>& sizes, double bleed = 0.0);

/// A rectangle frame holding a placed picture scaled by `scale`, its top-left corner at the frame's.
struct PictureFrame {
  std::array<double, 4> box{};    ///< left, top, right, bottom on the page, in points
  std::array<double, 2> size{};   ///< the picture's own width and height in points
  std::string uri;                ///< the `LinkResourceURI`, or empty for none
  Bytes embedded;                 ///< the `Contents`, or empty for none
  double scale = 1.0;
};
/// One page of `page` points (width, height; layer "Art") holding the frames as `Rectangle`s with
/// an `Image`.
[[nodiscard]] Bytes picture_package(const std::vector<PictureFrame>& frames, std::array<double, 2> page = {612, 792});

/// A PDF of two pages, 40 × 30 and 200 × 100 points, the second with the trim box
/// [20 10 150 80].
[[nodiscard]] Bytes two_page_pdf();

/// The benchmark's package: `spreads` spreads of two pages with `frames_per_spread` text frames
/// (90 × 600 pt, 100 pt apart from the left page's edge), and one story per frame of
/// `paras_per_story` paragraphs. `small_package` is one such spread with one frame.
/// With `formatted`, every paragraph range carries indents, spacing, a drop cap, two nested styles,
/// a GREP style and three tab stops; with `attributes`, every character range ten character
/// attributes.
[[nodiscard]] Bytes large_package(std::size_t spreads, std::size_t frames_per_spread, std::size_t paras_per_story,
                                  bool formatted = false, bool attributes = false);
/// A `Table` element `tb{n}` of 50 × 10 cells, each holding a line of text, with a header row, under
/// the table style "Grid" of `grid_styles`.
[[nodiscard]] xml::El grid_table(std::size_t n);
/// The cell style "Body" (2 pt top inset, 40 % fill tint) and the table style "Grid" taking it for
/// its body, with row fills every 2 and 3 rows, in their root groups.
[[nodiscard]] std::vector<xml::El> grid_styles();

/// `large_package` with a `grid_table` at the end of every
/// `table_every`-th story (the first included), with `grid_styles` in a styles part.
[[nodiscard]] Bytes large_package_with_tables(std::size_t spreads, std::size_t frames_per_spread, std::size_t paras_per_story,
                                              std::size_t table_every);

/// One page of 300 × 400 pt with a frame from (36, 36) to (264, 364) showing a story of two
/// paragraphs: 18 pt on 22 pt leading with ranges tracked and widened, then shifted up and
/// narrowed, then plain; then "Grey" in DejaVu Serif Book, 36 pt, at a 50 % tint of black.
/// Without `attributes` the same text and frame, unformatted.
[[nodiscard]] Bytes styled_package(bool attributes = true);

}  // namespace vt::idml::kit
