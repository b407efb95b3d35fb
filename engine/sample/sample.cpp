/*
 * Builds the sample magazine entirely in code: `build_on` makes an empty document, adds swatches
 * and styles, then runs four steps that fill the parent spread, the cover, the feature spread and
 * the back page. The steps share nothing but the document, and refer to swatches and styles by
 * name, so a renamed one must be changed wherever it is used. A step that fails ends the build
 * with its error; `magazine_of` turns that into a log line and a plain document. Frames sit at
 * fixed spread coordinates that assume pages 612 wide and 792 high, with a facing right page
 * starting at x = 612.
 */
#include "engine/sample/sample.h"

#include <array>
#include <functional>
#include <string>

#include <fmt/format.h>

#include "base/log.h"
#include "color/swatch.h"
#include "doc/item.h"
#include "doc/new_document.h"
#include "doc/parents.h"
#include "doc/story.h"
#include "doc/table_grid.h"
#include "doc/threading.h"
#include "geom/shapes.h"

namespace vt::engine::sample {

namespace {

using doc::DocError;
using geom::Point;
using geom::Rect;

/// Ends the build with the error of a step that failed.
#define VT_SAMPLE_TRY(var, expr)          \
  auto var = (expr);                      \
  if (!var) return std::unexpected(std::move(var.error()))

// Six paragraphs split by "\n", with none at the end. Other code leans on this shape: `back_page`
// cuts at the first "\n", and `feature` accents the first 20 characters, exactly "Every page
// begins as". Editing the opening words means changing that count too.
constexpr std::string_view k_body_copy =
    "Every page begins as an empty field of possibility. The grid divides that field into columns and rows, margins "
    "and gutters, so that every frame has a place to belong. A strong grid is never a cage: it gives the eyes a steady "
    "rhythm to follow, and it lets the designer break that rhythm on purpose whenever the story calls for drama.\n"
    "Typography does the heavy lifting. A well chosen serif carries long reading without fatigue, while a clean sans "
    "gives headings and captions their crisp voice. Leading, tracking and hyphenation settle the texture of each "
    "column, and the composer weighs full paragraphs at once to keep it calm.\n"
    "Images give a spread its pulse. A full bleed picture pulls the reader in from across the room, and a smaller one "
    "set into the text slows the pace down. Frames crop and scale each image to fit, and a text wrap lets the copy "
    "flow around whatever shape the image takes.\n"
    "Color holds it all together. A small palette of named swatches keeps every heading, rule and panel in one "
    "family, and tints stretch that palette without adding inks. Gradients blend two swatches into one smooth band "
    "that prints just the same on press and on every screen.\n"
    "Behind the scenes, styles are the secret to working fast. Paragraph and character styles capture each "
    "typographic decision once, so changing one definition updates the whole issue. Based-on chains let a single "
    "body style spawn all its variations without repeating any setting.\n"
    "And when the layout is done, the document must travel: to the printer as a press file, to the web as an "
    "edition, and to a colleague as a package with every link and font. Good output settings keep the colors, type "
    "and images exactly as designed, so sharing is effortless.";

constexpr std::string_view k_page_marker = "\xEE\x80\x80";  // U+E000, the current page number

// Row 0 is the heading. The ink builds are typed by hand and must be kept in step with the values
// in `add_swatches`: "C62 M95 Y30 K25" there is 0.62, 0.95, 0.30, 0.25. The 5 by 3 size is
// repeated in the loops of `swatch_table`.
constexpr std::string_view k_table_cells[5][3] = {
    {"SWATCH", "BUILD", "USED FOR"},
    {"Ink Plum", "C62 M95 Y30 K25", "Backgrounds, heads"},
    {"Sunset", "M62 Y78", "Kickers, rules"},
    {"Cyan", "C100", "Charts, links"},
    {"Paper Warm", "M3 Y8", "Pull quotes"},
};

doc::ParaAttrs no_hyphenation() {
  doc::ParaAttrs p;
  p.set_hyphenate(false);
  return p;
}

// Takes the attributes by value and hands them back, so that calls can be nested around
// `serif_chars` or `sans_chars` without touching the caller's copy.
doc::CharAttrs with_leading(doc::CharAttrs chars, double leading) {
  chars.set_leading(doc::Leading::points(leading));
  return chars;
}

doc::CharAttrs with_fill(doc::CharAttrs chars, std::string fill) {
  chars.set_fill(std::move(fill));
  return chars;
}

// Styles inherit by name: "Body" and "Footnote" build on "[Basic Paragraph]", "Body First" builds
// on "Body", and the rest have no base. A style without a base has to spell out whatever it needs,
// which is why several start from `no_hyphenation`.
std::vector<doc::ParagraphStyle> paragraph_styles() {
  using doc::Align;
  std::vector<doc::ParagraphStyle> out;
  // 1.
  doc::ParaAttrs body;
  body.set_first_line_indent(12.0).set_hyph_min_word(6u).set_align(Align::left_justified);
  out.push_back(para_style("Body", "[Basic Paragraph]", body, with_leading(serif_chars("Regular", 9.75), 13.5)));
  // 2.
  doc::ParaAttrs footnote;
  // A hanging indent: the first line starts at 10 - 10 = 0, and the tab stop at 10 brings the text
  // after a tab level with the lines that follow.
  footnote.set_left_indent(10.0).set_first_line_indent(-10.0).set_tabs(doc::TabStops{doc::TabStop{10.0, doc::TabAlign::left, "", ""}});
  out.push_back(para_style("Footnote", "[Basic Paragraph]", footnote, with_leading(serif_chars("Regular", 7.0), 9.0)));
  // 3.
  doc::ParaAttrs body_first;
  // The zero has to be set explicitly, or the 12-point indent of "Body" would come through.
  // Justification, font and leading are left to the base.
  body_first.set_first_line_indent(0.0);
  out.push_back(para_style("Body First", "Body", body_first, {}));
  // 4.
  doc::ParaAttrs headline = no_hyphenation();
  headline.set_space_after(10.0).set_align(Align::left);
  doc::CharAttrs headline_chars = with_fill(with_leading(serif_chars("Bold", 46.0), 46.0), "Ink Plum");
  headline_chars.set_tracking(-20.0);
  out.push_back(para_style("Headline", std::nullopt, headline, headline_chars));
  // 5.
  doc::ParaAttrs deck = no_hyphenation();
  deck.set_space_after(14.0);
  doc::CharAttrs deck_chars = with_fill(with_leading(serif_chars("Italic", 14.0), 19.0), "[Black]");
  deck_chars.set_fill_tint(0.75f);
  out.push_back(para_style("Deck", std::nullopt, deck, deck_chars));
  // 6.
  doc::Rule rule;
  rule.on = true;
  rule.weight = 1.5;
  rule.color = "Sunset";
  rule.offset = 5.0;
  rule.column_width = false;
  doc::ParaAttrs kicker;
  kicker.set_space_after(6.0).set_rule_below(rule);
  doc::CharAttrs kicker_chars = with_fill(sans_chars("Semibold", 9.0), "Sunset");
  // Capitals come from the style and not from the text, so kickers such as "Coming next" stay in
  // mixed case in their stories.
  kicker_chars.set_tracking(160.0).set_capitalization(doc::Capitalization::all_caps);
  out.push_back(para_style("Kicker", std::nullopt, kicker, kicker_chars));
  // 7.
  doc::ParaAttrs pull = no_hyphenation();
  pull.set_align(Align::left);
  out.push_back(para_style("Pull Quote", std::nullopt, pull, with_fill(with_leading(serif_chars("Italic", 19.0), 24.0), "Ink Plum")));
  // 8.
  doc::CharAttrs caption = with_leading(sans_chars("Regular", 7.5), 10.5);
  caption.set_fill_tint(0.7f);
  out.push_back(para_style("Caption", std::nullopt, {}, caption));
  // 9.
  doc::CharAttrs head = with_fill(with_leading(sans_chars("Semibold", 7.5), 10.0), "[Paper]");
  head.set_tracking(40.0);
  out.push_back(para_style("Table Head", std::nullopt, no_hyphenation(), head));
  // 10.
  out.push_back(para_style("Table Body", std::nullopt, no_hyphenation(), with_leading(sans_chars("Regular", 8.5), 11.0)));
  // 11.
  doc::CharAttrs folio = sans_chars("Semibold", 7.5);
  folio.set_tracking(60.0);
  out.push_back(para_style("Folio", std::nullopt, {}, folio));
  // 12.
  doc::ParaAttrs cover_title = no_hyphenation();
  cover_title.set_align(Align::left);
  // The leading of 82 is below the size of 84, which sets the two lines of the cover title tight.
  // `back_page` overrides both numbers together.
  doc::CharAttrs cover_title_chars = with_fill(with_leading(serif_chars("Bold", 84.0), 82.0), "[Paper]");
  cover_title_chars.set_tracking(-30.0);
  out.push_back(para_style("Cover Title", std::nullopt, cover_title, cover_title_chars));
  // 13.
  out.push_back(para_style("Cover Deck", std::nullopt, no_hyphenation(),
                           with_fill(with_leading(serif_chars("Italic", 17.0), 22.0), "[Paper]")));
  return out;
}

std::vector<doc::CharacterStyle> character_styles() {
  doc::CharacterStyle emphasis{"Emphasis", std::nullopt, {}, ""};
  emphasis.chars.set_font_style("Italic");
  doc::CharacterStyle accent{"Accent", std::nullopt, {}, ""};
  // Sets no family or size, so accented text keeps those of its paragraph.
  accent.chars.set_font_style("Semibold").set_fill("Sunset");
  return {emphasis, accent};
}

// Appends to the swatches the new document already has. The plum and sunset values are held in
// locals because the gradient needs them again: each stop carries a colour as well as the name of
// its swatch, and the two must agree.
void add_swatches(doc::Document& d) {
  const color::Color plum = color::Color::cmyk(0.62f, 0.95f, 0.30f, 0.25f);
  const color::Color sunset = color::Color::cmyk(0.0f, 0.62f, 0.78f, 0.0f);
  doc::SwatchList& list = d.swatches_mut();
  list.push_back(color::Swatch::color("Ink Plum", plum));
  list.push_back(color::Swatch::color("Sunset", sunset));
  list.push_back(color::Swatch::color("Paper Warm", color::Color::cmyk(0.0f, 0.03f, 0.08f, 0.0f)));
  color::GradientStop from = color::GradientStop::make(0.0f, plum);
  from.swatch = "Ink Plum";
  color::GradientStop to = color::GradientStop::make(1.0f, sunset);
  to.swatch = "Sunset";
  // Created as a plain plum swatch to get the name in place; the next statement replaces its value
  // with the gradient.
  color::Swatch gradient = color::Swatch::color("Dusk Gradient", plum);
  gradient.value = color::SwatchGradient{color::Gradient{color::GradientKind::linear, {from, to}}};
  list.push_back(std::move(gradient));
}

/// A text frame whose paragraphs take `style`.
std::expected<std::pair<doc::ItemId, doc::StoryId>, DocError> text(doc::Document& d, bool on_parent, std::size_t spread,
                                                                  const Rect& r, std::string_view content,
                                                                  std::string_view style) {
  doc::ParaFormat format;
  format.style = std::string(style);
  // Parent spreads and document spreads are numbered separately, so the same `spread` value 0
  // means the folio spread or the cover depending on `on_parent`.
  const doc::SpreadRef ref = on_parent ? doc::SpreadRef::parent_spread(spread) : doc::SpreadRef::doc_spread(spread);
  // The result pairs the frame's id with its story's id: `first` goes to `edit_frame` or
  // `update_item`, `second` to `edit_story`. Mixing them up would address the wrong kind of
  // object.
  return d.add_text_frame(ref, {r.x0, r.y0}, {r.x1, r.y1}, d.default_layer(), content, format);
}

// `change` runs once, before the item is inserted, so the document receives it with fill and
// stroke already set. Because it is not kept after the call, callers may capture locals by
// reference.
std::expected<doc::ItemId, DocError> shape(doc::Document& d, bool on_parent, std::size_t spread, doc::Shape kind,
                                           geom::PathData path, const std::function<void(doc::Item&)>& change) {
  doc::Item item = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), kind, std::move(path));
  change(item);
  const doc::SpreadRef ref = on_parent ? doc::SpreadRef::parent_spread(spread) : doc::SpreadRef::doc_spread(spread);
  return d.insert_item(ref, std::move(item));
}

