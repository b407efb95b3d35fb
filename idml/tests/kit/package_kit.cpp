/*
 * Builds document packages in memory by assembling XML trees and compressing them into a zip
 * archive, with one function that writes a small PDF by hand. The public functions for packages
 * make spread, story and resource trees, wrap each one with part_root, and hand them to package,
 * which puts the media type and the designmap in front and ends in zip. Nothing is kept between
 * calls, so equal arguments build equal trees. The parts are tied together by plain strings: a
 * frame's ParentStory has to equal a story's Self, and a designmap src has to equal a part's entry
 * name. Those strings are built separately and must be changed together.
 */
#include "idml/tests/kit/package_kit.h"

#include <zip.h>

#include <optional>

#include <fmt/format.h>

#include "idml/package_basics.h"
#include "idml/values/format.h"
#include "idml/xml/write.h"

namespace vt::idml::kit {

// Writes the entries in the given order into a memory buffer and returns its bytes. A failing
// libzip step gives an empty result, not an exception, so callers tell failure by emptiness. Two
// entries with the same name fail too, because zip_file_add is called without the overwrite flag.
Bytes zip(const std::vector<Entry>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (!target) return {};
  // A successful open takes over one reference to the buffer, and closing the archive gives that
  // one up. This extra reference keeps the buffer alive so that the finished bytes can still be
  // read after zip_close.
  zip_source_keep(target);
  // ZIP_TRUNCATE starts a new archive instead of trying to read one from the empty buffer.
  zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
  zip_error_fini(&error);
  if (!archive) {
    zip_source_free(target);
    return {};
  }
  bool ok = true;
  for (const Entry& e : entries) {
    // The last argument 0 means libzip borrows the bytes and doesn't free them. It reads them only
    // during zip_close, so the entries have to stay alive and unchanged until then; the reference
    // parameter sees to that.
    zip_source_t* data = zip_source_buffer(archive, e.data.data(), e.data.size(), 0);
    const zip_int64_t index = data ? zip_file_add(archive, e.name.c_str(), data, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
      // zip_file_add takes ownership of the source only when it succeeds, so after a failure it is
      // still ours to free.
      if (data) zip_source_free(data);
      ok = false;
      break;
    }
    const auto i = static_cast<zip_uint64_t>(index);
    // A libzip built without bzip2 refuses that method in the next call, which turns the whole
    // result empty.
    const std::int32_t method = e.method == Entry::Method::stored  ? ZIP_CM_STORE
                                : e.method == Entry::Method::bzip2 ? ZIP_CM_BZIP2
                                                                   : ZIP_CM_DEFLATE;
    // The encryption call is reached only for entries that ask for it, and only once the
    // compression method has been accepted. A failure of either one ends the loop.
    ok = zip_set_file_compression(archive, i, method, 0) == 0 &&
         (!e.encrypted || zip_file_set_encryption(archive, i, ZIP_EM_AES_256, "kit") == 0);
    if (!ok) break;
  }
  // Compression, encryption and writing all happen inside zip_close. The test of ok comes first,
  // so an archive that failed in the loop is never written.
  if (!ok || zip_close(archive) != 0) {
    // Discarding drops the half-built archive without writing it.
    if (!ok) zip_discard(archive);
    zip_source_free(target);
    return {};
  }
  Bytes out;
  zip_stat_t st;
  if (zip_source_stat(target, &st) == 0 && zip_source_open(target) == 0) {
    // The buffer is sized from the stat result and then filled with a single read. A read that
    // fails or comes up short clears it, so a truncated archive is never returned.
    out.resize(st.size);
    const zip_int64_t n = zip_source_read(target, out.data(), st.size);
    if (n < 0 || static_cast<zip_uint64_t>(n) != st.size) out.clear();
    zip_source_close(target);
  }
  zip_source_free(target);
  return out;
}

// Makes the root that lists the package's parts, with one idPkg element per name in the given
// order. The element kind comes from the folder for spreads, stories and master spreads, and from
// the file name for anything else.
xml::El designmap(const std::vector<std::string>& part_names) {
  xml::El root = xml::El::make("Document").attr("xmlns:idPkg", "http://ns.adobe.com/AdobeInDesign/idml/1.0/packaging")
                     .attr("DOMVersion", "16.0");
  for (const std::string& name : part_names) {
    std::string kind;
    // The test is on the start of the path, so "MasterSpreads/x.xml" doesn't match here even
    // though it contains "Spreads/".
    if (name.starts_with("Spreads/")) kind = "Spread";
    else if (name.starts_with("Stories/")) kind = "Story";
    else if (name.starts_with("MasterSpreads/")) kind = "MasterSpread";
    else {
      // Resource parts are named after their file: "Resources/Styles.xml" is cut after the slash
      // to "Styles.xml" and before the last dot to "Styles", which gives idPkg:Styles. A name
      // without a slash is used from its start, and one without a dot is kept whole.
      const std::size_t slash = name.rfind('/');
      kind = name.substr(slash == std::string::npos ? 0 : slash + 1);
      if (const std::size_t dot = kind.rfind('.'); dot != std::string::npos) kind.resize(dot);
    }
    root.push(xml::El::make("idPkg:" + kind).attr("src", name));
  }
  return root;
}

// Takes a finished designmap, for callers that add preferences, layers or sections to it. The
// designmap isn't compared with the parts, so the caller has to keep the listed names and the part
// names the same.
Bytes package(const xml::El& designmap_root, const std::vector<Part>& parts) {
  // The media type goes first and uncompressed, so that a reader can recognise the format from the
  // opening bytes of the archive. Don't reorder these entries or compress the first one.
  std::vector<Entry> entries{{"mimetype", std::string(k_media_type), Entry::Method::stored},
                             {"designmap.xml", xml::document(designmap_root)}};
  for (const Part& p : parts) entries.push_back({p.name, xml::document(p.root)});
  return zip(entries);
}

// Derives the designmap from the part names alone, for packages whose root needs nothing else.
Bytes package(const std::vector<Part>& parts) {
  std::vector<std::string> names;
  for (const Part& p : parts) names.push_back(p.name);
  return package(designmap(names), parts);
}

// Wraps elements in the idPkg root that a part file has. The kind should agree with the one
// designmap derives from the part's path, as "Spread" does for "Spreads/Spread_sp0.xml". The
// vector is taken by value so that its elements can be moved into the tree.
xml::El part_root(std::string_view kind, std::vector<xml::El> elements) {
  xml::El root = xml::El::make(fmt::format("idPkg:{}", kind))
                     .attr("xmlns:idPkg", "http://ns.adobe.com/AdobeInDesign/idml/1.0/packaging")
                     .attr("DOMVersion", "16.0");
  for (xml::El& e : elements) root.push(std::move(e));
  return root;
}

namespace {

// Gives the Properties of a rectangular path with corners (x0, y0) and (x1, y1), in the item's own
// coordinates. The y axis points down, so y0 is the top edge.
xml::El frame_geometry(double x0, double y0, double x1, double y1) {
  xml::El array = xml::El::make("PathPointArray");
  // The corners run top left, bottom left, bottom right, top right. Listing them in another order
  // could make the outline cross itself.
  for (const auto& [x, y] : {std::pair{x0, y0}, std::pair{x0, y1}, std::pair{x1, y1}, std::pair{x1, y0}}) {
    const std::string at = fmt::format("{} {}", values::num(x), values::num(y));
    // Both direction handles sit on the anchor, which makes every side a straight line.
    array.push(xml::El::make("PathPointType").attr("Anchor", at).attr("LeftDirection", at).attr("RightDirection", at));
  }
  // PathOpen "false" closes the outline from the last corner back to the first, so the first point
  // isn't repeated.
  return xml::El::make("Properties").child(xml::El::make("PathGeometry").child(
      xml::El::make("GeometryPathType").attr("PathOpen", "false").child(std::move(array))));
}

/// Paragraph settings as a styled document's ranges carry them: indents, spacing, two nested
/// styles, a GREP style and three tab stops.
xml::El list_item(const std::vector<std::pair<std::string_view, std::string>>& fields) {
  // Builds one record of a list property, with a child element per field in the given order.
  xml::El i = xml::El::make("ListItem").attr("type", "record");
  for (const auto& [name, text] : fields) {
    xml::El f = xml::El::make(name);
    // Of the field names, only Delimiter gets a type attribute, because its value is a keyword
    // such as "Sentence" and not free text.
    if (name == "Delimiter") f.set("type", "enumeration");
    i.push(std::move(f).text(text));
  }
  return i;
}

// Single values go on the range as attributes, while lists need child elements and so go under
// Properties. The caller adds the applied style and the text.
xml::El formatted_range() {
  xml::El nested = xml::El::make("AllNestedStyles").attr("type", "list");
  nested.push(list_item({{"AppliedCharacterStyle", "CharacterStyle/Lead"}, {"Delimiter", "Dropcap"}, {"Repetition", "1"}}));
  nested.push(list_item({{"AppliedCharacterStyle", "CharacterStyle/Small"}, {"Delimiter", "Sentence"}, {"Repetition", "2"}}));
  xml::El grep = xml::El::make("AllGREPStyles").attr("type", "list");
  // The C++ escape yields the expression \d+, which matches a run of digits.
  grep.push(list_item({{"AppliedCharacterStyle", "CharacterStyle/Figures"}, {"GrepExpression", "\\d+"}}));
  xml::El tabs = xml::El::make("TabList").attr("type", "list");
  // Gives three left-aligned stops at 36, 108 and 180, each with a dot leader.
  for (const char* at : {"36", "108", "180"}) tabs.push(list_item({{"Alignment", "LeftAlign"}, {"Position", at}, {"Leader", "."}}));
  return xml::El::make("ParagraphStyleRange")
      .attr("LeftIndent", "12")
      .attr("FirstLineIndent", "-6")
      .attr("SpaceAfter", "4")
      .attr("Justification", "LeftJustified")
      .attr("DropCapLines", "2")
      .child(xml::El::make("Properties").child(std::move(nested)).child(std::move(grep)).child(std::move(tabs)));
}

/// Ten character attributes on a range.
xml::El with_attributes(xml::El range) {
  // The font is an element under Properties and the other nine settings are attributes. It has to
  // be added before the caller appends the text, so that Properties comes first in the range.
  return std::move(range)
      .child(xml::El::make("Properties").child(xml::El::make("AppliedFont").attr("type", "string").text("DejaVu Serif")))
      .attr("FontStyle", "Book")
      .attr("PointSize", "11")
      .attr("Leading", "13")
      .attr("Tracking", "10")
      .attr("HorizontalScale", "95")
      .attr("VerticalScale", "100")
      .attr("BaselineShift", "0")
      .attr("FillColor", "Color/Paper")
      .attr("FillTint", "90");
}

// Builds a story of numbered paragraphs, each with one character range. With both flags off a
// range carries just its default style and text. The self value must be the one a frame names as
// ParentStory.
xml::El story(std::string_view self, std::size_t paras, bool formatted = false, bool attributes = false) {
  xml::El s = xml::El::make("Story").attr("Self", self);
  for (std::size_t i = 0; i < paras; ++i) {
    // The range names the default character style explicitly, so the attributes added next are
    // local overrides on top of it.
    xml::El range = xml::El::make("CharacterStyleRange").attr("AppliedCharacterStyle", "CharacterStyle/$ID/[No character style]");
    if (attributes) range = with_attributes(std::move(range));
    // Every paragraph ends in a Br, the last one included. The text counts from 1, so the first
    // paragraph of st0 reads "Paragraph 1 of st0."
    s.push((formatted ? formatted_range() : xml::El::make("ParagraphStyleRange"))
               .attr("AppliedParagraphStyle", "ParagraphStyle/$ID/NormalParagraphStyle")
               .child(std::move(range)
                          .child(xml::El::make("Content").text(fmt::format("Paragraph {} of {}.", i + 1, self)))
                          .child(xml::El::make("Br"))));
  }
  return s;
}

// Builds a facing pair of 612 by 792 pages with a row of unlinked frames. Frame f shows story
// first_story + f, so spreads that share a package need ranges of story numbers that don't
// overlap.
xml::El spread(std::size_t index, std::size_t frames, std::size_t first_story) {
  xml::El s = xml::El::make("Spread").attr("Self", fmt::format("sp{}", index)).attr("ItemTransform", "1 0 0 1 0 0");
  // The spread's origin lies on the spine at half the page height. The left page is moved by -612
  // and so covers x from -612 to 0, the right one covers 0 to 612, and both run from -396 to 396
  // vertically.
  for (int side = 0; side < 2; ++side)
    s.push(xml::El::make("Page")
               .attr("Self", fmt::format("pg{}_{}", index, side))
               .attr("GeometricBounds", "0 0 792 612")
               .attr("ItemTransform", side == 0 ? "1 0 0 1 -612 -396" : "1 0 0 1 0 -396"));
  // Frames are 90 wide and start every 100 units from -600, which leaves gaps of 10. Frame 0
  // covers -600 to -510 and frame 11 covers 500 to 590; a thirteenth frame would start at 600 and
  // run past the right page's edge at 612.
  for (std::size_t f = 0; f < frames; ++f)
    s.push(xml::El::make("TextFrame")
               .attr("Self", fmt::format("tf{}_{}", index, f))
               .attr("ParentStory", fmt::format("st{}", first_story + f))
               .attr("PreviousTextFrame", "n")
               .attr("NextTextFrame", "n")
               .attr("ItemTransform", fmt::format("1 0 0 1 {} 0", -600.0 + 100.0 * static_cast<double>(f)))
               .child(frame_geometry(0, -300, 90, 300)));
  return s;
}

}  // namespace

// The smallest linked pair: one spread with a single frame, whose ParentStory comes out as st0,
// and that story with two plain paragraphs.
Bytes small_package() {
  return package({{"Spreads/Spread_sp0.xml", part_root("Spread", {spread(0, 1, 0)})},
                  {"Stories/Story_st0.xml", part_root("Story", {story("st0", 2)})}});
}

// Gives seven paragraphs, each showing a different kind of paragraph setting. With formatted false
// the texts and their order stay the same but the settings are dropped, so the two results differ
// in formatting alone.
std::vector<xml::El> formatted_paragraphs(bool formatted) {
  using Attrs = std::vector<std::pair<std::string_view, std::string_view>>;
  // The lambda checks the flag in one place, so the calls below can pass their settings
  // unconditionally. Attributes hold single values and props holds one list or element that
  // belongs under Properties.
  const auto para = [&](std::string_view text, const Attrs& attrs, std::optional<xml::El> props = std::nullopt) {
    xml::El p = xml::El::make("ParagraphStyleRange").attr("AppliedParagraphStyle", "ParagraphStyle/$ID/NormalParagraphStyle");
    if (formatted) {
      // Properties is pushed before the character range is added, so it stays the paragraph's
      // first child.
      if (props) p.push(xml::El::make("Properties").child(std::move(*props)));
      for (const auto& [name, value] : attrs) p.set(name, value);
    }
    return std::move(p).child(xml::El::make("CharacterStyleRange").child(xml::El::make("Content").text(std::string(text))).child(xml::El::make("Br")));
  };
  // Builds a list property from several records, each made by list_item.
  const auto list = [](std::string_view name, std::vector<std::vector<std::pair<std::string_view, std::string>>> items) {
    xml::El l = xml::El::make(name).attr("type", "list");
    for (const auto& fields : items) l.push(list_item(fields));
    return l;
  };
  xml::El nested = list("AllNestedStyles", {{{"AppliedCharacterStyle", "CharacterStyle/Lead"}, {"Inclusive", "true"},
                                             {"Repetition", "1"}, {"Delimiter", "AnyWord"}}});
  std::vector<xml::El> out;
  out.push_back(para("Indented on both sides, with a hanging first line and space around the paragraph.",
                     {{"LeftIndent", "24"}, {"RightIndent", "18"}, {"FirstLineIndent", "-12"}, {"SpaceBefore", "6"},
                      {"SpaceAfter", "9"}, {"Justification", "RightAlign"}}));
  out.push_back(para("Dropped initial over two lines of text that wraps in the frame.",
                     {{"DropCapLines", "2"}, {"DropCapCharacters", "1"}}));
  out.push_back(para("Leading words take the nested style.", {}, std::move(nested)));
  // The two tab characters in the text match the two stops: a left-aligned one at 60 with a dot
  // leader and a right-aligned one at 200.
  out.push_back(para("Name\tPlace\tDate", {},
                     list("TabList", {{{"Alignment", "LeftAlign"}, {"Position", "60"}, {"Leader", "."}},
                                      {{"Alignment", "RightAlign"}, {"Position", "200"}, {"Leader", ""}}})));
  // Both steps share these settings, and naming the same numbering list is what lets the second
  // continue the count of the first.
  const Attrs numbered{{"BulletsAndNumberingListType", "NumberedList"}, {"AppliedNumberingList", "NumberingList/Steps"},
                       {"NumberingExpression", "^#.^t"}, {"LeftIndent", "18"}, {"FirstLineIndent", "-18"}};
  // Only the first step restarts the count, at 3, so the second one should come out as 4. The
  // extra settings go on a copy to keep them off the second step.
  Attrs first = numbered;
  first.emplace_back("NumberingContinue", "false");
  first.emplace_back("NumberingStartAt", "3");
  out.push_back(para("First step", first));
  out.push_back(para("Second step", numbered));
  // The bullet is given as a decimal code point: 8226 is U+2022, the round bullet.
  out.push_back(para("A bullet", {{"BulletsAndNumberingListType", "BulletList"}, {"BulletsTextAfter", "^t"},
                                  {"LeftIndent", "18"}, {"FirstLineIndent", "-18"}},
                     xml::El::make("BulletChar").attr("BulletCharacterType", "UnicodeOnly").attr("BulletCharacterValue", "8226")));
  return out;
}

namespace {

/// One 300 × 400 pt page with the frame "tf0" from (36, 36) to (264, 364) showing the story "st".
xml::El one_frame_spread() {
  xml::El s = xml::El::make("Spread").attr("Self", "sp0").attr("ItemTransform", "1 0 0 1 0 0");
  // GeometricBounds lists top, left, bottom, right, so the height of 400 comes before the width of
  // 300. With identity transforms, page, spread and frame coordinates are the same here, unlike in
  // spread, where the origin lies on the spine.
  s.push(xml::El::make("Page").attr("Self", "pg0").attr("GeometricBounds", "0 0 400 300").attr("ItemTransform", "1 0 0 1 0 0"));
  s.push(xml::El::make("TextFrame")
             .attr("Self", "tf0")
             .attr("ParentStory", "st")
             .attr("PreviousTextFrame", "n")
             .attr("NextTextFrame", "n")
             .attr("ItemTransform", "1 0 0 1 0 0")
             .child(frame_geometry(36, 36, 264, 364)));
  return s;
}

}  // namespace

// Gives one paragraph holding the word "Above" and, after a break, a table of two rows and three
// columns whose first row is a header.
std::vector<xml::El> table_paragraphs() {
  const auto text = [](std::string value) {
    return xml::El::make("ParagraphStyleRange").child(
        xml::El::make("CharacterStyleRange").child(xml::El::make("Content").text(std::move(value))));
  };
  // The three columns of 72 add up to 216, which fits the 228 width of the frame made by
  // one_frame_spread.
  xml::El table = xml::El::make("Table").attr("Self", "tb").attr("HeaderRowCount", "1");
  for (int r = 0; r < 2; ++r) table.push(xml::El::make("Row").attr("Name", fmt::format("{}", r)).attr("MinimumHeight", "30"));
  for (int c = 0; c < 3; ++c) table.push(xml::El::make("Column").attr("Name", fmt::format("{}", c)).attr("SingleColumnWidth", "72"));
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) {
      // The first cell of the second row spans two columns and covers this position, so no cell
      // may be written for it. That leaves five cells in all.
      if (r == 1 && c == 1) continue;
      // Cell names put the column first while the text puts the row first: the last header cell is
      // named "2:0" and reads "r0c2".
      xml::El cell = xml::El::make("Cell").attr("Name", fmt::format("{}:{}", c, r)).child(text(fmt::format("r{}c{}", r, c)));
      if (r == 0) {
        cell.set("FillColor", "Color/Black");
        cell.set("FillTint", "30");
      }
      if (r == 1 && c == 0) cell.set("ColumnSpan", "2");
      table.push(std::move(cell));
    }
  std::vector<xml::El> out;
  // The table sits inside a character range like a piece of text. The breaks before and after it
  // give it a line of its own.
  out.push_back(xml::El::make("ParagraphStyleRange").child(xml::El::make("CharacterStyleRange")
                                                              .child(xml::El::make("Content").text("Above"))
                                                              .child(xml::El::make("Br"))
                                                              .child(std::move(table))
                                                              .child(xml::El::make("Br"))));
  return out;
}

