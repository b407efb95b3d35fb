/*
 * Adds form fields and embedded media to a finished PDF as an incremental update: new objects, a
 * cross-reference section and a trailer go after the existing bytes. visit turns document items
 * into page rectangles, from which collect and collect_media build the records that add_fields
 * takes. fields_tail locates the trailer, pages and catalog, writes the new objects through
 * Update, which notes each offset, and then writes changed pages, annotation arrays and the
 * catalog again under their old numbers, so that readers take the later copy. If a needed
 * structure can't be found, the whole update is given up.
 */
#include "pdf/forms.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "base/ascii.h"
#include "base/utf8.h"
#include "doc/document.h"
#include "doc/item.h"
#include "pdfread/syntax.h"
#include "pdf/transitions.h"
#include "pdf/transitions_internal.h"

namespace vt::pdf::forms {

namespace tr = transitions;

// [SECTION] collecting

void visit(const doc::Document& doc, std::span<const pipeline::Sheet> sheets,
           const std::function<bool(const doc::Item&)>& wanted,
           const std::function<void(const doc::Item&, std::size_t, const PageRect&)>& f) {
  // Sheets sharing a spread each go through its items, so an item lying across two pages is passed
  // on once per page, each time with the part inside that page's bleed.
  for (std::size_t page = 0; page < sheets.size(); ++page) {
    const auto& sheet = sheets[page];
    for (const auto& [xf, item] : pipeline::exported_items(doc, sheet.spread)) {
      if (!wanted(*item)) continue;
      // The item's box on the spread, cut to the bleed; only a positive area counts.
      const auto box = xf.transform_rect_bbox(item->bounds());
      const double x0 = std::max(box.x0, sheet.bleed.x0), x1 = std::min(box.x1, sheet.bleed.x1);
      const double y0 = std::max(box.y0, sheet.bleed.y0), y1 = std::min(box.y1, sheet.bleed.y1);
      // Written as negated comparisons so that a NaN coordinate in the item's box is skipped too.
      if (!(x1 > x0) || !(y1 > y0)) continue;
      // Spread coordinates run downwards; the page's from the media box's bottom left upwards.
      const auto& m = sheet.media;
      const double height = m.y1 - m.y0;
      // With a media box from y 10 to 110 the height is 100; an item from y 20 to 40 gets bottom
      // 100 - 30 = 70 and top 100 - 10 = 90. The lower edge on the spread, y1, gives the bottom.
      f(*item, page, PageRect{x0 - m.x0, height - (y1 - m.y0), x1 - m.x0, height - (y0 - m.y0)});
    }
  }
}

std::vector<Field> collect(const doc::Document& doc, std::span<const pipeline::Sheet> sheets) {
  std::vector<Field> out;
  visit(
      doc, sheets, [](const doc::Item& item) { return item.extras->form_field.has_value(); },
      [&](const doc::Item& item, std::size_t page, const PageRect& rect) {
        const auto& ff = *item.extras->form_field;
        // No stroke or a weight that isn't finite becomes 0, which add_field takes as no border.
        const double weight =
            item.stroke->is_none() || !std::isfinite(item.stroke->weight) ? 0.0 : item.stroke->weight;
        out.push_back(Field{ff.name, ff.value, ff.options, ff.font_size, ff.multiline, ff.required, ff.kind,
                            page, rect, weight});
      });
  return out;
}

std::vector<Media> collect_media(const doc::Document& doc, std::span<const pipeline::Sheet> sheets) {
  std::vector<Media> out;
  visit(
      doc, sheets, [](const doc::Item& item) { return item.extras->media && item.graphic() != nullptr; },
      [&](const doc::Item& item, std::size_t page, const PageRect& rect) {
        const auto* graphic = item.graphic();
        const auto asset = doc.assets->find(graphic->asset);
        // add_media dereferences the bytes without a test, so an item whose asset is absent or has
        // no bytes must not become a record.
        if (asset == doc.assets->end() || !asset->second->has_bytes()) return;
        const auto& a = *asset->second;
        const auto& m = *item.extras->media;
        out.push_back(
            Media{a.name, a.mime, a.bytes, page, rect, m.poster, m.play_on_page_load, m.looping, m.controls});
      });
  return out;
}

// [SECTION] texts

std::string pdf_string(std::string_view text) {
  // Pure ASCII goes out as a literal string with its delimiters escaped: a(b becomes (a\(b). One
  // byte above 7F sends the whole text to the hexadecimal form below.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::string out = "(";
    for (const char c : text) {
      // A bare carriage return in a literal is read as a line feed: both line ends go escaped.
      if (c == '\r') {
        out += "\\r";
      } else if (c == '\n') {
        out += "\\n";
      } else {
        if (c == '(' || c == ')' || c == '\\') out += '\\';
        out += c;
      }
    }
    return out + ")";
  }
  // FEFF marks the string as big-endian UTF-16. é gives <FEFF00E9>, and U+1F600 gives the
  // surrogate pair D83DDE00 after the mark.
  std::string out = "<FEFF";
  for (std::size_t pos = 0; pos < text.size();) {
    const auto d = base::utf8::decode(text, pos);
    // At least one byte is consumed each time, so the loop ends even if decoding reports a length
    // of 0.
    pos += std::max<std::size_t>(d.length, 1);
    const char32_t cp = d.code_point;
    const base::utf8::Utf16 u = base::utf8::to_utf16(cp);
    for (std::size_t i = 0; i < u.count; ++i) out += fmt::format("{:04X}", static_cast<std::uint32_t>(u.units[i]));
  }
  return out + ">";
}