/// Changes an existing story; a story that is not there is passed over.
void edit_story(doc::Document& d, doc::StoryId id, const std::function<void(doc::Story&)>& change) {
  if (doc::Story* story = d.story_mut(id)) change(*story);
}

// An item that is not a text frame is left as it was, without an error.
void edit_frame(doc::Document& d, doc::ItemId id, const std::function<void(doc::TextFrameOptions&)>& change) {
  d.update_item(id, [&](doc::Item& item) {
    if (doc::TextFrame* frame = item.text_frame_mut()) change(frame->options);
  });
}

// Sets overrides on the characters of this one story and leaves the paragraph style alone, so
// other text in the same style keeps its look.
void whole_story_chars(doc::Document& d, doc::StoryId id, const std::function<void(doc::CharFormat&)>& change) {
  edit_story(d, id, [&](doc::Story& s) { s.format_chars(0, s.len(), change); });
}

doc::Stroke rule_stroke() {
  doc::Stroke stroke;
  stroke.swatch = "[Black]";
  stroke.tint = 0.4f;
  stroke.weight = 0.5;
  return stroke;
}

/// A frame's text is taken as typed, which would make the page-number marker a replacement
/// character: the folio's text goes in again as marked text.
void with_page_marker(doc::Document& d, doc::StoryId id, const std::string& folio) {
  edit_story(d, id, [&](doc::Story& s) { s.replace(0, s.len(), doc::MarkedText{folio}); });
}