// Places the given paragraphs, such as those from formatted_paragraphs or table_paragraphs, in the
// story shown by a single frame. An empty vector gives an empty story.
Bytes formatted_package(std::vector<xml::El> paragraphs) {
  xml::El s = one_frame_spread();
  xml::El story = xml::El::make("Story").attr("Self", "st");
  // The story's Self "st" is the name that the frame in one_frame_spread refers to.
  for (xml::El& p : paragraphs) story.push(std::move(p));
  std::vector<Part> parts;
  parts.push_back({"Spreads/Spread_sp0.xml", part_root("Spread", {std::move(s)})});
  parts.push_back({"Stories/Story_st.xml", part_root("Story", {std::move(story)})});
  xml::El root = designmap({parts[0].name, parts[1].name});
  // The page size repeats the bounds set in one_frame_spread, so the two have to change together.
  // Adding this element is why the designmap is built here and not by the shorter package
  // overload.
  root.push(xml::El::make("DocumentPreference").attr("FacingPages", "false").attr("PageWidth", "300").attr("PageHeight", "400"));
  return package(root, parts);
}

// Builds the same two paragraphs with or without a style sheet. With styles false the Styles part
// is left out and the ranges fall back to default style names, while the text and its division
// into ranges stay the same.
Bytes style_sheet_package(bool styles) {
  // The parent style is a typed element under Properties, not an attribute. The caller can add
  // further properties to the returned element, as Body does with its leading.
  const auto based_on = [](std::string_view reference) {
    return xml::El::make("Properties").child(xml::El::make("BasedOn").attr("type", "object").text(std::string(reference)));
  };
  const auto group = [](std::string_view kind, std::string_view self, std::string_view name, xml::El inner) {
    return xml::El::make(kind).attr("Self", self).attr("Name", name).child(std::move(inner));
  };
  xml::El paras = xml::El::make("RootParagraphStyleGroup").attr("Self", "u1");
  paras.push(xml::El::make("ParagraphStyle").attr("Self", "ParagraphStyle/$ID/[No paragraph style]").attr("Name", "$ID/[No paragraph style]"));
  // The paragraph styles form a chain: the title is based on Body, Body on the normal style, and
  // that on the style named "[No paragraph style]". The point size is set again at 11, 12 and 20
  // along the way, so the nearest value should win.
  paras.push(xml::El::make("ParagraphStyle").attr("Self", "ParagraphStyle/$ID/NormalParagraphStyle")
                 .attr("Name", "$ID/NormalParagraphStyle").attr("PointSize", "11")
                 .child(based_on("ParagraphStyle/$ID/[No paragraph style]")));
  // The title sets neither leading, left indent nor space before, so it can get 16, 10 and 6 only
  // by inheriting them from here.
  paras.push(xml::El::make("ParagraphStyle").attr("Self", "ParagraphStyle/Body").attr("Name", "Body")
                 .attr("NextStyle", "ParagraphStyle/Body").attr("PointSize", "12").attr("LeftIndent", "10")
                 .attr("SpaceBefore", "6")
                 .child(based_on("ParagraphStyle/$ID/NormalParagraphStyle").child(xml::El::make("Leading").attr("type", "unit").text("16"))));
  // In Self the colons between group names and style name are written as %3a, while Name keeps
  // plain colons. References have to use the escaped form, as the story below does.
  xml::El title = xml::El::make("ParagraphStyle").attr("Self", "ParagraphStyle/Heads%3aDisplay%3aBig%3aTitle")
                      .attr("Name", "Heads:Display:Big:Title").attr("NextStyle", "ParagraphStyle/Body")
                      .attr("PointSize", "20").attr("Justification", "CenterAlign").child(based_on("ParagraphStyle/Body"));
  // The groups are nested three deep, Heads, Display and Big, to match the path in the title's
  // name.
  paras.push(group("ParagraphStyleGroup", "g1", "Heads",
                   group("ParagraphStyleGroup", "g2", "Display", group("ParagraphStyleGroup", "g3", "Big", std::move(title)))));
  xml::El chars = xml::El::make("RootCharacterStyleGroup").attr("Self", "u2");
  chars.push(xml::El::make("CharacterStyle").attr("Self", "CharacterStyle/$ID/[No character style]").attr("Name", "$ID/[No character style]"));
  // This character style has no BasedOn, so it states just its own size and tracking.
  chars.push(group("CharacterStyleGroup", "g4", "Marks",
                   xml::El::make("CharacterStyle").attr("Self", "CharacterStyle/Marks%3aEm").attr("Name", "Marks:Em")
                       .attr("PointSize", "14").attr("Tracking", "50")));
  const auto range = [](std::string_view style, std::string_view text, bool br) {
    xml::El r = xml::El::make("CharacterStyleRange").attr("AppliedCharacterStyle", style)
                    .child(xml::El::make("Content").text(std::string(text)));
    if (br) r.push(xml::El::make("Br"));
    return r;
  };
  // Swaps a style reference for the default one when there is no style sheet. The views point at
  // string literals, so returning them is fine.
  const auto applied = [&](std::string_view self) { return styles ? self : std::string_view("ParagraphStyle/$ID/NormalParagraphStyle"); };
  xml::El story = xml::El::make("Story").attr("Self", "st");
  // Three ranges spell "Styled title text", and only the middle word takes the character style.
  // The spaces belong to the outer ranges, and the break comes with the last one.
  story.push(xml::El::make("ParagraphStyleRange").attr("AppliedParagraphStyle", applied("ParagraphStyle/Heads%3aDisplay%3aBig%3aTitle"))
                 .child(range("CharacterStyle/$ID/[No character style]", "Styled ", false))
                 .child(range(styles ? "CharacterStyle/Marks%3aEm" : "CharacterStyle/$ID/[No character style]", "title", false))
                 .child(range("CharacterStyle/$ID/[No character style]", " text", true)));
  story.push(xml::El::make("ParagraphStyleRange").attr("AppliedParagraphStyle", applied("ParagraphStyle/Body"))
                 .child(range("CharacterStyle/$ID/[No character style]", "Body text under the title, long enough to wrap onto a second line of the frame.", false)));
  std::vector<Part> parts;
  if (styles)
    parts.push_back({"Resources/Styles.xml", part_root("Styles", [&] {
                       // The vector is filled by push_back because a braced list would copy the
                       // trees. The lambda runs only when styles is true; otherwise both groups
                       // are simply dropped.
                       std::vector<xml::El> v;
                       v.push_back(std::move(chars));
                       v.push_back(std::move(paras));
                       return v;
                     }())});
  parts.push_back({"Spreads/Spread_sp0.xml", part_root("Spread", {one_frame_spread()})});
  parts.push_back({"Stories/Story_st.xml", part_root("Story", {std::move(story)})});
  std::vector<std::string> names;
  for (const Part& p : parts) names.push_back(p.name);
  xml::El root = designmap(names);
  root.push(xml::El::make("DocumentPreference").attr("FacingPages", "false").attr("PageWidth", "300").attr("PageHeight", "400"));
  return package(root, parts);
}

