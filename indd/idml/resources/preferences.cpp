// The document's values go into a list of their own, one node per element in the order they are
// first named, and are merged over the defaults at the end, so that a value the model gives always
// wins over the table's and comes first among the element's attributes.
#include "indd/idml/resources/preferences.h"

#include <algorithm>
#include <array>
#include <unordered_set>

#include <fmt/format.h>

#include "idml/xml/write.h"
#include "indd/document.h"
#include "indd/idml/format.h"
#include "indd/idml/attrs/mapping.h"
#include "indd/idml/items/children.h"
#include "indd/idml/items/item.h"
#include "indd/idml/properties.h"
#include "indd/idml/resources/notes_index.h"
#include "indd/idml/state.h"
#include "indd/idml/styles/object_style.h"
#include "indd/idml/styles/text_style.h"

namespace vt::indd::idml::resources {

namespace {

using values::Node;
using Pairs = std::vector<std::pair<std::string, std::string>>;

/// The elements whose generic model values are written.
constexpr std::array<std::string_view, 26> k_written = {
    "ViewPreference",         "MarginPreference",       "TextFramePreference",        "AnchoredObjectSetting",
    "GridPreference",         "GuidePreference",        "DocumentPreference",         "TextPreference",
    "PasteboardPreference",   "XMLPreference",          "PrintPreference",            "PrintBookletPrintPreference",
    "PrintBookletOption",     "IndexHeaderSetting",     "ChapterNumberPreference",    "DictionaryPreference",
    "EPubExportPreference",   "TransparencyPreference", "LayoutAdjustmentPreference", "StoryPreference",
    "TextWrapPreference",     "CjkGridPreference",      "MojikumiUiPreference",       "XMLImportPreference",
    "HTMLExportPreference",   "EPubFixedLayoutExportPreference"};

// Gates the generic values and the interface colours in model_values(): an element that is not in
// the table loses them without a warning. Raw values, properties and grids do not pass through
// here, so they can name other elements too.
bool written(std::string_view element) { return std::ranges::find(k_written, element) != k_written.end(); }

/// The first node named `name`, appended empty when there is none.
Node& ours_of(std::vector<Node>& list, std::string_view name) {
  const auto it = std::ranges::find(list, name, &Node::name);
  if (it != list.end()) return *it;
  // Appending may move the whole vector, which ends the life of references handed out before. A
  // caller has to be done with one node before it asks for a name that may be new.
  Node& n = list.emplace_back();
  n.name = std::string(name);
  return n;
}

/// The new pairs first, in their order, then the node's other old attributes.
void put(std::vector<Node>& list, std::string_view name, Pairs pairs) {
  Node& n = ours_of(list, name);
  // The new pairs grow while the loop runs, so an old name that stands twice is kept once, with
  // its first value. New A=1 over old A=2, B=3 leaves A=1, B=3.
  for (auto& old : n.attributes)
    if (std::ranges::find(pairs, old.first, &std::pair<std::string, std::string>::first) == pairs.end()) pairs.push_back(std::move(old));
  n.attributes = std::move(pairs);
}

// Appends without a look at the names already there, so a repeated name would stand twice. The
// loop over the fixed values in preferences() tests for the name before it calls this.
void add(Node& n, std::string name, std::string value) { n.attributes.emplace_back(std::move(name), std::move(value)); }

// The properties of an element share one "Properties" child: the first call makes it, in front of
// any other children, and later calls append to it.
void add_property(std::vector<Node>& list, std::string_view element, Node property) {
  Node& n = ours_of(list, element);
  if (Node* props = n.child("Properties")) {
    props->children.push_back(std::move(property));
    return;
  }
  Node props;
  props.name = "Properties";
  props.children.push_back(std::move(property));
  n.children.insert(n.children.begin(), std::move(props));
}

// Copies a model node with everything below it, calling itself for each child, so the recursion is
// as deep as the stored tree.
Node pref_node(const model::prefs::PrefNode& p) {
  Node n;
  n.name = std::string(p.name);
  for (const auto& [k, v] : p.attrs) n.attributes.emplace_back(std::string(k), v);
  for (const auto& c : p.children) n.children.push_back(pref_node(c));
  return n;
}

// Builds the base that the document's values are laid over. The table's nodes are first completed
// from their own "Preferences/" entries for the same major version, and only then searched for
// style references, so that references from either source are tested.
std::vector<Node> defaults(const Writer& w) {
  const std::uint32_t v = w.document.major;
  std::vector<Node> out = values::preferences(v);
  // This removes defaults only. Both names are in k_written, so a value stored in a document of
  // major 7 or lower still brings its element back through model_values().
  if (v <= 7)
    std::erase_if(out, [](const Node& n) { return n.name == "EPubExportPreference" || n.name == "HTMLExportPreference"; });
  for (Node& n : out)
    if (const auto e = values::element("Preferences/" + n.name, v)) n.merge(*e);
  // Only the object styles the document has may be named.
  std::unordered_set<std::string> styles;
  for (const auto& [uid, style] : w.document.object_styles)
    if (auto ref = items::object_style_ref(w, uid)) styles.insert(std::move(*ref));
  // Attributes are picked by the end of their name: "AppliedGraphicObjectStyle" is tested,
  // "Nonprinting" is not. The document's own default object styles are added later and come from
  // object_style_ref() too, the function that filled the set.
  if (const auto it = std::ranges::find(out, "PageItemDefault", &Node::name); it != out.end())
    std::erase_if(it->attributes, [&](const auto& a) { return a.first.ends_with("ObjectStyle") && !styles.contains(a.second); });
  return out;
}

/// Width and height of the first page, of the parent pages when the document has none; none
/// without a page of some size.
std::optional<std::array<double, 2>> first_page_size(const model::document::Document& d) {
  // The document's spreads are searched to the end before the master spreads, so a parent page
  // also counts when document pages exist but none of them has a size.
  for (const auto* spreads : {&d.spreads, &d.master_spreads})
    for (const model::spread::Spread& spread : *spreads)
      for (const model::spread::Page& page : spread.pages) {
        // The bounds run left, top, right, bottom: {0, 0, 612, 792} gives 612 by 792. An empty,
        // reversed or NaN extent fails the test below and the search goes on to the next page.
        const double width = page.bounds[2] - page.bounds[0], height = page.bounds[3] - page.bounds[1];
        if (width > 0 && height > 0) return std::array{width, height};
      }
  return std::nullopt;
}

// Writes straight into the default list, before the result of model_values() is merged over it. A
// DocumentPreference or ViewPreference attribute among the generic values therefore still beats
// the one set here.
void document_values(const Writer& w, std::vector<Node>& list, std::vector<std::pair<std::string, std::string>>& left_out) {
  const model::document::Document& d = w.document;
  if (const auto& p = d.document_preferences) {
    Pairs pairs = {{"PageHeight", format::num(p->page_height)},
                   {"PageWidth", format::num(p->page_width)},
                   {"FacingPages", p->facing_pages ? "true" : "false"},
                   {"DocumentBleedTopOffset", format::num(p->bleed_top)},
                   {"DocumentBleedBottomOffset", format::num(p->bleed_bottom)},
                   {"DocumentBleedInsideOrLeftOffset", format::num(p->bleed_inside)},
                   {"DocumentBleedOutsideOrRightOffset", format::num(p->bleed_outside)}};
    static constexpr std::array<std::string_view, 3> k_intents = {"PrintIntent", "WebIntent", "MobileIntent"};
    // The stored number is the index into the table, so 0 is "PrintIntent" and 2 is
    // "MobileIntent". From 3 on no Intent is added, and put() keeps whatever the default node has.
    if (p->intent < k_intents.size()) pairs.emplace_back("Intent", k_intents[p->intent]);
    // A binding above 1 has no name here. Just omitting it would let a default PageBinding show
    // through, so it is noted in left_out and preferences() strips the attribute after the merge.
    if (p->page_binding <= 1)
      pairs.emplace_back("PageBinding", p->page_binding == 0 ? "LeftToRight" : "RightToLeft");
    else
      left_out.emplace_back("DocumentPreference", "PageBinding");
    put(list, "DocumentPreference", std::move(pairs));
  } else if (const auto size = first_page_size(d)) {
    // Without them a reader takes pages of no size, and every item falls off them.
    put(list, "DocumentPreference", {{"PageHeight", format::num((*size)[1])}, {"PageWidth", format::num((*size)[0])}});
  }
  static constexpr std::array<std::string_view, 3> k_origins = {"SpreadOrigin", "PageOrigin", "SpineOrigin"};
  // An origin of 3 or more leaves the default node as it is.
  if (d.prefs.ruler_origin < k_origins.size()) put(list, "ViewPreference", {{"RulerOrigin", std::string(k_origins[d.prefs.ruler_origin])}});
}

// The minor number counts only when the majors are equal: against 13.1, 13.0 fails, 13.1 passes
// and 14.0 passes on its major alone.
bool at_least(std::pair<std::uint32_t, std::uint32_t> version, std::uint32_t major, std::uint32_t minor) {
  return version.first > major || (version.first == major && version.second >= minor);
}

void text_frame(const Writer& w, std::vector<Node>& ours) {
  const model::document::Document& d = w.document;
  const model::prefs::Prefs& p = d.prefs;
  if (d.major >= 15) {
    // These two values stand when the document stores no column rule.
    std::optional<std::string> width = "1", color = "Color/Black";
    if (p.column_rule) {
      width = format::num(p.column_rule->first);
      // Uid 0 is written as "n" and a known swatch as its reference. An unknown uid clears the
      // colour, so the width is written alone and no reference to a missing swatch appears.
      if (p.column_rule->second == 0)
        color = "n";
      else if (const auto it = d.swatch_refs.find(p.column_rule->second); it != d.swatch_refs.end())
        color = it->second;
      else
        color.reset();
    }
    Node& n = ours_of(ours, "TextFramePreference");
    add(n, "ColumnRuleStrokeWidth", *width);
    if (color) add(n, "ColumnRuleStrokeColor", *color);
  }
  // Either version is enough: a document numbered 12.0 whose writer_version is 13.1 gets these
  // attributes, and so does one numbered 14.0 without a writer_version.
  if (at_least({d.major, d.minor}, 13, 1) || (d.writer_version && at_least(*d.writer_version, 13, 1))) {
    // The tuple holds minimum spacing, span flag and space between, in that order, which is not
    // the order of the attributes below. Without it they are 12, "false" and 6.
    const auto& f = p.text_frame_footnotes;
    Node& n = ours_of(ours, "TextFramePreference");
    add(n, "FootnotesEnableOverrides", "false");
    add(n, "FootnotesSpanAcrossColumns", f && std::get<1>(*f) ? "true" : "false");
    add(n, "FootnotesMinimumSpacing", format::num(f ? std::get<0>(*f) : 12));
    add(n, "FootnotesSpaceBetween", format::num(f ? std::get<2>(*f) : 6));
  }
}

void snap_zone(const Writer& w, std::vector<Node>& ours) {
  const auto& vals = w.document.prefs.values;
  const auto given = [&](std::string_view element, std::string_view name) {
    return std::ranges::find_if(vals, [&](const auto& v) { return v.element == element && v.name == name; });
  };
  // model_values() has already added a stored SnapZone by the time this runs, as its element is in
  // k_written. Going on would write the attribute twice.
  if (given("LayoutAdjustmentPreference", "SnapZone") != vals.end()) return;
  const Edition e = w.edition();
  // Without a known edition there is nothing to choose by, and the default stays.
  if (e == Edition::none || e == Edition::unknown) return;
  const auto units = given("ViewPreference", "HorizontalMeasurementUnits");
  // Only these two units count as metric; a document that stores no horizontal unit does not. The
  // English edition then gets "2" unless its unit is metric, and the other editions get the long
  // value whatever their unit is.
  const bool metric = units != vals.end() && (units->value == "Millimeters" || units->value == "Centimeters");
  add(ours_of(ours, "LayoutAdjustmentPreference"), "SnapZone", !metric && e == Edition::english ? "2" : "0.70866141732283");
}

void contour(const Writer& w, std::vector<Node>& ours) {
  static constexpr std::array<std::string_view, 7> k_types = {"BoundingBox",  "DetectEdges",    "AlphaChannel", "PhotoshopPath",
                                                              "GraphicFrame", "SameAsClipping", "SelectSubject"};
  const auto& c = w.document.prefs.contour;
  // The kind is an index into the seven names, so an absent contour or a kind of 7 or more writes
  // no "ContourOption".
  if (!c || c->kind >= k_types.size()) return;
  std::vector<std::pair<std::string_view, std::string>> attrs = {{"ContourType", std::string(k_types[c->kind])}};
  // This goes by w.dom_numbers(), not by the document's own major and minor as text_frame() does.
  // 21.3 gives ContourType alone, 21.4 gives all five attributes.
  if (at_least(w.dom_numbers(), 21, 4))
    attrs.insert(attrs.end(), {{"ContourTolerance", "5"}, {"ContourThreshold", "25"}, {"ContourAlphaIndex", "0"}, {"ContourPathIndex", "-1"}});
  const std::array<std::string_view, 1> path = {"ContourOption"};
  ours_of(ours, "TextWrapPreference").set(path, attrs);
}

/// New page items' stroke, fill and arrowhead values after the page items' own table.
const std::array<kind::Row, 5> k_object_defaults = {{
    {"GradientFillAngle", 21790, kind::Kind::of(kind::Case::number)},
    {"GradientStrokeAngle", 21796, kind::Kind::of(kind::Case::number)},
    {"Nonprinting", 28280, kind::Kind::of(kind::Case::boolean)},
    {"LeftArrowHeadScale", 28309, kind::Kind::of(kind::Case::number)},
    {"RightArrowHeadScale", 28310, kind::Kind::of(kind::Case::number)},
}};

// Splits one attribute list over two elements: stroke, fill, arrowhead and overprint values go to
// "PageItemDefault", the fitting values to "FrameFittingOption".
void page_item_defaults(const Writer& w, std::vector<Node>& ours, const model::attrs::Attrs& list) {
  std::vector<kind::Row> rows(items::stroke_fill_rows().begin(), items::stroke_fill_rows().end());
  rows.insert(rows.end(), k_object_defaults.begin(), k_object_defaults.end());
  Pairs pairs = kind::attr_values(w, list, rows);
  // A dash pattern means something only to a dashed stroke.
  const auto type = std::ranges::find(pairs, std::string_view("StrokeType"), &Pairs::value_type::first);
  // A list without any StrokeType counts as not dashed, so the two dash attributes go in that case
  // as well.
  if (type == pairs.end() || type->second != "StrokeStyle/$ID/Dashed")
    std::erase_if(pairs, [](const auto& a) { return a.first == "StrokeDashAndGap" || a.first == "StrokeCornerAdjustment"; });
  for (auto& a : styles::overprint_attrs(w, list, false)) pairs.push_back(std::move(a));
  Node& item = ours_of(ours, "PageItemDefault");
  for (auto& a : pairs) item.attributes.push_back(std::move(a));
  Pairs fitting = items::fitting_attrs(w, list);
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> k_fitting_defaults = {{{"AutoFit", "false"},
                                                                                                      {"LeftCrop", "0"},
                                                                                                      {"TopCrop", "0"},
                                                                                                      {"RightCrop", "0"},
                                                                                                      {"BottomCrop", "0"},
                                                                                                      {"FittingOnEmptyFrame", "None"},
                                                                                                      {"FittingAlignment", "TopLeftAnchor"}}};
  // Only names the document did not store are filled in, behind the stored ones. A stored AutoFit
  // of "true" stays and just the missing ones among the other six are added.
  for (const auto& [name, value] : k_fitting_defaults)
    if (std::ranges::find(fitting, name, &Pairs::value_type::first) == fitting.end()) fitting.emplace_back(name, value);
  // This has to follow the last use of item, because a new element here can move the list that
  // item points into.
  Node& fit = ours_of(ours, "FrameFittingOption");
  for (auto& a : fitting) fit.attributes.push_back(std::move(a));
}

void text_defaults(const Writer& w, std::vector<Node>& ours, const model::attrs::Attrs& list) {
  mapping::TextAttrs mapped = mapping::text_attrs_of(w, list, false);
  std::erase_if(mapped.attributes, [](const auto& a) { return a.first == "KerningValue"; });
  Node& n = ours_of(ours, "TextDefault");
  for (auto& a : mapped.attributes) n.attributes.push_back(std::move(a));
  styles::root_lists(mapped.properties, w.document.major);
  // Returning here keeps an empty "Properties" child out of the element.
  if (mapped.properties.empty()) return;
  Node& props = n.children.emplace_back();
  props.name = "Properties";
  for (const attrs::Property& p : mapped.properties) props.children.push_back(format::prop_node(p));
}

// Collects the document's own values group by group. The nodes are appended to, so the order of
// the steps is the order of the attributes inside an element, and also the order of those elements
// that the default list lacks.
void model_values(const Writer& w, std::vector<Node>& ours) {
  const model::document::Document& d = w.document;
  const model::prefs::Prefs& p = d.prefs;
  for (const model::prefs::PrefValue& v : p.values)
    if (written(v.element)) add(ours_of(ours, v.element), std::string(v.name), v.value);
  text_frame(w, ours);
  if (p.anchor) {
    Node& n = ours_of(ours, "AnchoredObjectSetting");
    for (auto& a : items::anchored_settings(*p.anchor)) n.attributes.push_back(std::move(a));
  }
  if (p.page_item_defaults) page_item_defaults(w, ours, *p.page_item_defaults);
  for (const model::prefs::RawValue& r : p.raw) {
    std::string text = format::base64_lines(r.bytes);
    // The length of the last line is what follows the last line break, or the whole text when
    // there is none.
    const std::size_t last = text.rfind('\n');
    // A full last line also gets its line break. 57 bytes encode to 76 characters, so the break is
    // added; 10 bytes encode to 16 and the text stays as it is. A text that already ends in a
    // break has a last line of length 0.
    if (text.size() - (last == std::string::npos ? 0 : last + 1) == 76) text += '\n';
    add(ours_of(ours, r.element), std::string(r.name), "$ID/" + text);
  }
  for (const model::prefs::Property& prop : p.properties) {
    Node n;
    n.name = std::string(prop.name);
    if (const auto* t = std::get_if<model::prefs::PropText>(&prop.content)) {
      n.attributes = {{"type", std::string(t->kind)}};
      n.text = t->text;
    } else if (const auto* a = std::get_if<model::prefs::PropAttributes>(&prop.content)) {
      for (const auto& [k, val] : a->attrs) n.attributes.emplace_back(std::string(k), val);
    } else {
      // Whatever is neither text nor attributes is taken as nodes. A further alternative in the
      // variant would need its own branch, since std::get throws when it does not hold the type
      // asked for.
      for (const auto& c : std::get<model::prefs::PropNodes>(prop.content).nodes) n.children.push_back(pref_node(c));
    }
    add_property(ours, prop.element, std::move(n));
  }
  for (const model::prefs::UiColorValue& c : p.ui_colors) {
    if (!written(c.element)) continue;
    // A colour that cannot be turned into a property is left out.
    if (auto n = format::ui_color_property(c.name, {c.color[0], c.color[1], c.color[2]})) add_property(ours, c.element, std::move(*n));
  }
  if (p.text_defaults) text_defaults(w, ours, *p.text_defaults);
  if (const auto& styles = p.default_text_styles; styles.first || styles.second) {
    const auto ref = [&](std::uint32_t uid, bool paragraph) -> std::optional<std::string> {
      // Uid 0 is a real choice, "no style", and is different from an absent uid, for which no
      // attribute is written.
      if (uid == 0) return paragraph ? "ParagraphStyle/$ID/[No paragraph style]" : "CharacterStyle/$ID/[No character style]";
      const auto it = d.styles.find(uid);
      // A uid that is unknown, or that belongs to a style of the other kind, yields nothing. This
      // keeps a character style from being named as the paragraph style.
      if (it == d.styles.end() || it->second.paragraph != paragraph) return std::nullopt;
      return w.style_ref(uid, paragraph);
    };
    if (auto r = styles.first ? ref(*styles.first, true) : std::nullopt)
      add(ours_of(ours, "TextDefault"), "AppliedParagraphStyle", std::move(*r));
    if (auto r = styles.second ? ref(*styles.second, false) : std::nullopt)
      add(ours_of(ours, "TextDefault"), "AppliedCharacterStyle", std::move(*r));
  }
  if (const auto& objects = p.default_object_styles) {
    static constexpr std::array<std::string_view, 3> k_names = {"AppliedGraphicObjectStyle", "AppliedTextObjectStyle",
                                                                "AppliedGridObjectStyle"};
    // The three uids are matched to the names by position: graphic, text, grid. One without a
    // reference is skipped and the others keep their places.
    for (std::size_t i = 0; i < k_names.size(); ++i)
      if (auto r = items::object_style_ref(w, (*objects)[i])) add(ours_of(ours, "PageItemDefault"), std::string(k_names[i]), std::move(*r));
  }
  for (const model::prefs::GridEntry& g : p.grids) {
    Node& n = ours_of(ours, g.element);
    add(n, "FontStyle", g.grid.font_style);
    add(n, "PointSize", format::num(g.grid.point_size));
    add(n, "CharacterAki", format::num(g.grid.character_aki));
    add(n, "LineAki", format::num(g.grid.line_aki));
    // Scales are stored as factors and written in percent, so 0.9 becomes 90.
    add(n, "HorizontalScale", format::num(g.grid.horizontal_scale * 100));
    add(n, "VerticalScale", format::num(g.grid.vertical_scale * 100));
    if (g.number) add(n, "CharacterCountSize", format::num(*g.number));
    if (const auto f = d.fonts.find(g.grid.font_family); f != d.fonts.end())
      add_property(ours, g.element, format::prop_node({"AppliedFont", "string", w.family_names(f->second).first}));
  }
  // The element is filled even when the document stores no index options; the null pointer then
  // asks index_options() for its fixed values.
  Node& index = ours_of(ours, "IndexOptions");
  for (auto& a : index_options(w, p.index ? &*p.index : nullptr)) index.attributes.push_back(std::move(a));
  snap_zone(w, ours);
  contour(w, ours);
  ours.push_back(footnote_option(w, p.footnote ? &*p.footnote : nullptr));
  if (p.doc_ui_color)
    if (auto colour = format::frame_grid_color(*p.doc_ui_color)) {
      Node& grid = ours_of(ours, "BaselineFrameGridOption");
      // set_property() is given the node by move, so its result has to be assigned back before the
      // list is read again.
      grid = format::set_property(std::move(grid), std::move(*colour));
    }
}

}  // namespace

// The steps build on each other: defaults, document values, model values merged over both,
// removals, and last the fixed values, which only fill gaps that are still open.
std::string preferences(const Writer& w) {
  std::vector<Node> list = defaults(w);
  Pairs left_out;
  document_values(w, list, left_out);
  std::vector<Node> ours;
  model_values(w, ours);
  for (Node& n : ours) {
    if (const auto it = std::ranges::find(list, n.name, &Node::name); it != list.end()) {
      // The model's node takes up the default one before it replaces it in the same slot. Elements
      // so keep the order of the default list, while their attributes start with the document's.
      n.merge(*it);
      *it = std::move(n);
    } else {
      list.push_back(std::move(n));
    }
  }
  // Runs after the merge, so it also removes the attribute when it came in with the generic
  // values.
  for (const auto& [element, name] : left_out)
    if (const auto it = std::ranges::find(list, element, &Node::name); it != list.end())
      std::erase_if(it->attributes, [&](const auto& a) { return a.first == name; });
  struct Fixed {
    std::string_view element, name, value;
    std::uint32_t from_major;
  };
  static constexpr std::array<Fixed, 7> k_fixed = {{{"PrintPreference", "TilingType", "Auto", 0},
                                                    {"TextPreference", "HighlightKeeps", "false", 0},
                                                    {"TextPreference", "HighlightSubstitutedFonts", "true", 0},
                                                    {"ViewPreference", "GuideSnaptoZone", "4", 0},
                                                    {"ViewPreference", "ShowNotes", "true", 0},
                                                    {"XMLExportPreference", "ViewAfterExport", "false", 0},
                                                    {"DocumentPreference", "SpreadHiddenVisibility", "false", 20}}};
  const auto dom = w.dom_numbers();
  for (const Fixed& f : k_fixed) {
    if (!at_least(dom, f.from_major, 0)) continue;
    const auto it = std::ranges::find(list, f.element, &Node::name);
    // A fixed value needs its element in the list already and does not create it, and it gives way
    // to any value set before.
    if (it != list.end() && !it->attr(f.name)) add(*it, std::string(f.name), std::string(f.value));
  }
  vt::idml::xml::Xml x;
  w.package_root(x, "Preferences");
  for (const Node& n : list) n.write(x);
  x.end();
  return x.finish();
}

}  // namespace vt::indd::idml::resources