// Parent spread 0 covers two facing pages, so one call fills both. The left folio starts at 42;
// the right one ends at 1182, which is 1224 - 42, the same distance from the outer edge.
std::expected<void, DocError> parent_items(doc::Document& d) {
  // 1.
  const std::string left_text = fmt::format("{}  ·  QUARTERLY", k_page_marker);
  VT_SAMPLE_TRY(left, text(d, true, 0, {42, 750, 300, 762}, left_text, "Folio"));
  // Must follow `text`, which creates the story whose marker is put right here.
  with_page_marker(d, left->second, left_text);
  // 2.
  const std::string right_text = fmt::format("SPRING ISSUE  ·  {}", k_page_marker);
  VT_SAMPLE_TRY(right, text(d, true, 0, {924, 750, 1182, 762}, right_text, "Folio"));
  with_page_marker(d, right->second, right_text);
  edit_story(d, right->second, [](doc::Story& s) {
    // The range 0 to 0 names the first paragraph, which is the whole folio. Only this one is
    // turned to the right; the shared "Folio" style stays unchanged.
    s.format_paras(0, 0, [](doc::ParaFormat& f) { f.para.set_align(doc::Align::right); });
  });
  // 3.–4.
  for (const double x : {42.0, 654.0}) {
    VT_SAMPLE_TRY(line, shape(d, true, 0, doc::Shape::graphic_line, geom::shapes::line({x, 742}, {x + 516, 742}),
                              [](doc::Item& item) { item.stroke = rule_stroke(); }));
  }
  return {};
}