// Runs one story through two linked frames on two single-page spreads. Whether the text reaches
// the second page depends on the paragraph count, so the caller has to pass enough to fill the
// first frame, which is 328 high.
Bytes threaded_package(std::size_t paragraphs) {
  std::vector<Part> parts;
  for (int i = 0; i < 2; ++i) {
    xml::El s = xml::El::make("Spread").attr("Self", fmt::format("sp{}", i)).attr("ItemTransform", "1 0 0 1 0 0");
    s.push(xml::El::make("Page").attr("Self", fmt::format("pg{}", i)).attr("GeometricBounds", "0 0 400 300")
               .attr("ItemTransform", "1 0 0 1 0 0"));
    // The link is written on both ends: tf0 names tf1 as next and tf1 names tf0 as previous, with
    // "n" for no neighbour. Both frames also name the same story.
    s.push(xml::El::make("TextFrame")
               .attr("Self", fmt::format("tf{}", i))
               .attr("ParentStory", "st")
               .attr("PreviousTextFrame", i == 0 ? "n" : "tf0")
               .attr("NextTextFrame", i == 0 ? "tf1" : "n")
               .attr("ItemTransform", "1 0 0 1 0 0")
               .child(frame_geometry(36, 36, 264, 364)));
    parts.push_back({fmt::format("Spreads/Spread_sp{}.xml", i), part_root("Spread", {std::move(s)})});
  }
  xml::El story = xml::El::make("Story").attr("Self", "st");
  for (std::size_t i = 0; i < paragraphs; ++i)
    story.push(xml::El::make("ParagraphStyleRange")
                   .attr("AppliedParagraphStyle", "ParagraphStyle/$ID/NormalParagraphStyle")
                   .child(xml::El::make("CharacterStyleRange")
                              .child(xml::El::make("Content").text(
                                  fmt::format("Paragraph {} flows from the first page onto the second.", i + 1)))
                              .child(xml::El::make("Br"))));
  parts.push_back({"Stories/Story_st.xml", part_root("Story", {std::move(story)})});
  std::vector<std::string> names;
  for (const Part& p : parts) names.push_back(p.name);
  xml::El root = designmap(names);
  root.push(xml::El::make("DocumentPreference").attr("FacingPages", "false").attr("PageWidth", "300").attr("PageHeight", "400"));
  return package(root, parts);
}

