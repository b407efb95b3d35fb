/*
 * Builds a PresentationML package: the fixed parts, two parts per slide, and the font and media
 * files, then archives them in memory. The part builder numbers relationships by position and
 * writes the same ids into the XML that refers to them, so the order in which relationships are
 * appended is part of the format. Text parts own their strings, whereas font and media parts only
 * view the caller's bytes, which must outlive the part list. The archiving step takes that list in
 * order and stops at the first entry the ZIP writer refuses.
 */
#include "pptx/package.h"

#include <algorithm>

#include <fmt/format.h>

#include "format/zip_writer.h"
#include "pptx/xml.h"

namespace vt::pptx {

namespace {

constexpr std::string_view k_decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view k_ns_a = "http://schemas.openxmlformats.org/drawingml/2006/main";
constexpr std::string_view k_pres_ns =
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";
// Deliberately left open: each user appends its shapes, if any, and then writes the closing
// p:spTree tag itself. The root group takes shape id 1, so a slide's own shapes need other ids.
constexpr std::string_view k_empty_tree =
    "<p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr><a:xfrm>"
    "<a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/><a:chOff x=\"0\" y=\"0\"/><a:chExt cx=\"0\" cy=\"0\"/></a:xfrm>"
    "</p:grpSpPr>";

// Every text part passes through here, so its text is never empty; `write` relies on that to tell
// text parts from byte parts.
std::string part(std::string_view body) {
  std::string out(k_decl);
  out += body;
  return out;
}

// Gives each part its content type, by extension for images, fonts and relationships and by full
// name for the XML parts. The slide count must match the slide parts really added, since one
// override is written for each.
std::string content_types(std::size_t slides) {
  std::string t = fmt::format("<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">");
  // Media parts get no override, so a media name must end in one of these extensions to have a
  // type. The spelling counts: "jpeg" is listed, "jpg" is not.
  static constexpr std::pair<std::string_view, std::string_view> k_defaults[] = {
      {"rels", "application/vnd.openxmlformats-package.relationships+xml"},
      {"xml", "application/xml"},
      {"png", "image/png"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"svg", "image/svg+xml"},
      {"fntdata", "application/x-fontdata"},
  };
  for (const auto& [ext, type] : k_defaults) t += fmt::format("<Default Extension=\"{}\" ContentType=\"{}\"/>", ext, type);
  static constexpr std::pair<std::string_view, std::string_view> k_overrides[] = {
      {"/ppt/presentation.xml", "application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml"},
      {"/ppt/slideMasters/slideMaster1.xml", "application/vnd.openxmlformats-officedocument.presentationml.slideMaster+xml"},
      {"/ppt/slideLayouts/slideLayout1.xml", "application/vnd.openxmlformats-officedocument.presentationml.slideLayout+xml"},
      {"/ppt/theme/theme1.xml", "application/vnd.openxmlformats-officedocument.theme+xml"},
      {"/ppt/presProps.xml", "application/vnd.openxmlformats-officedocument.presentationml.presProps+xml"},
      {"/ppt/viewProps.xml", "application/vnd.openxmlformats-officedocument.presentationml.viewProps+xml"},
      {"/ppt/tableStyles.xml", "application/vnd.openxmlformats-officedocument.presentationml.tableStyles+xml"},
      {"/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml"},
      {"/docProps/app.xml", "application/vnd.openxmlformats-officedocument.extended-properties+xml"},
  };
  // An override wins over the default for "xml", which would otherwise label these parts as plain
  // XML.
  for (const auto& [name, type] : k_overrides) t += fmt::format("<Override PartName=\"{}\" ContentType=\"{}\"/>", name, type);
  for (std::size_t k = 1; k <= slides; ++k)
    t += fmt::format("<Override PartName=\"/ppt/slides/slide{}.xml\" "
                     "ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.slide+xml\"/>",
                     k);
  t += "</Types>";
  return part(t);
}

std::string theme() {
  std::string t = fmt::format("<a:theme xmlns:a=\"{}\" name=\"Vellumtrove\"><a:themeElements><a:clrScheme name=\"Vellumtrove\">", k_ns_a);
  static constexpr std::pair<std::string_view, std::string_view> k_colours[] = {
      {"dk1", "000000"},     {"lt1", "FFFFFF"},     {"dk2", "44546A"},     {"lt2", "E7E6E6"},
      {"accent1", "4472C4"}, {"accent2", "ED7D31"}, {"accent3", "A5A5A5"}, {"accent4", "FFC000"},
      {"accent5", "5B9BD5"}, {"accent6", "70AD47"}, {"hlink", "0563C1"},   {"folHlink", "954F72"},
  };
  // The slot name is used for both the opening and the closing tag, so each entry must be a valid
  // DrawingML colour element.
  for (const auto& [name, value] : k_colours) t += fmt::format("<a:{0}><a:srgbClr val=\"{1}\"/></a:{0}>", name, value);
  t += "</a:clrScheme><a:fontScheme name=\"Vellumtrove\"><a:majorFont><a:latin typeface=\"Arial\"/><a:ea typeface=\"\"/>"
       "<a:cs typeface=\"\"/></a:majorFont><a:minorFont><a:latin typeface=\"Arial\"/><a:ea typeface=\"\"/>"
       "<a:cs typeface=\"\"/></a:minorFont></a:fontScheme><a:fmtScheme name=\"Vellumtrove\">";
  // The schema asks for at least three entries in each style list of a theme, so one plain style
  // is repeated three times.
  const auto three = [](std::string_view one) { return fmt::format("{0}{0}{0}", one); };
  constexpr std::string_view k_fill = "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>";
  t += fmt::format("<a:fillStyleLst>{}</a:fillStyleLst>", three(k_fill));
  t += fmt::format("<a:lnStyleLst>{}</a:lnStyleLst>", three(fmt::format("<a:ln w=\"6350\">{}</a:ln>", k_fill)));
  t += fmt::format("<a:effectStyleLst>{}</a:effectStyleLst>", three("<a:effectStyle><a:effectLst/></a:effectStyle>"));
  t += fmt::format("<a:bgFillStyleLst>{}</a:bgFillStyleLst>", three(k_fill));
  t += "</a:fmtScheme></a:themeElements><a:objectDefaults/><a:extraClrSchemeLst/></a:theme>";
  return part(t);
}

std::string rel_id(std::size_t n) { return fmt::format("rId{}", n); }

}  // namespace

// The views refer to string literals and stay valid for the whole run. There is no default case,
// which lets a compiler warn when a new kind has no URI; a value outside the enumeration gives an
// empty view.
std::string_view rel_type(RelKind kind) {
  switch (kind) {
    case RelKind::office_document:
      return "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
    case RelKind::core_properties:
      return "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";
    case RelKind::extended_properties:
      return "http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties";
    case RelKind::slide_master: return "http://schemas.openxmlformats.org/officeDocument/2006/relationships/slideMaster";
    case RelKind::slide: return "http://schemas.openxmlformats.org/officeDocument/2006/relationships/slide";
    case RelKind::pres_props: return "http://schemas.openxmlformats.org/officeDocument/2006/relationships/presProps";
    case RelKind::view_props: return "http://schemas.openxmlformats.org/officeDocument/2006/relationships/viewProps";
    case RelKind::theme: return "http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme";
    case RelKind::table_styles: return "http://schemas.openxmlformats.org/officeDocument/2006/relationships/tableStyles";
    case RelKind::slide_layout: return "http://schemas.openxmlformats.org/officeDocument/2006/relationships/slideLayout";
    case RelKind::font: return "http://schemas.openxmlformats.org/officeDocument/2006/relationships/font";
    case RelKind::image: return "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
  }
  return {};
}

// Only the target is escaped. Ids are written as given and not checked for duplicates, so callers
// must pass plain, distinct ones such as "rId7".
std::string rels(std::span<const Rel> list) {
  std::string t = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (const Rel& r : list)
    t += fmt::format("<Relationship Id=\"{}\" Type=\"{}\" Target=\"{}\"/>", r.id, rel_type(r.kind), xml::esc(r.target));
  t += "</Relationships>";
  return part(t);
}

namespace package {

std::string w3c_time(std::int64_t seconds) {
  // 0000-01-01T00:00:00Z to 9999-12-31T23:59:59Z, as days from 1970 (the proleptic Gregorian calendar).
  constexpr std::int64_t k_first = -719528LL * 86400, k_last = 2932897LL * 86400 - 1;
  // Clamping first keeps the year at four digits and the later arithmetic far from overflow.
  const std::int64_t s = std::clamp(seconds, k_first, k_last);
  std::int64_t days = s / 86400, rest = s % 86400;
  // Division truncates towards zero, so times before 1970 need a borrow. For -1 second, days = 0
  // and rest = -1 become -1 and 86399, which prints 1969-12-31T23:59:59Z.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // Civil date from days since 1970-01-01.
  const std::int64_t z = days + 719468;
  // Days are now counted from 0000-03-01 and split into 400-year eras of 146097 days. January and
  // February of year 0 give a negative `z`, down to -60; the adjustment makes the division round
  // down, giving era -1.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  // The year within the era, 0 to 399, after taking out the leap days. For 1970-01-01, z = 719468
  // gives era 4, doe 135080 and yoe 369.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  // Day of a year that begins on 1 March, which puts the leap day last and keeps the month lengths
  // regular. The same example gives doy 306.
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months counted from March as 0; each run of five from March has 153 days. For doy 306, mp is
  // 10 and the day is 306 - 306 + 1 = 1.
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  // January and February close the March-based year, so they belong to the next calendar year: 369
  // + 1600 + 1 = 1970.
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", year, month, day, rest / 3600, rest / 60 % 60, rest % 60);
}

std::vector<Part> parts(std::optional<std::int64_t> created, std::span<const Slide> slides, std::span<const Media> media,
                       std::span<const EmbeddedFont> fonts, std::string_view title, std::string_view creator,
                       double width, double height) {
  const std::size_t n = slides.size();
  std::vector<Part> out;
  // Only a size hint: the fixed parts and two per slide, plus media. Font parts are not counted
  // one by one, and the vector grows if they need more.
  out.reserve(17 + 2 * n + media.size());
  const auto add = [&](std::string name, std::string text) { out.push_back({std::move(name), std::move(text), {}, true}); };

  add("[Content_Types].xml", content_types(n));
  const Rel root[] = {{"rId1", RelKind::office_document, "ppt/presentation.xml"},
                      {"rId2", RelKind::core_properties, "docProps/core.xml"},
                      {"rId3", RelKind::extended_properties, "docProps/app.xml"}};
  add("_rels/.rels", rels(root));

  // The presentation's relationships: master, slides, the four property parts, then fonts.
  std::vector<Rel> pres{{"rId1", RelKind::slide_master, "slideMasters/slideMaster1.xml"}};
  // Collects the p:sldId elements in step with the relationships, so both name the same id for a
  // slide.
  std::string slide_ids;
  for (std::size_t k = 1; k <= n; ++k) {
    // Slide k takes rId(k + 1) because the master holds rId1. Slide ids start at 256, the lowest
    // the format allows: two slides get ids 256 and 257 with rId2 and rId3.
    pres.push_back({rel_id(k + 1), RelKind::slide, fmt::format("slides/slide{}.xml", k)});
    slide_ids += fmt::format("<p:sldId id=\"{}\" r:id=\"{}\"/>", 255 + k, rel_id(k + 1));
  }
  // The four property parts follow the slides. With two slides they take rId4 to rId7, and the
  // first font gets rId8.
  pres.push_back({rel_id(n + 2), RelKind::pres_props, "presProps.xml"});
  pres.push_back({rel_id(n + 3), RelKind::view_props, "viewProps.xml"});
  pres.push_back({rel_id(n + 4), RelKind::theme, "theme/theme1.xml"});
  pres.push_back({rel_id(n + 5), RelKind::table_styles, "tableStyles.xml"});
  std::string font_list;
  // Holds pointers to the caller's font bytes; nothing is copied, and the parts are appended only
  // at the end.
  std::vector<std::pair<std::string, const doc::Bytes*>> font_parts;
  // Element names indexed by blob slot, so their order must stay that of `EmbeddedFont::blobs`.
  static constexpr std::string_view k_slots[] = {"regular", "bold", "italic", "boldItalic"};
  for (const EmbeddedFont& f : fonts) {
    font_list += fmt::format("<p:embeddedFont><p:font typeface=\"{}\"/>", xml::esc(f.name));
    for (std::size_t slot = 0; slot < f.blobs.size(); ++slot) {
      if (!f.blobs[slot]) continue;
      // File numbers count the fonts written so far, not the slots. A first family with only
      // regular and italic yields font1 and font2.
      const std::string target = fmt::format("fonts/font{}.fntdata", font_parts.size() + 1);
      // Each entry's id equals its position in the list, so size + 1 is the next free one. Adding
      // a relationship above without keeping that rule would produce duplicate ids.
      const std::string id = rel_id(pres.size() + 1);
      pres.push_back({id, RelKind::font, target});
      font_list += fmt::format("<p:{} r:id=\"{}\"/>", k_slots[slot], id);
      // Targets are relative to the ppt folder, while the archive needs the full path.
      font_parts.emplace_back("ppt/" + target, &*f.blobs[slot]);
    }
    font_list += "</p:embeddedFont>";
  }
  // The font list and the embedTrueTypeFonts attribute appear together or not at all, even if
  // families were passed but none of them held any bytes.
  const bool embedded = !font_parts.empty();
  if (embedded) font_list = fmt::format("<p:embeddedFontLst>{}</p:embeddedFontLst>", font_list);
  else font_list.clear();

  // One size serves the whole presentation; the sizes stored in the slides are not read here. The
  // clamp applies after conversion to EMU, where 72 points are 914400, the one-inch lower limit.
  // Clamping does not rescale the shapes.
  const std::int64_t cx = xml::clamp(xml::Range::slide_size, xml::emu_len(width));
  const std::int64_t cy = xml::clamp(xml::Range::slide_size, xml::emu_len(height));
  // The schema fixes the order of child elements, so the font list must sit between p:notesSz and
  // p:defaultTextStyle. The master's id and the layout's id in the master part share one number
  // space and must differ.
  add("ppt/presentation.xml",
      part(fmt::format("<p:presentation {} saveSubsetFonts=\"1\"{}><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" "
                       "r:id=\"rId1\"/></p:sldMasterIdLst><p:sldIdLst>{}</p:sldIdLst><p:sldSz cx=\"{}\" cy=\"{}\"/>"
                       "<p:notesSz cx=\"6858000\" cy=\"9144000\"/>{}<p:defaultTextStyle><a:defPPr><a:defRPr "
                       "lang=\"en-US\"/></a:defPPr></p:defaultTextStyle></p:presentation>",
                       k_pres_ns, embedded ? " embedTrueTypeFonts=\"1\"" : "", slide_ids, cx, cy, font_list)));
  add("ppt/_rels/presentation.xml.rels", rels(pres));
  add("ppt/presProps.xml", part(fmt::format("<p:presentationPr {}/>", k_pres_ns)));
  add("ppt/viewProps.xml",
      part(fmt::format("<p:viewPr {}><p:normalViewPr><p:restoredLeft sz=\"15620\"/><p:restoredTop sz=\"94660\"/>"
                       "</p:normalViewPr><p:slideViewPr><p:cSldViewPr><p:cViewPr varScale=\"1\"><p:scale><a:sx "
                       "n=\"100\" d=\"100\"/><a:sy n=\"100\" d=\"100\"/></p:scale><p:origin x=\"0\" y=\"0\"/>"
                       "</p:cViewPr></p:cSldViewPr></p:slideViewPr><p:gridSpacing cx=\"76200\" cy=\"76200\"/>"
                       "</p:viewPr>",
                       k_pres_ns)));
  // The doubled braces are format escapes that print as single ones around the style id.
  add("ppt/tableStyles.xml",
      part(fmt::format("<a:tblStyleLst xmlns:a=\"{}\" def=\"{{5C22544A-7EE6-4342-B048-85BDC9FD1C3A}}\"/>", k_ns_a)));
  // Background index 1001 selects the first entry of the theme's background fills. That fill takes
  // the colour passed here, and bg1 maps to lt1, so the background is FFFFFF. The layout's r:id
  // must match rId1 in the relationships below.
  add("ppt/slideMasters/slideMaster1.xml",
      part(fmt::format(
          "<p:sldMaster {}><p:cSld><p:bg><p:bgRef idx=\"1001\"><a:schemeClr val=\"bg1\"/></p:bgRef></p:bg>{}"
          "</p:spTree></p:cSld><p:clrMap bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\" accent1=\"accent1\" "
          "accent2=\"accent2\" accent3=\"accent3\" accent4=\"accent4\" accent5=\"accent5\" accent6=\"accent6\" "
          "hlink=\"hlink\" folHlink=\"folHlink\"/><p:sldLayoutIdLst><p:sldLayoutId id=\"2147483649\" r:id=\"rId1\"/>"
          "</p:sldLayoutIdLst><p:txStyles><p:titleStyle><a:lvl1pPr><a:defRPr sz=\"4400\"/></a:lvl1pPr></p:titleStyle>"
          "<p:bodyStyle><a:lvl1pPr><a:defRPr sz=\"1800\"/></a:lvl1pPr></p:bodyStyle><p:otherStyle><a:lvl1pPr>"
          "<a:defRPr sz=\"1800\"/></a:lvl1pPr></p:otherStyle></p:txStyles></p:sldMaster>",
          k_pres_ns, k_empty_tree)));
  const Rel master[] = {{"rId1", RelKind::slide_layout, "../slideLayouts/slideLayout1.xml"},
                        {"rId2", RelKind::theme, "../theme/theme1.xml"}};
  add("ppt/slideMasters/_rels/slideMaster1.xml.rels", rels(master));
  // An empty layout that takes its colour mapping from the master. Every slide refers to it.
  add("ppt/slideLayouts/slideLayout1.xml",
      part(fmt::format("<p:sldLayout {} type=\"blank\" preserve=\"1\"><p:cSld name=\"Blank\">{}</p:spTree></p:cSld>"
                       "<p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sldLayout>",
                       k_pres_ns, k_empty_tree)));
  // Master and layout point at each other, each through its own relationships part, so rId1 means
  // something different in each.
  const Rel layout[] = {{"rId1", RelKind::slide_master, "../slideMasters/slideMaster1.xml"}};
  add("ppt/slideLayouts/_rels/slideLayout1.xml.rels", rels(layout));
  add("ppt/theme/theme1.xml", theme());

  for (std::size_t k = 1; k <= n; ++k) {
    const Slide& s = slides[k - 1];
    // An unnamed slide gets no attribute at all rather than an empty one.
    const std::string name = s.name.empty() ? std::string() : fmt::format(" name=\"{}\"", xml::esc(s.name));
    // The slide's XML goes in unescaped between the tree's header and its closing tag. It must be
    // well-formed and may use only the a, r and p prefixes unless it declares others itself.
    add(fmt::format("ppt/slides/slide{}.xml", k),
        part(fmt::format("<p:sld {}><p:cSld{}>{}{}</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/>"
                         "</p:clrMapOvr></p:sld>",
                         k_pres_ns, name, k_empty_tree, s.xml)));
    // The layout takes rId1 on every slide. The slide's own relationships follow unchanged,
    // because its XML already refers to their ids.
    std::vector<Rel> own{{"rId1", RelKind::slide_layout, "../slideLayouts/slideLayout1.xml"}};
    own.insert(own.end(), s.rels.begin(), s.rels.end());
    add(fmt::format("ppt/slides/_rels/slide{}.xml.rels", k), rels(own));
  }

  // An empty title or creator and a missing creation time leave their elements out.
  std::string core =
      "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">";
  if (!title.empty()) core += fmt::format("<dc:title>{}</dc:title>", xml::esc(title));
  if (!creator.empty()) core += fmt::format("<dc:creator>{}</dc:creator>", xml::esc(creator));
  if (created) core += fmt::format("<dcterms:created xsi:type=\"dcterms:W3CDTF\">{}</dcterms:created>", w3c_time(*created));
  core += "</cp:coreProperties>";
  add("docProps/core.xml", part(core));
  add("docProps/app.xml",
      part(fmt::format("<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
                       "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
                       "<Application>Pellam Layout</Application><Slides>{}</Slides><PresentationFormat>Custom"
                       "</PresentationFormat></Properties>",
                       n)));

  // These entries leave the text empty and view the caller's bytes, so `fonts` and `media` must
  // stay alive and unchanged while the list is used.
  for (const auto& [name, blob] : font_parts) out.push_back({name, {}, *blob, true});
  // SVG is text and shrinks well, whereas PNG, JPEG and GIF data is already compressed and is
  // stored as it is. The test is case-sensitive.
  for (const Media& m : media) out.push_back({"ppt/media/" + m.name, {}, m.data, m.name.ends_with(".svg")});
  return out;
}

std::expected<doc::Bytes, std::string> write(std::optional<std::int64_t> created, std::span<const Slide> slides,
                                             std::span<const Media> media, std::span<const EmbeddedFont> fonts,
                                             std::string_view title, std::string_view creator, double width,
                                             double height) {
  const std::vector<Part> list = parts(created, slides, media, fonts, title, creator, width, height);
  // An estimate for the output buffer: text is taken to shrink to a third and bytes not at all.
  // Names count twice because ZIP repeats them in the central directory, and 128 covers the fixed
  // headers of an entry.
  std::size_t expected = 4096;
  for (const Part& p : list) expected += p.text.size() / 3 + p.bytes.size() + 2 * p.name.size() + 128;
  format::ZipWriter zip(expected);
  for (const Part& p : list) {
    // The bytes are used only when the text is empty. The text view points into `list`, which
    // lives until the archive is finished.
    const std::span<const std::uint8_t> data =
        p.text.empty() ? p.bytes : std::span(reinterpret_cast<const std::uint8_t*>(p.text.data()), p.text.size());
    // The first refused entry ends the work; its error text is returned and the unfinished archive
    // is dropped.
    if (auto added = zip.add(p.name, data, p.deflate); !added) return std::unexpected(std::move(added.error()));
  }
  return zip.finish();
}

}  // namespace package

}  // namespace vt::pptx