std::string pdf_name(std::string_view text) {
  std::string out;
  for (const char c : text) {
    // Returned without a leading slash, which the caller writes. The slash and # aren't in the
    // plain set, so video/mp4 becomes video#2Fmp4 and a # in the text can't be read as an escape.
    const auto u = static_cast<unsigned char>(c);
    const bool plain = base::ascii_alnum(u) || std::string_view("!$&*+-.@^_~|").find(c) != std::string_view::npos;
    if (plain) {
      out += c;
    } else {
      out += fmt::format("#{:02X}", u);
    }
  }
  return out;
}

namespace {

// A number with `decimals` places; what cannot be written in a file (NaN, infinities) as 0, and
// -0 as 0.
double writable(double v) { return std::isfinite(v) ? v + 0.0 : 0.0; }
// Fixed notation matters because PDF numbers have no exponent form; 1e-7 comes out as 0.00.
std::string fixed2(double v) { return fmt::format("{:.2f}", writable(v)); }

}  // namespace

std::string checkbox_border(double border, double width, double height) {
  // Also catches NaN, for which the comparison is false.
  if (!(border > 0)) return {};
  // A stroke is centred on its path, so the rectangle is inset by half the border. A border of 2
  // in a 20 by 10 box gives 1 1 18 8 re, whose outer edge meets the box; a border wider than the
  // box gives a size of 0, not a negative one.
  return fmt::format("0.45 G {} w {} {} {} {} re S", fixed2(border), fixed2(border / 2), fixed2(border / 2),
                     fixed2(std::fmax(width - border, 0)), fixed2(std::fmax(height - border, 0)));
}

std::vector<std::string> exported_names(std::span<const Field> fields) {
  std::vector<std::string> out;
  std::set<std::string> used;
  std::map<std::string, std::uint64_t> next;
  for (const auto& f : fields) {
    std::string base = f.name;
    // A dot separates the levels of a field hierarchy in a PDF, so a name holding one would be
    // read as parent and child. Names are compared after this step: a.b and a_b become a_b and a_b
    // 2.
    std::replace(base.begin(), base.end(), '.', '_');
    std::string name = base;
    if (used.contains(name)) {
      // The counter is kept per base name, so a long run of equal names doesn't try every number
      // from 2 again. The loop is still needed for numbers taken by real names: x, x 2, x gives x,
      // x 2, x 3.
      auto& n = next.try_emplace(base, 2).first->second;
      do name = fmt::format("{} {}", base, n++);
      while (used.contains(name));
    }
    used.insert(name);
    out.push_back(std::move(name));
  }
  return out;
}

// [SECTION] the update

namespace {

// The update while it grows. next is the first free object number and ends up as the trailer's
// Size; written pairs each object number with its file offset; annots holds the new annotation
// numbers by page index; fields holds the widgets the catalog must list.
struct Update {
  tr::detail::Tail tail;
  std::uint64_t next;
  std::vector<std::pair<std::uint64_t, std::size_t>> written;
  std::vector<std::vector<std::uint64_t>> annots;
  std::vector<std::uint64_t> fields;