// Has the same content as small_package plus a TimingSetting element at the end of the spread, so
// comparing the two isolates the effect of that element.
Bytes left_out_package() {
  xml::El s = spread(0, 1, 0);
  s.push(xml::El::make("TimingSetting").attr("Self", "ts"));
  return package({{"Spreads/Spread_sp0.xml", part_root("Spread", {std::move(s)})},
                  {"Stories/Story_st0.xml", part_root("Story", {story("st0", 2)})}});
}

// Makes one spread with one empty page per size, given as width and height. At least one size is
// needed, because the section added below starts at page pg0.
Bytes pages_package(const std::vector<std::array<double, 2>>& sizes, double bleed) {
  std::vector<Part> parts;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    // The size is swapped here because the bounds want the bottom edge before the right one: a
    // size of 300 by 400 becomes "0 0 400 300".
    const std::string bounds = fmt::format("0 0 {} {}", values::num(sizes[i][1]), values::num(sizes[i][0]));
    xml::El page = xml::El::make("Page").attr("Self", fmt::format("pg{}", i)).attr("GeometricBounds", bounds)
                       .attr("ItemTransform", "1 0 0 1 0 0");
    parts.push_back({fmt::format("Spreads/Spread_sp{}.xml", i),
                     part_root("Spread", {xml::El::make("Spread").attr("Self", fmt::format("sp{}", i)).child(std::move(page))})});
  }
  std::vector<std::string> names;
  for (const Part& p : parts) names.push_back(p.name);
  xml::El root = designmap(names);
  const std::string b = values::num(bleed);
  // The same bleed applies to all four sides.
  root.push(xml::El::make("DocumentPreference")
                .attr("FacingPages", "false")
                .attr("DocumentBleedTopOffset", b)
                .attr("DocumentBleedBottomOffset", b)
                .attr("DocumentBleedInsideOrLeftOffset", b)
                .attr("DocumentBleedOutsideOrRightOffset", b));
  root.push(xml::El::make("Layer").attr("Self", "ly").attr("Name", "Art"));
  // The section starts its own count at 5, so with three pages the page numbers should be 5, 6 and
  // 7.
  root.push(xml::El::make("Section").attr("Self", "sc").attr("PageStart", "pg0").attr("ContinueNumbering", "false")
                .attr("PageNumberStart", "5"));
  return package(root, parts);
}