std::expected<void, DocError> cover(doc::Document& d) {
  // 5.
  const std::size_t first_page[] = {0};
  // Takes the parent off page 0, so the folios and rules made by `parent_items` do not show on the
  // cover.
  VT_SAMPLE_TRY(unparented, doc::apply_parent(d, first_page, std::nullopt));
  // 6.
  const doc::AssetId picture = image(d, "dusk-cover.png", 1400, 1812, 0.0f);
  // The frame runs 9 points past each edge of the 612 by 792 page, as far as the bleed in
  // `settings`. It goes in before the text frames that lie over it.
  VT_SAMPLE_TRY(frame, graphic_frame(d, 0, {-9, -9, 621, 801}, picture, 1400, 1812));
  // 7.
  VT_SAMPLE_TRY(kicker, text(d, false, 0, {42, 60, 570, 120}, "THE SPRING ISSUE  ·  NO. 01", "Kicker"));
  // The style's "Sunset" fill would sit on a sunset picture, so this kicker alone is overridden
  // with the paper colour.
  whole_story_chars(d, kicker->second, [](doc::CharFormat& f) { f.over.set_fill("[Paper]"); });
  // 8.
  VT_SAMPLE_TRY(title, text(d, false, 0, {42, 420, 570, 698}, "The Quiet\nArt of Layout", "Cover Title"));
  // 9.
  VT_SAMPLE_TRY(deck, text(d, false, 0, {42, 700, 420, 760},
                           "Grids, type and color: how great pages are made — and the tools that make them.", "Cover Deck"));
  return {};
}

