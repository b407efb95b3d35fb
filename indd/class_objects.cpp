// The class-object dispatcher: the class table walked once, each resource object handed to its
// decoder by class; objects of a class without a row are passed over.
#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "indd/document.h"
#include "indd/model/cjk.h"
#include "indd/model/font.h"

namespace vt::indd::model::reader {

namespace {

// Class ids the handler table below is keyed by. Ids that share a handler with others, such as the
// further group classes and the CJK tables, stand in the table as bare numbers.
constexpr std::uint32_t k_dispatch_style = 0x205;
constexpr std::uint32_t k_dispatch_group = 0xCA8B;
constexpr std::uint32_t k_dispatch_object_style = 0x1B901;
constexpr std::uint32_t k_dispatch_none_swatch = 0x6E0B;
constexpr std::uint32_t k_dispatch_swatch = 0x1F05;
constexpr std::uint32_t k_dispatch_ink = 0x1F07;
constexpr std::uint32_t k_dispatch_color_group = 0x1F39;
constexpr std::uint32_t k_dispatch_gradient = 0x5503;
constexpr std::uint32_t k_dispatch_xml_tag = 0xBF19;
constexpr std::uint32_t k_dispatch_text_variable = 0xCAB4;
constexpr std::uint32_t k_dispatch_xref_format = 0x1355E;
constexpr std::uint32_t k_dispatch_hyperlink = 0x13501;
constexpr std::uint32_t k_dispatch_text_source = 0x13502;
constexpr std::uint32_t k_dispatch_item_source = 0x13503;
constexpr std::uint32_t k_dispatch_text_destination = 0x13504;
constexpr std::uint32_t k_dispatch_page_destination = 0x13505;
constexpr std::uint32_t k_dispatch_url_destination = 0x13506;
constexpr std::uint32_t k_dispatch_bookmark = 0x1354C;
constexpr std::uint32_t k_dispatch_external_destination = 0x13552;
constexpr std::uint32_t k_dispatch_language = 0x2D07;
constexpr std::uint32_t k_dispatch_font_family = 0x3E03;
constexpr std::uint32_t k_dispatch_composite_font = 0xCB02;
constexpr std::uint32_t k_dispatch_composite_entry = 0xCB03;
constexpr std::uint32_t k_dispatch_table_style = 0xB63F;
constexpr std::uint32_t k_dispatch_cell_style = 0x2021A;

using ClassHandler = Result<void> (*)(Reader&, document::ClassObjects&, std::uint32_t uid, std::uint32_t class_id);

// The shape most handlers here follow. The outer Result tells a failed read, which goes up to the
// caller; the optional inside it tells an object that yields nothing, which is passed over without
// an error. Handlers that fill `out` themselves store only after their last error check, so a
// failure leaves no half-made entry behind.
Result<void> read_style(Reader& r, document::ClassObjects& out, std::uint32_t uid, std::uint32_t) {
  auto s = r.style_object(uid);
  if (!s) return std::unexpected(s.error());
  // The first dereference opens the Result, the second the optional, so the style is moved out,
  // not copied. A second store under the same uid would replace the first.
  if (*s) out.styles.insert_or_assign(uid, std::move(**s));
  return {};
}

// Serves five rows of the table, so the class id is passed on to tell the reader which sort of
// group it has. There is no empty outcome here: a group that reads without error is stored.
Result<void> read_group(Reader& r, document::ClassObjects& out, std::uint32_t uid, std::uint32_t class_id) {
  auto g = r.style_group(uid, class_id);
  if (!g) return std::unexpected(g.error());
  out.style_groups.insert_or_assign(uid, std::move(*g));
  return {};
}

Result<void> read_object_style(Reader& r, document::ClassObjects& out, std::uint32_t uid, std::uint32_t) {
  auto s = r.object_styles(uid);
  if (!s) return std::unexpected(s.error());
  if (*s) out.object_styles.insert_or_assign(uid, std::move(**s));
  return {};
}

// Nothing is decoded: the class alone settles the reference, so the reader goes unused. The walk
// in class_objects still asks that the object be present before it gets here.
Result<void> none_swatch(Reader&, document::ClassObjects& out, std::uint32_t uid, std::uint32_t) {
  out.swatch_refs.insert_or_assign(uid, "Swatch/None");
  return {};
}

// The reader method is given the whole of `out` and does its own storing, so what is kept, and
// under which key, is settled there; read_gradient works the same way.
Result<void> read_swatch(Reader& r, document::ClassObjects& out, std::uint32_t uid, std::uint32_t) {
  return r.swatch(out, uid);
}

Result<void> read_gradient(Reader& r, document::ClassObjects& out, std::uint32_t uid, std::uint32_t) {
  return r.gradient(out, uid);
}

Result<void> read_ink(Reader& r, document::ClassObjects& out, std::uint32_t uid, std::uint32_t) {
  auto ink = r.ink(uid);
  if (!ink) return std::unexpected(ink.error());
  // Inks go into a list, not a map by uid, so their order is the order of the calls, and a second
  // call for the same uid would append a second ink. In class_objects the first_time check stands
  // in the way of that.
  if (*ink) out.inks.push_back(std::move(**ink));
  return {};
}

// Here the reader only fetches the object record; the decoding is done by the model type's own
// static read, as it is for text variables and cross-reference formats.
Result<void> read_color_group(Reader& r, document::ClassObjects& out, std::uint32_t uid, std::uint32_t) {
  auto o = r.object(uid);
  if (!o) return std::unexpected(o.error());
  auto g = color::ColorGroup::read(uid, **o);
  if (!g) return std::unexpected(g.error());
  if (*g) out.color_groups.insert_or_assign(uid, std::move(**g));
  return {};
}

Result<void> read_xml_tag(Reader& r, document::ClassObjects& out, std::uint32_t uid, std::uint32_t) {
  auto tag = r.xml_tag(uid);
  if (!tag) return std::unexpected(tag.error());
  if (!*tag) return {};
  // The name has to be copied into the map before the next line moves the whole tag away; swapped,
  // the map would be given a moved-from name.
  out.xml_tag_names.insert_or_assign(uid, (*tag)->name);
  out.xml_tags.push_back(std::move(**tag));
  return {};
}

Result<void> read_text_variable(Reader& r, document::ClassObjects& out, std::uint32_t uid, std::uint32_t) {
  auto o = r.object(uid);
  if (!o) return std::unexpected(o.error());
  auto v = variable::TextVariable::read(uid, **o);
  if (!v) return std::unexpected(v.error());
  if (*v) out.text_variables.push_back(std::move(**v));
  return {};
}

Result<void> read_xref_format(Reader& r, document::ClassObjects& out, std::uint32_t uid, std::uint32_t) {
  auto o = r.object(uid);
  if (!o) return std::unexpected(o.error());
  auto f = xref::CrossReferenceFormat::read(uid, **o);
  if (!f) return std::unexpected(f.error());
  if (*f) out.xref_formats.insert_or_assign(uid, std::move(**f));
  return {};
}

// An object record's decoder of the hyperlink family: none leaves the object out silently.
template <class T, class Decode>
Result<std::optional<T>> decode(Reader& r, std::uint32_t uid, Decode&& read) {
  // The record is dereferenced with no null test, and `read` runs only once the fetch has
  // succeeded. A fetch error and a decode error leave by the same Result, so callers check once
  // for both.
  auto o = r.object(uid);
  if (!o) return std::unexpected(o.error());
  return read(**o);
}

Result<void> read_hyperlink(Reader& r, document::ClassObjects& out, std::uint32_t uid, std::uint32_t) {
  // Hyperlink::read is the one decoder in this family that also takes the reader's `major`.
  const std::uint32_t major = r.major;
  auto h = decode<hyperlink::Hyperlink>(r, uid, [&](const object::Object& o) { return hyperlink::Hyperlink::read(uid, o, major); });
  if (!h) return std::unexpected(h.error());
  if (*h) out.hyperlinks.push_back(std::move(**h));
  return {};
}

Result<void> read_text_source(Reader& r, document::ClassObjects& out, std::uint32_t uid, std::uint32_t) {
  auto s = decode<hyperlink::TextSource>(r, uid, [&](const object::Object& o) { return hyperlink::TextSource::read(uid, o); });
  if (!s) return std::unexpected(s.error());
  if (*s) out.text_sources.insert_or_assign(uid, std::move(**s));
  return {};
}

Result<void> read_item_source(Reader& r, document::ClassObjects& out, std::uint32_t uid, std::uint32_t) {
  auto s = decode<hyperlink::PageItemSource>(r, uid,
                                             [&](const object::Object& o) { return hyperlink::PageItemSource::read(uid, o); });
  if (!s) return std::unexpected(s.error());
  if (*s) out.page_item_sources.push_back(std::move(**s));
  return {};
}

Result<void> read_bookmark(Reader& r, document::ClassObjects& out, std::uint32_t uid, std::uint32_t) {
  auto b = decode<hyperlink::Bookmark>(r, uid, [&](const object::Object& o) { return hyperlink::Bookmark::read(uid, o); });
  if (!b) return std::unexpected(b.error());
  if (*b) out.bookmarks.insert_or_assign(uid, std::move(**b));
  return {};
}

// The linked document's name is the link's last path step, percent-decoded; the zoom a view
// cannot take is warned about and kept (the writer leaves it out).
Result<void> read_destination(Reader& r, document::ClassObjects& out, std::uint32_t uid, std::uint32_t class_id) {
  // Four destination classes share this handler; the class id tells Destination::read which kind
  // to build, and the kind is then held in a variant.
  auto d = decode<hyperlink::Destination>(r, uid,
                                          [&](const object::Object& o) { return hyperlink::Destination::read(o, class_id); });
  if (!d) return std::unexpected(d.error());
  if (!*d) return {};
  hyperlink::Destination& dest = **d;
  // Only an external page destination that has a link needs a second object. An error reading that
  // link gives up the whole destination, while a link that comes back empty leaves the destination
  // in place with its document name untouched.
  if (auto* x = std::get_if<hyperlink::ExternalPageDestination>(&dest.kind); x && x->linked) {
    auto link = r.link(x->link);
    if (!link) return std::unexpected(link.error());
    if (*link) {
      // A view into the link record, which stays alive in `link` until the name has been built.
      const std::string_view uri = (*link)->link.uri;
      const std::size_t slash = uri.rfind('/');
      // "docs/My%20Book" has its last slash at 4, so "My%20Book" is cut out and decoded to "My
      // Book". The cut comes before the decoding, so an encoded slash (%2F) inside the name does
      // not split it. Without a slash the whole text is taken.
      std::string name = document::percent_decode(slash == std::string_view::npos ? uri : uri.substr(slash + 1));
      // A link that ends in a slash leaves an empty last step, which is stored as no name and not
      // as an empty one.
      x->document_name = name.empty() ? std::nullopt : std::optional(std::move(name));
    }
  }
  if (const auto* p = std::get_if<hyperlink::PageDestination>(&dest.kind); p && !p->zoom_valid)
    r.warn(fmt::format("destination {}: view zoom is outside 5–4000 %; left out", uid));
  out.destinations.push_back(std::move(dest));
  return {};
}

Result<void> read_language(Reader& r, document::ClassObjects& out, std::uint32_t uid, std::uint32_t) {
  auto l = r.language(uid);
  if (!l) return std::unexpected(l.error());
  if (!*l) return {};
  // The name is recorded even when the object gives no full language record, so a lookup by uid
  // can still find it; only the list below depends on the record being there.
  out.language_names.insert_or_assign(uid, (*l)->name);
  if ((*l)->language) out.languages.push_back(std::move(*(*l)->language));
  return {};
}

Result<void> read_font_family(Reader& r, document::ClassObjects& out, std::uint32_t uid, std::uint32_t) {
  auto f = r.font_family(uid);
  if (!f) return std::unexpected(f.error());
  if (*f) out.fonts.insert_or_assign(uid, std::move(**f));
  return {};
}

Result<void> read_composite_font(Reader& r, document::ClassObjects& out, std::uint32_t uid, std::uint32_t) {
  auto f = decode<cjk::CompositeFont>(r, uid, [](const object::Object& o) { return cjk::CompositeFont::read(o); });
  if (!f) return std::unexpected(f.error());
  // CompositeFont::read is not given the uid, so it is joined to the name and entries here.
  if (*f) out.composite_fonts.push_back({uid, std::move((*f)->name), std::move((*f)->entries)});
  return {};
}

Result<void> read_composite_entry(Reader& r, document::ClassObjects& out, std::uint32_t uid, std::uint32_t) {
  auto e = decode<cjk::CompositeFontEntry>(r, uid, [&](const object::Object& o) { return cjk::CompositeFontEntry::read(uid, o); });
  if (!e) return std::unexpected(e.error());
  if (*e) out.composite_font_entries.insert_or_assign(uid, std::move(**e));
  return {};
}

// Eight classes share this handler, and CjkTable::read is given the class id to tell them apart.
Result<void> read_cjk_table(Reader& r, document::ClassObjects& out, std::uint32_t uid, std::uint32_t class_id) {
  auto t = decode<cjk::CjkTable>(r, uid, [&](const object::Object& o) { return cjk::CjkTable::read(uid, class_id, o); });
  if (!t) return std::unexpected(t.error());
  if (*t) out.cjk_tables.push_back(std::move(**t));
  return {};
}

// A table style keeps its attributes in chunk 0xB667, a cell style in 0x20253.
template <std::uint32_t AttrsTag, bool Cell>
Result<void> read_table_style(Reader& r, document::ClassObjects& out, std::uint32_t uid, std::uint32_t) {
  // The two template arguments must agree: 0xB667 goes with Cell false, 0x20253 with Cell true.
  // Cell picks the target maps, and the style and its values are stored under the same uid in a
  // pair of maps, so one can be found from the other. Picking a map with the conditional relies on
  // both being of one type.
  auto s = r.table_style(uid, AttrsTag);
  if (!s) return std::unexpected(s.error());
  if (!*s) return {};
  (Cell ? out.cell_styles : out.table_styles).insert_or_assign(uid, std::move((*s)->style));
  (Cell ? out.cell_style_values : out.table_style_values).insert_or_assign(uid, std::move((*s)->values));
  return {};
}

// One row of the dispatch table. Handlers are plain function pointers of one signature, which lets
// the table be constexpr and is why many of them leave the class id unnamed.
struct ClassRow {
  std::uint32_t class_id;
  ClassHandler handler;
};

// Sorted by class id for the binary search.
constexpr std::array k_handlers = {
    ClassRow{k_dispatch_style, read_style},
    ClassRow{k_dispatch_swatch, read_swatch},
    ClassRow{k_dispatch_ink, read_ink},
    ClassRow{k_dispatch_color_group, read_color_group},
    ClassRow{k_dispatch_language, read_language},
    ClassRow{k_dispatch_font_family, read_font_family},
    ClassRow{0x4203, read_cjk_table},
    ClassRow{0x4204, read_cjk_table},
    ClassRow{0x4206, read_cjk_table},
    ClassRow{0x4209, read_cjk_table},
    ClassRow{0x420A, read_cjk_table},
    ClassRow{0x42B4, read_cjk_table},
    ClassRow{0x42B5, read_cjk_table},
    ClassRow{0x42B6, read_cjk_table},
    ClassRow{k_dispatch_gradient, read_gradient},
    ClassRow{k_dispatch_none_swatch, none_swatch},
    ClassRow{k_dispatch_table_style, read_table_style<0xB667, false>},
    ClassRow{k_dispatch_xml_tag, read_xml_tag},
    ClassRow{k_dispatch_group, read_group},
    ClassRow{0xCA8C, read_group},
    ClassRow{k_dispatch_text_variable, read_text_variable},
    ClassRow{k_dispatch_composite_font, read_composite_font},
    ClassRow{k_dispatch_composite_entry, read_composite_entry},
    ClassRow{0x1044F, read_group},
    ClassRow{k_dispatch_hyperlink, read_hyperlink},
    ClassRow{k_dispatch_text_source, read_text_source},
    ClassRow{k_dispatch_item_source, read_item_source},
    ClassRow{k_dispatch_text_destination, read_destination},
    ClassRow{k_dispatch_page_destination, read_destination},
    ClassRow{k_dispatch_url_destination, read_destination},
    ClassRow{k_dispatch_bookmark, read_bookmark},
    ClassRow{k_dispatch_external_destination, read_destination},
    ClassRow{k_dispatch_xref_format, read_xref_format},
    ClassRow{k_dispatch_object_style, read_object_style},
    ClassRow{0x1B972, read_group},
    ClassRow{k_dispatch_cell_style, read_table_style<0x20253, true>},
    ClassRow{0x20241, read_group},
};
// A row put in out of order stops the build here; otherwise the binary search could miss rows
// without a word. Equal ids would pass this check, but the search would reach only the first of
// them.
static_assert(std::ranges::is_sorted(k_handlers, {}, &ClassRow::class_id));

}  // namespace

// Decodes a single object. Unlike the walk below, it neither looks for the object first nor guards
// against a repeated uid, and it returns a decoder's error instead of turning it into a warning.
Result<void> Reader::class_object(document::ClassObjects& out, std::uint32_t uid, std::uint32_t class_id) {
  const auto row = std::ranges::lower_bound(k_handlers, class_id, {}, &ClassRow::class_id);
  // lower_bound gives the first row not below the id, which need not be a match: 0x4205 lands on
  // the row for 0x4206 and counts as unknown. An id above the last row gives end(), so that test
  // must come before the row is read.
  if (row == k_handlers.end() || row->class_id != class_id) return {};
  return row->handler(*this, out, uid, class_id);
}

// Handlers run in the order in which the database lists its classes, not in table order, so a
// handler cannot count on another class's results already being in `out`.
Result<document::ClassObjects> Reader::class_objects() {
  document::ClassObjects out;
  for (const database::ClassEntry& entry : db().classes()) {
    // Looked up here as well as in class_object, so that objects of a class without a row are
    // never fetched.
    const auto row = std::ranges::lower_bound(k_handlers, entry.class_id, {}, &ClassRow::class_id);
    if (row == k_handlers.end() || row->class_id != entry.class_id) continue;
    // Fetched through the cache, so the decoder's own reads find it there.
    auto o = object_if_listed(entry.uid);
    // An error at this point ends the walk and loses everything gathered so far, whereas a
    // decoder's error further down costs only its own object.
    if (!o) return std::unexpected(o.error());
    // An entry can be in the class table and have no object behind it; the handlers dereference
    // what they fetch, so such entries must stop here.
    if (*o == nullptr) continue;
    if (!first_time(Once::class_object, entry.uid)) continue;
    // A decoder's failure becomes a warning with the uid, class and reason, and the walk goes on
    // to the next entry.
    if (auto done = class_object(out, entry.uid, entry.class_id); !done)
      warn(fmt::format("object {} (class {:#x}) left out: {}", entry.uid, entry.class_id, done.error().text()));
  }
  return out;
}

}  // namespace vt::indd::model::reader