// Writes a PDF with two blank pages as text, working out the cross-reference table from the
// string's length as it grows. The first page is 40 by 30 and has no trim box. The second is 200
// by 100 with a trim box of 130 by 70, so a reader that picks the wrong box gets a different size.
Bytes two_page_pdf() {
  // Position in the list decides the object number, starting at 1. The references "2 0 R" to "4 0
  // R" rely on that order, so an object inserted in the middle means renumbering them.
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 40 30] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /TrimBox [20 10 150 80] >>",
  };
  std::string out = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // The offset has to be taken before the object is appended. The header is 9 bytes long, so
    // object 1 starts at 9; it takes 49 bytes, so object 2 starts at 58.
    offsets.push_back(out.size());
    out += fmt::format("{} 0 obj\n{}\nendobj\n", i + 1, objects[i]);
  }
  const std::size_t xref = out.size();
  // The count is one more than the number of objects, because the table opens with the free entry
  // for object 0. Four objects give 5, and the trailer repeats that as its Size.
  out += fmt::format("xref\n0 {}\n0000000000 65535 f \n", objects.size() + 1);
  // Each entry must be exactly 20 bytes: ten digits, a space, five digits, a space, the letter,
  // and a two-byte line end made of a space and a newline. Dropping the trailing space would shift
  // every later entry.
  for (const std::size_t o : offsets) out += fmt::format("{:010} 00000 n \n", o);
  // The number after startxref is the byte position of the xref keyword, saved before the table
  // was written.
  out += fmt::format("trailer\n<< /Size {} /Root 1 0 R >>\nstartxref\n{}\n%%EOF\n", objects.size() + 1, xref);
  return {out.begin(), out.end()};
}