// Fills spread 1, the two facing inner pages: x from 42 to 558 is the left text area and 666 to
// 1182 the right one. The order matters for the body text, which is typed into one frame, threaded
// into a second, and only then extended to its full length.
std::expected<void, DocError> feature(doc::Document& d) {
  // 10.–12.
  VT_SAMPLE_TRY(kicker, text(d, false, 1, {42, 54, 558, 70}, "Feature  ·  Design", "Kicker"));
  VT_SAMPLE_TRY(headline, text(d, false, 1, {42, 80, 558, 190}, "Notes on the Grid", "Headline"));
  VT_SAMPLE_TRY(deck, text(d, false, 1, {42, 182, 492, 240},
                           "A good layout is invisible. Here is what is going on underneath the page — from the baseline "
                           "grid to the paragraph composer.",
                           "Deck"));
  // 13.
  const doc::AssetId picture = image(d, "hills.png", 1200, 760, 0.6f);
  // The width decides the scale here: 516/1200 = 0.43 makes the picture 326.8 high in a frame of
  // 300, so 13.4 points are cropped at the top and at the bottom.
  VT_SAMPLE_TRY(frame, graphic_frame(d, 1, {42, 252, 558, 552}, picture, 1200, 760));
  // 14.
  VT_SAMPLE_TRY(caption, text(d, false, 1, {42, 558, 558, 572},
                              "Evening light over layered hills — generated entirely in code for this sample.", "Caption"));
  // 15.–16.
  VT_SAMPLE_TRY(a, text(d, false, 1, {42, 584, 558, 738}, k_body_copy, "Body"));
  // Two columns with a 14-point gutter leave (516 - 14) / 2 = 251 points each, before any inset.
  edit_frame(d, a->first, [](doc::TextFrameOptions& o) { o.columns = 2, o.gutter = 14.0; });
  // Starts empty because its text is to come from the thread: it shows what no longer fits in the
  // first frame.
  VT_SAMPLE_TRY(b, text(d, false, 1, {666, 54, 1182, 708}, "", "Body"));
  edit_frame(d, b->first, [](doc::TextFrameOptions& o) { o.columns = 3, o.gutter = 14.0; });
  // 17.
  VT_SAMPLE_TRY(threaded, doc::thread(d, a->first, b->first));
  // 18.–20.
  edit_story(d, a->second, [](doc::Story& s) {
    // Only paragraph 0 loses its indent. The copies inserted below go in at the end, so this index
    // and the 20 characters after it still mean the opening of the story.
    s.format_paras(0, 0, [](doc::ParaFormat& f) { f.style = "Body First"; });
    s.format_chars(0, 20, [](doc::CharFormat& f) {
      // Clears local overrides first, since they could otherwise hide what the "Accent" style
      // sets.
      f.over = {};
      f.style = "Accent";
    });
    // Brings the story to three copies, 18 paragraphs. The "\n" before each copy is needed because
    // the body copy has none at its end; without it the last and first paragraphs would run
    // together.
    s.insert(s.len(), fmt::format("\n{}\n{}", k_body_copy, k_body_copy));
    std::string all = s.text();
    while (!all.empty() && (all.back() == ' ' || all.back() == '\n' || all.back() == '\t' || all.back() == '\r'))
      all.pop_back();
    // Places the note right after the last full stop of the story. The byte index serves as a
    // story position, which holds while the text before it is plain ASCII. Without a full stop no
    // note is added, and a refused insertion is ignored, so the sample can be built without its
    // footnote.
    if (const std::size_t stop = all.rfind('.'); stop != std::string::npos) {
      doc::ParaFormat note;
      note.style = "Footnote";
      (void)s.insert_note(stop + 1,
                          "Every image, swatch and paragraph in this sample is generated in code — no stock assets.", note);
    }
  });
  // 21.
  VT_SAMPLE_TRY(pull, text(d, false, 1, {844, 300, 1182, 420},
                           "\xE2\x80\x9CThe best layouts disappear. What remains is the story.\xE2\x80\x9D", "Pull Quote"));
  // The quote lies over the right-hand body frame (844 to 1182 within 666 to 1182). The wrap makes
  // the body text run around its box with 10 points to spare; without it the two texts would
  // overlap.
  d.update_item(pull->first, [](doc::Item& item) {
    item.fill = doc::Fill::of_swatch("Paper Warm");
    item.wrap.make_mut().mode = doc::WrapMode::bounding_box;
    item.wrap.make_mut().offsets = {10, 10, 10, 10};
  });
  edit_frame(d, pull->first, [](doc::TextFrameOptions& o) {
    o.inset = {14, 14, 14, 14};
    o.vertical_justification = doc::VerticalJustification::center;
    o.first_baseline = doc::FirstBaseline::ascent;
  });
  // 22.
  VT_SAMPLE_TRY(bar, shape(d, false, 1, doc::Shape::rectangle, geom::shapes::rectangle({666, 720, 1182, 726}),
                           [](doc::Item& item) {
                             item.fill = doc::Fill::none();
                             item.fill.make_mut().swatch = "Dusk Gradient";
                           }));
  return {};
}