  Update(std::string_view bytes, std::uint64_t size, std::size_t pages) : tail(bytes), next(size), annots(pages) {}
  void add(std::uint64_t num, std::string_view body) {
    // The offset is taken before the text grows, because the cross-reference entry must point at
    // the object's first digit.
    written.emplace_back(num, tail.offset());
    tail.text += fmt::format("{} 0 obj\n", num);
    tail.text += body;
    tail.text += "\nendobj\n";
  }
};

std::string rect_text(const PageRect& r) {
  return fmt::format("[{} {} {} {}]", fixed2(r.left), fixed2(r.bottom), fixed2(r.right), fixed2(r.top));
}

void add_media(Update& u, const Media& m, std::uint64_t page_obj) {
  const std::uint64_t n = u.next;
  // All four numbers are reserved at once because the objects name each other: n is the file
  // stream, n + 1 its file specification, n + 2 the rendition and n + 3 the screen annotation on
  // the page.
  u.next += 4;
  const std::string name = pdf_string(m.name);
  std::string file = fmt::format("<</Type/EmbeddedFile/Subtype/{}/Length {}>>\nstream\n", pdf_name(m.mime), m.bytes->size());
  // Raw media bytes, which may include zeros. Length counts just these, not the line end before
  // endstream.
  file.append(m.bytes->begin(), m.bytes->end());
  file += "\nendstream";
  u.add(n, file);
  u.add(n + 1, fmt::format("<</Type/Filespec/F{}/UF{}/EF<</F {} 0 R>>>>", name, name, n));
  // RC is the play count, where 0 repeats without end; a clip that doesn't loop plays once.
  u.add(n + 2, fmt::format("<</Type/Rendition/S/MR/N{}/C<</Type/MediaClip/S/MCD/N{}/CT{}/D {} 0 R/P<</TF(TEMPACCESS)>>>>"
                           "/P<</BE<</C {}/RC {}>>>>>>",
                           name, name, pdf_string(m.mime), n + 1, m.controls ? "true" : "false", m.looping ? 0 : 1));
  // The action names the annotation that contains it, n + 3, as the place to play. The same action
  // serves a click through /A and, when asked for, the opening of the page through /PO.
  const std::string action = fmt::format("<</S/Rendition/OP 0/AN {} 0 R/R {} 0 R>>", n + 3, n + 2);
  u.add(n + 3, fmt::format("<</Type/Annot/Subtype/Screen/Rect{}/P {} 0 R/F 4/T{}/A{}{}>>", rect_text(m.rect), page_obj,
                           name, action, m.play_on_page_load ? fmt::format("/AA<</PO{}>>", action) : ""));
  u.annots[m.page].push_back(n + 3);
}

// The box starts at the origin, so content is drawn in the widget's own coordinates, whatever its
// place on the page.
std::string appearance(double width, double height, const std::string& content) {
  return fmt::format("<</Type/XObject/Subtype/Form/BBox[0 0 {} {}]/Length {}>>\nstream\n{}\nendstream", fixed2(width),
                     fixed2(height), content.size(), content);
}

void add_field(Update& u, const Field& f, const std::string& name, std::uint64_t page_obj) {
  const double width = f.rect.right - f.rect.left, height = f.rect.top - f.rect.bottom;
  // A size of 0 in the default appearance lets the viewer fit the text, so unusable sizes fall
  // back to that.
  const double font = std::isfinite(f.font_size) && f.font_size > 0 ? f.font_size : 0.0;
  const bool border = f.border_width > 0 && std::isfinite(f.border_width);
  // The part shared by all kinds of field. Field and widget are merged in one dictionary, and the
  // name Helv resolves through the font resources fields_tail puts in the catalog.
  const std::string widget =
      fmt::format("/Type/Annot/Subtype/Widget/T{}/Rect{}/F 4/P {} 0 R/MK<<{}/BG[1 1 1]>>{}/DA(/Helv {:.1f} Tf 0 g)",
                  pdf_string(name), rect_text(f.rect), page_obj, border ? "/BC[0.45 0.45 0.45]" : "",
                  border ? fmt::format("/BS<</W {}>>", fixed2(f.border_width)) : "/BS<</W 0>>", font);
  // Each value is a single flag bit, so they can be added: a required multiline text field gets 2
  // + 4096 = 4098.
  std::uint32_t flags = f.required ? 2 : 0;
  if (f.kind == doc::FieldKind::text_field && f.multiline) flags += 4096;
  if (f.kind == doc::FieldKind::combo_box) flags += 131072;
  std::string body;
  switch (f.kind) {
    case doc::FieldKind::text_field:
      body = fmt::format("<<{}/FT/Tx/Ff {}/V{}/DV{}>>", widget, flags, pdf_string(f.value), pdf_string(f.value));
      break;
    case doc::FieldKind::combo_box:
    case doc::FieldKind::list_box: {
      std::string options;
      for (const auto& o : f.options) {
        if (!options.empty()) options += ' ';
        options += pdf_string(o);
      }
      body = fmt::format("<<{}/FT/Ch/Ff {}/Opt[{}]/V{}>>", widget, flags, options, pdf_string(f.value));
      break;
    }
    // Written without a value, which leaves the signature field unsigned.
    case doc::FieldKind::signature: body = fmt::format("<<{}/FT/Sig>>", widget); break;
    case doc::FieldKind::check_box: {
      const std::string frame = checkbox_border(border ? f.border_width : 0, width, height);
      // The tick's line scales with the shorter side but stays at least 0.8 wide: a 20 by 10 box
      // gives 1.2, and a 5 by 5 box would give 0.6 and gets 0.8.
      const double line = std::fmax(0.12 * std::fmin(width, height), 0.8);
      // Three points joined by two lines; in a 20 by 10 box they are 4.4 5.2, 8.4 2.8 and 15.6
      // 7.6. The frame is drawn in both appearances, so the box keeps its border when unticked.
      const std::string mark =
          fmt::format("{} 0 g {} w 1 J 1 j {} {} m {} {} l {} {} l S", frame, fixed2(line), fixed2(0.22 * width),
                      fixed2(0.52 * height), fixed2(0.42 * width), fixed2(0.28 * height), fixed2(0.78 * width),
                      fixed2(0.76 * height));
      const std::uint64_t m = u.next;
      u.add(m, appearance(width, height, mark));
      u.add(m + 1, appearance(width, height, frame));
      u.next += 2;
      // Any value other than empty or Off counts as ticked. V and AS must both use a name that is
      // a key of the N dictionary below, or the viewer finds no appearance to show.
      const std::string_view state = f.value.empty() || f.value == "Off" ? "Off" : "On";
      body = fmt::format("<<{}/FT/Btn/Ff {}/V/{}/AS/{}/AP<</N<</On {} 0 R/Off {} 0 R>>>>>>", widget, flags, state, state,
                         m, m + 1);
      break;
    }
  }
  // Taken after the check box has claimed its two appearance objects, so the numbers don't
  // collide.
  const std::uint64_t num = u.next++;
  u.add(num, body);
  u.annots[f.page].push_back(num);
  u.fields.push_back(num);
}

// The page's annotation references added where its array is; false when that cannot be done.
bool add_annots(Update& u, std::string_view bytes, std::uint64_t page_obj, const std::vector<std::uint64_t>& annots) {
  const auto at = tr::object(bytes, page_obj);
  if (!at) return false;
  const std::string_view body = bytes.substr(at->start, at->end - at->start);
  std::string refs;
  // The leading space keeps the first new reference apart from whatever ends the existing array.
  for (const auto a : annots) refs += fmt::format(" {} 0 R", a);
  const auto key = body.find("/Annots");
  if (key != std::string_view::npos) {
    std::size_t p = key + 7;
    while (p < body.size() && syntax::is_ws(body[p])) ++p;
    // 1. An array in the page: the references go before its "]".
    if (p < body.size() && body[p] == '[') {
      const auto close = body.find(']', p);
      if (close == std::string_view::npos) return false;
      std::string new_body(body.substr(0, close));
      new_body += refs;
      new_body += body.substr(close);
      u.add(page_obj, tr::detail::trim(new_body));
      return true;
    }
    // 2. An array object: it is written again with them; the page stays.
    syntax::Cursor c{body, p};
    // The number read is the array's object number, as the 12 in /Annots 12 0 R. Only that object
    // is written again, under the same number, so the page's reference still holds.
    if (const auto ref = c.unsigned_number(UINT64_MAX)) {
      const auto array = tr::object(bytes, *ref);
      if (!array) return false;
      const std::string_view text = tr::detail::trim(bytes.substr(array->start, array->end - array->start));
      const auto close = text.rfind(']');
      if (close == std::string_view::npos) return false;
      u.add(*ref, fmt::format("{}{}{}", tr::detail::trim(text.substr(0, close)), refs, text.substr(close)));
      return true;
    }
  }
  // 3. No array the page step knows: one is added, in place of any other Annots entry.
  const auto new_body = tr::detail::inserted(body, fmt::format("/Annots[{}]", tr::detail::trim(refs)));
  if (!new_body) return false;
  u.add(page_obj, tr::detail::trim(*new_body));
  return true;
}

std::optional<std::string> fields_tail(std::string_view bytes, std::span<const Field> fields,
                                       std::span<const Media> media) {
  // 2-3. The trailer, the catalog and the pages.
  const auto t = tr::last_trailer(bytes);
  if (!t) return std::nullopt;
  const auto pages = tr::detail::page_numbers(bytes, *t);
  if (!pages) return std::nullopt;
  const auto catalog = tr::object(bytes, t->root);
  if (!catalog) return std::nullopt;
  // 4-6. Media, four objects each.
  Update u(bytes, t->size, pages->size());
  for (const auto& m : media)
    if (m.page < pages->size()) add_media(u, m, (*pages)[m.page]);
  // 7. The font and the fields, under names viewers keep apart.
  std::vector<Field> kept;
  for (const auto& f : fields)
    if (f.page < pages->size()) kept.push_back(f);
  std::uint64_t font = 0;
  if (!kept.empty()) {
    // Helvetica is one of the standard fonts, so it needs no font file. It is written once for all
    // fields, and not at all when there are just media.
    font = u.next++;
    u.add(font, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>");
  }
  const auto names = exported_names(kept);
  for (std::size_t i = 0; i < kept.size(); ++i) add_field(u, kept[i], names[i], (*pages)[kept[i].page]);
  // 8. The pages that got annotations.
  for (std::size_t p = 0; p < pages->size(); ++p)
    if (!u.annots[p].empty() && !add_annots(u, bytes, (*pages)[p], u.annots[p])) return std::nullopt;
  // 9. The catalog, when a field was written.
  if (!u.fields.empty()) {
    std::string list;
    for (const auto f : u.fields) list += fmt::format("{}{} 0 R", list.empty() ? "" : " ", f);
    const std::string_view body = bytes.substr(catalog->start, catalog->end - catalog->start);
    // NeedAppearances asks the viewer to draw the fields, which matters because apart from check
    // boxes they are written without an appearance.
    const auto new_body = tr::detail::inserted(
        body, fmt::format("/AcroForm<</Fields[{}]/NeedAppearances true/DA(/Helv 0 Tf 0 g)/DR<</Font<</Helv {} 0 R>>>>>>",
                          list, font));
    if (!new_body) return std::nullopt;
    u.add(t->root, tr::detail::trim(*new_body));
  }
  // Records only past the last page: no update (an empty section would be one readers refuse).
  if (u.written.empty()) return std::string();
  // 10. One subsection per object, by number.
  std::stable_sort(u.written.begin(), u.written.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // Taken before the keyword is added, as startxref must point at it. Prev leads to the former
  // section, where readers find the objects this update leaves alone.
  const std::size_t xref = u.tail.offset();
  u.tail.text += "xref\n";
  for (const auto& [num, offset] : u.written) u.tail.text += tr::detail::xref_entry(num, offset);
  // 11. The trailer, with the new Size.
  u.tail.text += fmt::format("trailer\n<</Size {}/Root {} 0 R{}{}/Prev {}>>\nstartxref\n{}\n%%EOF\n", u.next, t->root,
                             t->info, t->id, t->startxref, xref);
  // The text is a member of a local, which a plain return would copy; the move avoids that.
  return std::move(u.tail.text);
}

template <class In>
std::optional<Bytes> update(In&& pdf, std::span<const Field> fields, std::span<const Media> media) {
  // This view points into pdf, so the tail must be complete, in a string of its own, before pdf is
  // forwarded below.
  const std::string_view bytes = tr::detail::view(pdf);
  // 1. Nothing to add.
  if (fields.empty() && media.empty()) return Bytes(bytes.begin(), bytes.end());
  const auto tail = fields_tail(bytes, fields, media);
  // No tail means the file's structure couldn't be followed; an empty tail is a success that adds
  // nothing.
  if (!tail) return std::nullopt;
  return tr::detail::joined(std::forward<In>(pdf), *tail);
}

}  // namespace

std::optional<Bytes> add_fields(std::span<const std::uint8_t> pdf, std::span<const Field> fields,
                                std::span<const Media> media) {
  return update(pdf, fields, media);
}

std::optional<Bytes> add_fields(Bytes&& pdf, std::span<const Field> fields, std::span<const Media> media) {
  return update(std::move(pdf), fields, media);
}

}  // namespace vt::pdf::forms