// Puts one rectangle with one image on a single page for each given frame. Without frames the page
// is still written, just empty.
Bytes picture_package(const std::vector<PictureFrame>& frames, std::array<double, 2> page) {
  const std::string w = values::num(page[0]), h = values::num(page[1]);
  xml::El spread = xml::El::make("Spread").attr("Self", "sp0").child(
      xml::El::make("Page").attr("Self", "pg0").attr("GeometricBounds", fmt::format("0 0 {} {}", h, w)).attr("ItemTransform", "1 0 0 1 0 0"));
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const PictureFrame& f = frames[i];
    // The box is left, top, right, bottom in page coordinates, which are also spread coordinates
    // because the transforms are identity.
    const auto [l, t, r, b] = f.box;
    xml::El points = xml::El::make("PathPointArray");
    // Uses the same corner order as frame_geometry, but writes the anchors without direction
    // handles.
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{{l, t}, {l, b}, {r, b}, {r, t}})
      points.push(xml::El::make("PathPointType").attr("Anchor", fmt::format("{} {}", values::num(x), values::num(y))));
    // The bounds give the picture's own size before scaling, with its top left corner at zero.
    xml::El props = xml::El::make("Properties").child(xml::El::make("GraphicBounds")
                                                          .attr("Left", "0")
                                                          .attr("Top", "0")
                                                          .attr("Right", values::num(f.size[0]))
                                                          .attr("Bottom", values::num(f.size[1])));
    // Embedded bytes and a link are independent of each other, so a frame can have either, both or
    // neither.
    if (!f.embedded.empty()) props.push(xml::El::make("Contents").text(base64_encode(f.embedded)));
    // The transform scales evenly and then moves the picture to the frame's top left corner. A 200
    // by 100 picture at scale 0.5 in a box starting at (10, 20) covers x from 10 to 110 and y from
    // 20 to 70, whatever the frame's right and bottom edges are.
    xml::El image = xml::El::make("Image")
                        .attr("Self", fmt::format("im{}", i))
                        .attr("ItemTransform", fmt::format("{0} 0 0 {0} {1} {2}", values::num(f.scale), values::num(l), values::num(t)))
                        .child(std::move(props));
    if (!f.uri.empty())
      image.push(xml::El::make("Link").attr("Self", fmt::format("ln{}", i)).attr("LinkResourceURI", f.uri));
    spread.push(xml::El::make("Rectangle")
                    .attr("Self", fmt::format("fr{}", i))
                    .attr("ItemTransform", "1 0 0 1 0 0")
                    .attr("ItemLayer", "ly")
                    .child(xml::El::make("Properties").child(xml::El::make("PathGeometry").child(
                        xml::El::make("GeometryPathType").attr("PathOpen", "false").child(std::move(points)))))
                    .child(std::move(image)));
  }
  std::vector<Part> parts;
  parts.push_back({"Spreads/Spread_sp0.xml", part_root("Spread", {std::move(spread)})});
  xml::El root = designmap({parts[0].name});
  root.push(xml::El::make("DocumentPreference").attr("FacingPages", "false").attr("PageWidth", w).attr("PageHeight", h));
  // Every rectangle names "ly" as its layer, so this Self has to stay the same as that ItemLayer.
  root.push(xml::El::make("Layer").attr("Self", "ly").attr("Name", "Art"));
  return package(root, parts);
}