// Makes a table that is not yet part of a story; the caller has to insert it. Four body rows and
// one heading row give the 5 rows filled below, and the document is needed only to allocate the
// id.
doc::Table swatch_table(doc::Document& d) {
  // 28.1
  doc::Table table = doc::Table::make(d.alloc(), 4, 3, 1, 0, 258.0);
  const double widths[] = {74.0, 90.0, 94.0};
  // The widths add up to 74 + 90 + 94 = 258, the total passed to `make`; change them together.
  for (std::size_t c = 0; c < 3; ++c) table.columns[c].width = widths[c];
  // 28.2
  doc::CellStroke rule;
  rule.weight = 0.5;
  rule.color = "Ink Plum";
  rule.tint = 0.35f;
  for (std::size_t r = 0; r < 5; ++r) {
    for (std::size_t c = 0; c < 3; ++c) {
      doc::ParaFormat format;
      format.style = r == 0 ? "Table Head" : "Table Body";
      doc::Cell* cell = table.cell_mut(r, c);
      if (!cell) continue;
      *cell = doc::Cell::with_text(k_table_cells[r][c], format);
      // Insets, strokes and fill have to come after the assignment above, which replaces the whole
      // cell and would discard anything set earlier.
      cell->insets = {4.0, 6.0, 4.0, 6.0};
      cell->vj = doc::VerticalJustification::center;
      cell->strokes = {rule, doc::CellStroke::none(), rule, doc::CellStroke::none()};
      if (r == 0) cell->fill = "Ink Plum";
    }
  }
  // 28.3
  table.options.border = doc::CellStroke{};
  table.options.border.color = "Ink Plum";
  table.options.border.weight = 1.0;
  table.options.space_before = 0.0;
  table.options.alt_rows = doc::AltFills{1, "Paper Warm", 1.0f, 1, "[None]", 1.0f, 0, 0};
  return table;
}

