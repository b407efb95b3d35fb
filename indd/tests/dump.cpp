/*
 * Turns an assembled document into one JSON text with a fixed order of fields, so that two
 * documents can be compared as strings. Small helpers each return a finished fragment, and dump()
 * joins the fragments; page items and stories are built recursively from the same helpers. No
 * state is kept between calls. Many parts are reduced to a uid or a count, so a difference inside
 * them does not show in the text.
 */
#include "indd/tests/dump.h"

#include <fmt/format.h>

#include "indd/idml/format.h"

namespace vt::indd::tests {

namespace {

using namespace model;

std::string quote(std::string_view s) {
  std::string out = "\"";
  for (const char c : s) {
    if (c == '"' || c == '\\')
      out += {'\\', c};
    else if (static_cast<unsigned char>(c) < 0x20)
      out += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
    else
      out += c;
  }
  return out + "\"";
}

// An absent value is written as null, which keeps it apart from 0 or an empty string. The choice
// has to be made at compile time, because quote() would not compile for a number. Doubles get the
// default formatting of fmt here, not idml::format::num.
template <class T>
std::string opt(const std::optional<T>& v) {
  if (!v) return "null";
  if constexpr (std::is_same_v<T, std::string>)
    return quote(*v);
  else
    return fmt::format("{}", *v);
}

// The callback must return a complete JSON fragment, as nothing is quoted or escaped here. An
// empty list gives [].
template <class List, class F>
std::string list(const List& l, F f) {
  std::string out = "[";
  bool first = true;
  for (const auto& v : l) {
    if (!first) out += ",";
    first = false;
    out += f(v);
  }
  return out + "]";
}

std::string uids(const std::vector<std::uint32_t>& l) {
  return list(l, [](std::uint32_t v) { return fmt::format("{}", v); });
}

// In these format strings a doubled brace prints one brace and {} is a slot. The slots are filled
// by position, so a new key needs its argument at the same place in the list.
std::string graphic(const item::Graphic& g) {
  return fmt::format(R"({{"uid":{},"kind":{},"preview":{}}})", g.uid, g.kind, opt(g.preview));
}

// Calls itself for children and for the items in form states, so a nested group is written out in
// full at its place in the tree.
std::string page_item(const item::PageItem& it) {
  // Each kind is picked by type at compile time and returns from its own branch. A kind added to
  // the variant needs a branch as well: a lambda that reaches its end without returning a string
  // is undefined behaviour.
  const std::string kind = std::visit(
      [](const auto& k) -> std::string {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, item::Shape>) return fmt::format(R"({{"shape":{}}})", k.code);
        // This literal does not go through fmt, so its braces are single. The members of a group
        // are not repeated here; they appear under the children of the item.
        if constexpr (std::is_same_v<K, item::Group>) return R"({"group":{}})";
        if constexpr (std::is_same_v<K, item::TextFrame>)
          return fmt::format(R"({{"text_frame":{{"story":{},"previous":{},"next":{}}}}})", opt(k.story), opt(k.previous),
                             opt(k.next));
        // The states form a list of lists, one inner list of page items for each state, so an
        // empty state still shows as [].
        if constexpr (std::is_same_v<K, item::Form>)
          return fmt::format(R"({{"form":{{"kind":{},"states":{}}}}})", static_cast<int>(k.kind),
                             list(k.states, [](const item::FormState& s) { return list(s.items, page_item); }));
        if constexpr (std::is_same_v<K, item::EpsText>) return R"({"eps_text":{}})";
      },
      it.kind);
  const auto& m = it.transform;
  return fmt::format(R"({{"uid":{},"kind":{},"transform":[{},{},{},{},{},{}],"layer":{},"graphics":{},"media":{},"children":{}}})",
                     it.uid, kind, idml::format::num(m.a), idml::format::num(m.b), idml::format::num(m.c),
                     idml::format::num(m.d), idml::format::num(m.tx), idml::format::num(m.ty), opt(it.layer),
                     list(it.graphics, graphic), list(it.media, [](const media::Media& md) {
                       return fmt::format(R"({{"uid":{},"poster":{}}})", md.uid,
                                          md.poster ? graphic(*md.poster) : std::string("null"));
                     }),
                     list(it.children, page_item));
}

std::string spread_of(const spread::Spread& s) {
  return fmt::format(R"({{"uid":{},"items":{}}})", s.uid, list(s.items, page_item));
}

// Attributes are given only as a number of records. A run without attributes and one with an empty
// set both print 0, and a changed attribute value is not visible.
std::string run_of(const story::TextRun& r) {
  return fmt::format(R"({{"text":{},"start":{},"paragraph":{},"para_style":{},"char_style":{},"para_attrs":{},"char_attrs":{}}})",
                     quote(r.text), r.start, r.paragraph, opt(r.para_style), opt(r.char_style),
                     r.para_attrs ? r.para_attrs->records.size() : 0, r.char_attrs ? r.char_attrs->records.size() : 0);
}

// A position map as an object: each entry's value through `f`.
template <class Map, class F>
std::string by_position(const Map& m, F f) {
  // The keys are quoted because JSON requires strings there, as in {"7":…,"40":…}. Entries follow
  // the iteration order of the map, so the text is repeatable only for maps with a stable order. A
  // size above 1 means that something already follows the opening brace, and a comma is due.
  std::string out = "{";
  for (const auto& [at, v] : m) out += fmt::format(R"({}"{}":{})", out.size() > 1 ? "," : "", at, f(v));
  return out + "}";
}

// Builds the parts of the story as separate strings first and joins them in the last statement. It
// serves the listed stories and the XML backing story alike.
std::string story_of(const story::Story& s) {
  const std::string anchored = by_position(s.anchored, [](const auto& items) { return list(items, page_item); });
  const std::string tables = by_position(s.tables, [](const table::Table& t) {
    const std::string rows = list(t.rows, [](const table::Row& r) {
      return fmt::format(R"({{"height":{},"minimum":{},"attrs":{}}})", opt(r.height), opt(r.minimum_height), r.attrs.records.size());
    });
    // Keeps the two levels of the grid, with null where a position holds no value. The cells are
    // written separately with their own row, column and span, so the two can be checked against
    // each other.
    const std::string grid = list(t.grid, [](const auto& row) { return list(row, [](const auto& f) { return opt(f); }); });
    const std::string formats = list(t.cell_formats, [](const table::CellFormat& f) {
      return fmt::format(R"({{"attrs":{},"priority":{},"style":{}}})", f.attrs.records.size(), f.priority, f.cell_style);
    });
    return fmt::format(
        R"({{"uid":{},"rows":{},"widths":{},"grid":{},"formats":{},"style":{},"header":{},"footer":{},"rtl":{},"attrs":{},"cells":{}}})",
        t.uid, rows, list(t.column_widths, [](double w) { return fmt::format("{}", w); }), grid, formats, opt(t.style),
        t.header_rows, t.footer_rows, t.right_to_left, t.attrs.records.size(), list(t.cells, [](const table::Cell& c) {
          // Both pairs put the row before the column: a cell at row 2, column 0 that spans one row
          // and three columns prints "at":[2,0] and "span":[1,3].
          return fmt::format(R"({{"uid":{},"at":[{},{}],"span":[{},{}],"width":{},"format":{},"graphic":{},"items":{},"runs":{}}})",
                             c.uid, c.row, c.column, c.row_span, c.column_span, opt(c.layout_width), opt(c.format),
                             c.graphic, list(c.items, page_item), list(c.runs, run_of));
        }));
  });
  const std::string notes = by_position(s.notes, [](const story::Note& n) {
    return fmt::format(R"({{"uid":{},"user":{},"created":{},"modified":{},"runs":{}}})", n.uid, quote(n.user), n.created,
                       n.modified, list(n.runs, run_of));
  });
  // This is a run of key and value pairs without braces around it, because it is spliced into the
  // story object below. It is not valid JSON by itself.
  const std::string owned = fmt::format(
      R"("footnotes":{},"deletions":{})",
      by_position(s.footnotes, [](const story::Footnote& f) { return fmt::format(R"({{"uid":{},"runs":{}}})", f.uid, list(f.runs, run_of)); }),
      by_position(s.deletions, [](const auto& l) {
        // One position can hold several deletions, so the value is a list, while a footnote
        // position holds a single object.
        return list(l, [](const story::Deletion& d) { return fmt::format(R"({{"uid":{},"runs":{}}})", d.uid, list(d.runs, run_of)); });
      }));
  // Changes are a plain list and not a position map; each carries its own start and length, and
  // its entries keep their stored order.
  const std::string changes = list(s.changes, [](const story::ChangeRun& c) {
    return fmt::format(R"({{"start":{},"length":{},"entries":{}}})", c.start, c.length, list(c.entries, [](const story::ChangeEntry& e) {
                         return fmt::format(R"({{"user":{},"date":{},"kind":{}}})", quote(e.user), e.date, e.kind);
                       }));
  });
  // Bare pairs again, like the footnotes and deletions above. Variables and destinations are
  // reduced to their uids, and destinations are listed because a position can hold more than one.
  const std::string markers = fmt::format(
      R"("endnotes":{},"variables":{},"index_markers":{},"destinations":{})",
      by_position(s.endnotes, [](const auto& e) { return fmt::format("[{},{}]", e.first, e.second); }),
      by_position(s.variables, [](const variable::Instance& v) { return fmt::format("{}", v.uid); }),
      by_position(s.index_markers, [](const story::IndexMarker& m) {
        return fmt::format(R"({{"uid":{},"topic":{},"current_page":{}}})", m.uid, opt(m.topic), m.current_page);
      }),
      by_position(s.destinations, [](const auto& l) { return list(l, [](const hyperlink::Destination& d) { return fmt::format("{}", d.uid); }); }));
  // Each optional chunk prints null when it is absent, so a story without any still has the same
  // set of keys.
  const story::StoryChunks& c = s.chunks;
  const std::string chunks = fmt::format(
      R"({{"optical_margin":{},"title":{},"grid":{},"direction":{},"frame":{}}})",
      c.optical_margin ? fmt::format("[{},{}]", idml::format::num(c.optical_margin->first), c.optical_margin->second) : "null",
      opt(c.title), c.grid ? fmt::format("{}", c.grid->font_family) : "null", opt(c.direction),
      c.frame ? fmt::format("[{},{}]", c.frame->first, c.frame->second) : "null");
  // Two slots have no key in front of them: the one after runs takes the footnotes and deletions,
  // and the one after changes takes the markers. Those strings bring their own keys, so moving an
  // argument here would still compile but give broken JSON.
  return fmt::format(
      R"({{"uid":{},"orientation":{},"anchored":{},"tables":{},"runs":{},{},"notes":{},"changes":{},{},"chunks":{},"toc_style":{},"xml_element":{},"endnote_story":{}}})",
      s.uid, opt(s.orientation), anchored, tables, list(s.runs, run_of), owned, notes, changes, markers, chunks, opt(s.toc_style),
      s.xml_element ? fmt::format("[{},{}]", s.xml_element->first, s.xml_element->second) : "null", s.endnote_story);
}

std::string numbers(const std::vector<double>& v) {
  return list(v, [](double x) { return idml::format::num(x); });
}

}  // namespace