// Builds a table of 500 cells with a header row. The number n only goes into the table's Self, so
// tables in one package need different numbers.
xml::El grid_table(std::size_t n) {
  constexpr int k_rows = 50, k_cols = 10;
  // The named table style comes from grid_styles, which has to be in the package's Styles part for
  // the reference to resolve.
  xml::El t = xml::El::make("Table").attr("Self", fmt::format("tb{}", n)).attr("AppliedTableStyle", "TableStyle/Grid")
                  .attr("HeaderRowCount", "1");
  for (int r = 0; r < k_rows; ++r) t.push(xml::El::make("Row").attr("Name", fmt::format("{}", r)).attr("MinimumHeight", "14"));
  for (int c = 0; c < k_cols; ++c) t.push(xml::El::make("Column").attr("Name", fmt::format("{}", c)).attr("SingleColumnWidth", "50"));
  // Names are column first, then row: "3:7" holds "Cell 3 of row 7", both counted from 0.
  for (int r = 0; r < k_rows; ++r)
    for (int c = 0; c < k_cols; ++c)
      t.push(xml::El::make("Cell").attr("Name", fmt::format("{}:{}", c, r)).child(xml::El::make("ParagraphStyleRange").child(
          xml::El::make("CharacterStyleRange").child(xml::El::make("Content").text(fmt::format("Cell {} of row {}", c, r))))));
  return t;
}

// Returns the cell style and the table style that grid_table relies on. The table style names the
// cell style for body cells, so the fill tint and the top inset reach a cell only through two
// references.
std::vector<xml::El> grid_styles() {
  std::vector<xml::El> out;
  out.push_back(xml::El::make("RootCellStyleGroup").attr("Self", "cg").child(
      xml::El::make("CellStyle").attr("Self", "CellStyle/Body").attr("Name", "Body").attr("TopInset", "2").attr("FillTint", "40")));
  // The fill alternates between two rows and three rows, a pattern that repeats every five.
  // Unequal counts make it visible if the two are swapped.
  out.push_back(xml::El::make("RootTableStyleGroup").attr("Self", "tg").child(
      xml::El::make("TableStyle").attr("Self", "TableStyle/Grid").attr("Name", "Grid").attr("BodyRegionCellStyle", "CellStyle/Body")
          .attr("StartRowFillCount", "2").attr("EndRowFillCount", "3").attr("StartRowFillColor", "Color/Black")));
  return out;
}

namespace {

// Shared builder behind both large packages. Writes spreads times frames_per_spread stories, one
// for each frame. All part trees are held in memory until the final package call, so memory use
// grows with the product of the sizes.
Bytes large(std::size_t spreads, std::size_t frames_per_spread, std::size_t paras_per_story, bool formatted, bool attributes,
            std::size_t table_every) {
  std::vector<Part> parts;
  if (table_every > 0) parts.push_back({"Resources/Styles.xml", part_root("Styles", grid_styles())});
  // Each spread starts its story numbers where the previous one stopped: with 4 frames per spread,
  // spread 2 shows st8 to st11. The loop below creates the same numbers from 0 up.
  for (std::size_t i = 0; i < spreads; ++i)
    parts.push_back({fmt::format("Spreads/Spread_sp{}.xml", i),
                     part_root("Spread", {spread(i, frames_per_spread, i * frames_per_spread)})});
  for (std::size_t i = 0; i < spreads * frames_per_spread; ++i) {
    xml::El s = story(fmt::format("st{}", i), paras_per_story, formatted, attributes);
    // A table_every of 0 means no tables, and testing it first also keeps the remainder from
    // dividing by zero. With 4 and ten stories, st0, st4 and st8 get a table, placed after their
    // text and numbered like the story.
    if (table_every > 0 && i % table_every == 0)
      s.push(xml::El::make("ParagraphStyleRange").child(
          xml::El::make("CharacterStyleRange").child(grid_table(i)).child(xml::El::make("Br"))));
    parts.push_back({fmt::format("Stories/Story_st{}.xml", i), part_root("Story", {std::move(s)})});
  }
  return package(parts);
}

}  // namespace

Bytes large_package(std::size_t spreads, std::size_t frames_per_spread, std::size_t paras_per_story, bool formatted,
                    bool attributes) {
  return large(spreads, frames_per_spread, paras_per_story, formatted, attributes, 0);
}

// The text is left plain so that the tables are the only addition. With table_every 0 the result
// matches large_package with both flags off.
Bytes large_package_with_tables(std::size_t spreads, std::size_t frames_per_spread, std::size_t paras_per_story,
                                std::size_t table_every) {
  return large(spreads, frames_per_spread, paras_per_story, false, false, table_every);
}