// Fills spread 2, the single last page. The plum block covers the upper half, down to 396 of 792
// and out to the bleed, and is inserted first so that the kicker and the paper-coloured title lie
// on top of it.
std::expected<void, DocError> back_page(doc::Document& d) {
  // 23.
  VT_SAMPLE_TRY(block, shape(d, false, 2, doc::Shape::rectangle, geom::shapes::rectangle({-9, -9, 621, 396}),
                             [](doc::Item& item) { item.fill = doc::Fill::of_swatch("Ink Plum"); }));
  // 24.
  VT_SAMPLE_TRY(kicker, text(d, false, 2, {42, 80, 400, 100}, "Coming next", "Kicker"));
  // 25.
  VT_SAMPLE_TRY(title, text(d, false, 2, {42, 110, 560, 330}, "Color, Ink & Paper", "Cover Title"));
  // Size and leading are changed together: at 64 points the style's leading of 82 would leave wide
  // gaps between lines.
  whole_story_chars(d, title->second, [](doc::CharFormat& f) {
    f.over.set_size(64.0);
    f.over.set_leading(doc::Leading::points(64.0));
  });
  // 26.
  const std::string_view chips[] = {"Ink Plum", "Sunset", "C=100 M=0 Y=0 K=0", "Paper Warm"};
  for (std::size_t i = 0; i < 4; ++i) {
    // Chips are 116 wide on a step of 132, which leaves gaps of 16: x is 42, 174, 306 and 438, and
    // the last one ends at 554, inside the text area's edge at 570.
    const double x = 42.0 + 132.0 * static_cast<double>(i);
    // One name serves as both the fill and the label. The cyan one is not added by `add_swatches`,
    // so it has to be among the swatches the new document starts with.
    const std::string name(chips[i]);
    VT_SAMPLE_TRY(chip, shape(d, false, 2, doc::Shape::oval, geom::shapes::ellipse({x, 440, x + 116, 556}),
                              [&](doc::Item& item) {
                                item.fill = doc::Fill::of_swatch(name);
                                // "Paper Warm" is nearly white and its oval would hardly show on
                                // the page, so it gets a thin outline.
                                if (i == 3) {
                                  item.stroke = doc::Stroke{};
                                  item.stroke.make_mut().weight = 0.5;
                                }
                              }));
    VT_SAMPLE_TRY(label, text(d, false, 2, {x, 566, x + 116, 580}, name, "Caption"));
  }
  // 27.
  const std::string_view excerpt_text = k_body_copy.substr(0, k_body_copy.find('\n'));
  // Only the first paragraph of the body copy, which leaves the second column free for the table.
  VT_SAMPLE_TRY(excerpt, text(d, false, 2, {42, 610, 570, 730}, excerpt_text, "Body First"));
  edit_frame(d, excerpt->first, [](doc::TextFrameOptions& o) { o.columns = 2; });
  // 28. Only into a text frame with a story.
  const doc::Item* frame = d.item(excerpt->first);
  // Without a story the page is left without its table and the step still succeeds.
  if (!frame || !frame->text_frame() || !d.story(frame->text_frame()->story)) return {};
  // Copies the id out before `swatch_table` changes the document, so that `frame` need not be used
  // afterwards.
  const doc::StoryId story = frame->text_frame()->story;
  doc::Table table = swatch_table(d);
  // The table goes at the end of the excerpt, and the paragraph that holds it is told to start in
  // the next column: text on the left, table on the right. If the insertion is refused, the story
  // keeps its text and no error is returned.
  edit_story(d, story, [&](doc::Story& s) {
    // 28.4
    if (auto at = s.insert_table(s.len(), std::move(table)))
      s.format_paras(*at, *at, [](doc::ParaFormat& f) { f.para.set_start_paragraph(doc::StartParagraph::next_column); });
  });
  return {};
}