std::string dump(const document::Document& d) {
  std::string out = "{";
  // Starts each top-level field on a new line, which narrows a textual difference to the field it
  // is in. The value is added as it stands, so it must already be JSON; only the name is quoted
  // here.
  auto field = [&](std::string_view name, const std::string& value) {
    if (out.size() > 1) out += ",\n";
    out += quote(name) + ":" + value;
  };
  field("major", fmt::format("{}", d.major));
  field("minor", fmt::format("{}", d.minor));
  field("layers", list(d.layers, [](const spread::Layer& l) { return fmt::format("{}", l.uid); }));
  field("active_layer", opt(d.active_layer));
  field("spreads", list(d.spreads, spread_of));
  field("master_spreads", list(d.master_spreads, spread_of));
  field("stories", list(d.stories, story_of));
  field("backing_story", d.xml.backing_story ? story_of(*d.xml.backing_story) : std::string("null"));
  // Only the number of elements is written, so a change inside an element is not seen.
  field("xml_elements", fmt::format("{}", d.xml.elements.size()));
  field("sections", list(d.sections, [](const spread::Section& s) { return fmt::format("{}", s.uid); }));
  field("bookmark_order", uids(d.bookmark_order));
  field("colors", list(d.colors, [](const color::Color& c) {
          return fmt::format(R"({{"uid":{},"name":{},"space":{},"values":{},"override":{}}})", c.uid, quote(c.name),
                             c.space_code, numbers(c.values), c.override_code);
        }));
  field("tints", list(d.tints, [](const document::NamedTint& t) {
          return fmt::format(R"({{"uid":{},"base":{},"value":{},"reference":{},"name":{}}})", t.tint.uid, t.tint.base,
                             idml::format::num(t.tint.value), quote(t.reference), quote(t.name));
        }));
  std::string refs = "{";
  // Written as an object with the uid as a quoted key, unlike the styles below, which are an array
  // with the uid as a member.
  for (const auto& [uid, ref] : d.swatch_refs) refs += fmt::format(R"({}"{}":{})", refs.size() > 1 ? "," : "", uid, quote(ref));
  field("swatch_refs", refs + "}");
  field("color_groups", list(d.color_groups, [](const color::ColorGroup& g) { return fmt::format("{}", g.uid); }));
  field("composite_fonts", list(d.composite_fonts, [](const document::CompositeFont& f) {
          return fmt::format(R"({{"uid":{},"name":{},"entries":{}}})", f.uid, quote(f.name.text),
                             list(f.entries, [](const cjk::CompositeFontEntry& e) { return fmt::format("{}", e.uid); }));
        }));
  std::string styles = "[";
  // The uid comes from the map key, and the first slot takes the separating comma. A preview
  // colour prints its components as a list when its state is rgb and the bare number of the state
  // otherwise. Attributes show only the first member of each record and export settings only two
  // sizes, so changed values there leave the text the same.
  for (const auto& [uid, st] : d.styles)
    styles += fmt::format(
        R"({}{{"uid":{},"name":{},"builtin":{},"paragraph":{},"imported":{},"next":{},"based_on":{},"shortcut":{},"preview":{},"guid":{},"attrs":{},"export":{}}})",
        styles.size() > 1 ? "," : "", uid, quote(st.name), st.builtin, st.paragraph, st.imported, opt(st.next_style),
        opt(st.based_on), st.shortcut ? fmt::format("[{},{},{}]", st.shortcut->key, st.shortcut->modifiers[0], st.shortcut->modifiers[1]) : "null",
        st.preview_color.state == style::PreviewColor::State::rgb ? numbers({st.preview_color.rgb.begin(), st.preview_color.rgb.end()})
                                                                    : fmt::format("{}", int(st.preview_color.state)),
        opt(st.guid), list(st.attrs.records, [](const auto& r) { return fmt::format("{}", r.first); }),
        st.export_settings ? fmt::format("[{},{}]", st.export_settings->maps.size(), st.export_settings->flags.size()) : "null");
  field("styles", styles + "]");
  std::string groups = "[";
  for (const auto& [uid, g] : d.style_groups)
    groups += fmt::format(R"({}{{"uid":{},"name":{},"children":{},"root":{}}})", groups.size() > 1 ? "," : "", uid, quote(g.name),
                          uids(g.children), opt(g.root));
  field("style_groups", groups + "]");
  std::string objects = "[";
  // Missing categories print null and an empty set prints [], so the two stay distinct. Of the
  // text frame only its length is written.
  for (const auto& [uid, o] : d.object_styles)
    objects += fmt::format(R"({}{{"uid":{},"name":{},"based_on":{},"frame":{},"categories":{}}})", objects.size() > 1 ? "," : "",
                           uid, quote(o.name), opt(o.based_on), o.text_frame ? fmt::format("{}", o.text_frame->length) : "null",
                           o.categories ? uids(*o.categories) : "null");
  field("object_styles", objects + "]");
  field("toc_styles", list(d.toc_styles, [](const style::TocStyle& t) {
          return fmt::format(R"({{"uid":{},"name":{},"options":{},"entries":{}}})", t.uid, quote(t.name),
                             list(t.options, [](std::uint16_t v) { return fmt::format("{}", v); }), t.entries.size());
        }));
  field("stroke_styles", list(d.stroke_styles, [](const style::StrokeStyle& t) {
          return fmt::format(R"({{"uid":{},"name":{},"dashed":{},"values":{}}})", t.uid, quote(t.name), t.dashed, numbers(t.values));
        }));
  field("assignments", uids(d.assignments));
  field("assignment_string", opt(d.assignment_string));
  field("writer_version",
        d.writer_version ? fmt::format("[{},{}]", d.writer_version->first, d.writer_version->second) : std::string("null"));
  field("writer_patch", opt(d.writer_patch));
  field("writer_build", opt(d.writer_build));
  field("writer_value", opt(d.writer_value));
  field("writer_platform", opt(d.writer_platform));
  // The cast makes the value print as a plain number whatever its declared type.
  field("users_script", d.users_script ? fmt::format("{}", int(*d.users_script)) : std::string("null"));
  // Shows only whether there is an index: {} stands for any index at all, not for an empty one.
  field("index", d.index ? std::string("{}") : std::string("null"));
  field("xmp_dates", list(d.xmp_dates, [](const xmp::XmpDate& x) { return fmt::format("[{},{}]", x.utc, x.offset); }));
  field("black_name", opt(d.black_name));
  // quote is passed directly as the callback, since a warning is plain text that still needs its
  // quotation marks and escapes. The order is kept, so a comparison also covers the sequence in
  // which the warnings were stored.
  field("warnings", list(d.warnings, quote));
  return out + "}";
}

}  // namespace vt::indd::tests