// Covers the kinds of swatch: process and spot colours in CMYK, RGB and LAB, a hidden colour, a
// tint, a gradient and a colour group. It has one blank page and no stories, so none of the
// swatches is used by an item.
Bytes swatch_package() {
  const auto color = [](std::string_view self, std::string_view name, std::string_view model, std::string_view space,
                        std::string_view value) {
    return xml::El::make("Color").attr("Self", self).attr("Name", name).attr("Model", model).attr("Space", space)
        .attr("ColorValue", value);
  };
  std::vector<xml::El> graphic;
  graphic.push_back(color("Color/Black", "Black", "Process", "CMYK", "0 0 0 100"));
  graphic.push_back(color("Color/Paper", "Paper", "Process", "CMYK", "0 0 0 0"));
  graphic.push_back(color("Color/Registration", "Registration", "Registration", "CMYK", "100 100 100 100"));
  graphic.push_back(color("Color/Teal", "Teal", "Process", "CMYK", "80 10 40 5"));
  // This name contains spaces and equals signs, so a reader can't split or trim a reference by
  // such characters.
  graphic.push_back(color("Color/C=0 M=100 Y=0 K=0", "C=0 M=100 Y=0 K=0", "Process", "CMYK", "0 100 0 0"));
  graphic.push_back(color("Color/Brick", "Brick", "Process", "RGB", "180 60 40"));
  graphic.push_back(color("Color/Sky", "Sky", "Process", "LAB", "70 -10 -30"));
  graphic.push_back(color("Color/Gold", "Gold", "Spot", "CMYK", "0 20 80 10"));
  graphic.push_back(color("Color/Hidden", "Hidden", "Process", "RGB", "0 0 255").attr("Visible", "false"));
  // The tint has no colour values of its own; it points at Teal and takes 40 percent of it.
  graphic.push_back(xml::El::make("Tint").attr("Self", "Tint/Teal 40%").attr("Name", "$ID/").attr("BaseColor", "Color/Teal")
                        .attr("TintValue", "40"));
  // The two stops mix colour spaces, since Brick is RGB and Gold is a CMYK spot colour.
  graphic.push_back(xml::El::make("Gradient").attr("Self", "Gradient/Sunset").attr("Name", "Sunset").attr("Type", "Linear")
                        .child(xml::El::make("GradientStop").attr("StopColor", "Color/Brick").attr("Location", "0"))
                        .child(xml::El::make("GradientStop").attr("StopColor", "Color/Gold").attr("Location", "100")));
  // The group refers to its swatches by Self and doesn't contain them, so Teal and Gold stay
  // listed on their own as well.
  graphic.push_back(xml::El::make("ColorGroup").attr("Self", "ColorGroup/Sea").attr("Name", "Sea").attr("IsRootColorGroup", "false")
                        .child(xml::El::make("ColorGroupSwatch").attr("SwatchItemRef", "Color/Teal"))
                        .child(xml::El::make("ColorGroupSwatch").attr("SwatchItemRef", "Color/Gold")));
  std::vector<xml::El> spreads;
  spreads.push_back(xml::El::make("Spread").attr("Self", "sp0").attr("ItemTransform", "1 0 0 1 0 0").child(
      xml::El::make("Page").attr("Self", "pg0").attr("GeometricBounds", "0 0 792 612").attr("ItemTransform", "1 0 0 1 0 0")));
  // The page size is given in a Preferences part here, not in the designmap as in the functions
  // above, so the shorter package overload is enough.
  return package({{"Resources/Preferences.xml",
                   part_root("Preferences", {xml::El::make("DocumentPreference").attr("PageWidth", "612").attr("PageHeight", "792")
                                                 .attr("FacingPages", "false")})},
                  {"Resources/Graphic.xml", part_root("Graphic", std::move(graphic))},
                  {"Spreads/Spread_sp0.xml", part_root("Spread", std::move(spreads))}});
}

// Builds two paragraphs with local overrides and no style sheet. With attributes false the same
// text is split into the same ranges but carries no settings, which gives a plain counterpart to
// compare with.
Bytes styled_package(bool attributes) {
  xml::El s = one_frame_spread();
  // The font as the format's writers put it, a property of the range.
  const auto range = [&](std::vector<std::pair<std::string_view, std::string_view>> attrs, std::string text, bool br = false,
                         std::string font = {}) {
    xml::El r = xml::El::make("CharacterStyleRange");
    if (attributes)
      for (const auto& [k, v] : attrs) r.set(k, v);
    // A font needs both the flag and a name. It is pushed ahead of the content so that Properties
    // is the range's first child.
    if (attributes && !font.empty())
      r.push(xml::El::make("Properties").child(xml::El::make("AppliedFont").attr("type", "string").text(std::move(font))));
    r.push(xml::El::make("Content").text(std::move(text)));
    if (br) r.push(xml::El::make("Br"));
    return r;
  };
  xml::El story = xml::El::make("Story").attr("Self", "st");
  // Settings on the paragraph element apply to the ranges inside it unless a range sets its own
  // value.
  const auto para = [&](std::vector<std::pair<std::string_view, std::string_view>> attrs) {
    xml::El p = xml::El::make("ParagraphStyleRange");
    if (attributes)
      for (const auto& [k, v] : attrs) p.set(k, v);
    return p;
  };
  // The size of 18 and leading of 22 are set once for the paragraph, and the ranges vary the rest.
  // The third range has no settings, so tracking, scale and shift have to fall back to their
  // defaults there.
  story.push(para({{"PointSize", "18"}, {"Leading", "22"}})
                 .child(range({{"Tracking", "40"}, {"HorizontalScale", "120"}}, "Wide words are tracked "))
                 .child(range({{"BaselineShift", "3"}, {"VerticalScale", "90"}}, "and shifted up "))
                 .child(range({}, "then set plain until the line breaks further on.", true)));
  // The tint of 50 comes from the paragraph, while font, style and size are set on the range
  // itself.
  story.push(para({{"FillTint", "50"}})
                 .child(range({{"FontStyle", "Book"}, {"PointSize", "36"}}, "Grey", false, "DejaVu Serif")));
  // The fonts the story names, listed as the format's writers list them.
  xml::El fonts = xml::El::make("FontFamily").attr("Self", "di1").attr("Name", "DejaVu Serif").child(
      xml::El::make("Font")
          .attr("Self", "di1FontnDejaVu Serif Book")
          .attr("FontFamily", "DejaVu Serif")
          .attr("Name", "DejaVu Serif Book")
          .attr("PostScriptName", "DejaVuSerif")
          .attr("Status", "Installed")
          .attr("FontStyleName", "Book")
          .attr("FontType", "TrueType"));
  // The Fonts part is written in both cases, even when attributes is false and no range names the
  // font.
  std::vector<Part> parts{{"Resources/Fonts.xml", part_root("Fonts", {std::move(fonts)})},
                          {"Spreads/Spread_sp0.xml", part_root("Spread", {std::move(s)})},
                          {"Stories/Story_st.xml", part_root("Story", {std::move(story)})}};
  std::vector<std::string> names;
  for (const Part& p : parts) names.push_back(p.name);
  xml::El root = designmap(names);
  root.push(xml::El::make("DocumentPreference").attr("FacingPages", "false").attr("PageWidth", "300").attr("PageHeight", "400"));
  root.push(xml::El::make("Layer").attr("Self", "ly").attr("Name", "Art"));
  return package(root, parts);
}

}  // namespace vt::idml::kit