#undef VT_SAMPLE_TRY

}  // namespace

// The view refers to static storage, so it stays valid for the life of the program.
std::string_view body_copy() { return k_body_copy; }

doc::ParagraphStyle para_style(std::string name, std::optional<std::string> based_on, doc::ParaAttrs para,
                               doc::CharAttrs chars) {
  doc::ParagraphStyle style;
  style.name = std::move(name);
  style.based_on = std::move(based_on);
  style.para = std::move(para);
  style.chars = std::move(chars);
  return style;
}

doc::CharAttrs serif_chars(std::string_view font_style, double size) {
  doc::CharAttrs chars;
  chars.set_font_family("Source Serif 4").set_font_style(std::string(font_style)).set_size(size);
  return chars;
}

doc::CharAttrs sans_chars(std::string_view font_style, double size) {
  doc::CharAttrs chars;
  chars.set_font_family("Source Sans 3").set_font_style(std::string(font_style)).set_size(size);
  return chars;
}

// Four pages give the three spreads the steps address: the cover alone, pages two and three
// facing, and the back page alone. The 42-point margin and the 9-point bleed reappear as literal
// coordinates in the steps, so changing them here does not move any frame.
doc::NewDocument settings() {
  doc::NewDocument s;
  s.title = std::string(k_title);
  s.pages = 4;
  s.columns = 3;
  s.gutter = 14.0;
  s.margins = doc::Margins{54.0, 54.0, 54.0, 42.0};
  s.bleed = {9.0, 9.0, 9.0, 9.0};
  return s;
}

std::expected<doc::Document, DocError> build() { return build_on(settings()); }

// The settings shape only the empty document; title, styles and frame positions are the sample's
// own whatever is passed. The steps run in the order listed, and the first error discards the
// partly built document.
std::expected<doc::Document, DocError> build_on(const doc::NewDocument& page_settings) {
  // 1.
  doc::Document d = doc::make_document(page_settings);
  // 2.
  d.title = std::string(k_title);
  // Stored by name, so it may come before the style itself, which is added further down and is
  // there by the time `feature` inserts its note.
  d.footnote_options.make_mut().para_style = "Footnote";
  // 3.
  add_swatches(d);
  // 4.
  {
    doc::Styles& styles = d.styles_mut();
    // The list is a temporary that lives as long as the loop, so its styles can be moved out. They
    // are appended, which keeps the styles the new document came with, such as the base of "Body".
    for (doc::ParagraphStyle& style : paragraph_styles()) styles.paragraph.push_back(std::move(style));
    for (doc::CharacterStyle& style : character_styles()) styles.character.push_back(std::move(style));
  }
  // 5.
  for (const auto& step : {parent_items, cover, feature, back_page})
    if (auto done = step(d); !done) return std::unexpected(std::move(done.error()));
  // 6.
  return d;
}

doc::Document magazine() { return magazine_of(build()); }

// Takes the finished result instead of building it, so the fallback can be reached with any error
// handed in. On failure the caller gets a default document and learns the reason only from the
// log.
doc::Document magazine_of(std::expected<doc::Document, DocError> built) {
  if (built) return std::move(*built);
  base::log(base::LogLevel::error, k_log_target, fmt::format("sample document: {}", built.error().message()));
  return doc::make_document(doc::NewDocument{});
}

}  // namespace vt::engine::sample
