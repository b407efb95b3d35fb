/*
 * Assembles the package's root document as one string and holds helpers that other parts share for
 * references, labels and item lookups. `designmap` passes one XML writer from step to step, and
 * each family function appends its elements to the still open Document element, so the order of
 * calls is the order of the output. Document attributes have to be set before the first child
 * starts. The page-item walk collects what the spread, master-spread and story parts write, and
 * its uid set lets other steps drop references to items the package does not hold.
 */
#include "indd/idml/designmap.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "base/name_escape.h"
#include "idml/xml/write.h"
#include "indd/document.h"
#include "indd/idml/designmap/resources.h"
#include "indd/idml/format.h"
#include "indd/idml/layers_sections.h"
#include "indd/idml/state.h"
#include "indd/idml/story/linked.h"

namespace vt::indd::idml {

namespace {

void reference(vt::idml::xml::Xml& x, std::string_view element, std::string_view src) {
  const std::array<std::pair<std::string_view, std::string_view>, 1> attrs{{{"src", src}}};
  x.empty(element, attrs);
}

}  // namespace

std::string designmap(const Writer& w, std::string_view file_name) {
  const model::document::Document& d = w.document;
  // Two versions steer the conditions below: `major` and `minor` come from the DOM version being
  // written, `d.major` from the document model. They can differ, so a test on one cannot be
  // swapped for the other.
  const auto [major, minor] = w.dom_numbers();
  // 1.
  vt::idml::xml::Xml x;
  x.pi(fmt::format("aid style=\"50\" type=\"document\" readerVersion=\"6.0\" featureSet=\"257\" product=\"{}\" ", w.dom_version));
  // 2.
  x.start("Document").attr("xmlns:idPkg", k_packaging_namespace).attr("DOMVersion", w.dom_version).attr("Self", "d");
  // The references are separated by single spaces, and the backing story comes last. It is listed
  // here but gets no "idPkg:Story" reference, since it has a part of its own. With no stories at
  // all the attribute is still written, empty.
  std::string stories;
  for (const auto& s : d.stories) stories += (stories.empty() ? "" : " ") + format::uref(s.uid);
  if (d.xml.backing_story) stories += (stories.empty() ? "" : " ") + format::uref(d.xml.backing_story->uid);
  x.attr("StoryList", stories);
  if (d.major >= 13) x.attr("Name", file_name);
  x.attr("ZeroPoint", "0 0");
  // Only a layer the designmap writes: the list's first entry is none, and naming it would leave
  // the reference pointing at nothing.
  if (d.active_layer && std::ranges::any_of(d.layers, [&](const auto& l) { return l.uid == *d.active_layer && !l.first; }))
    x.attr("ActiveLayer", format::uref(*d.active_layer));
  // 8. A value may replace one set above, in its place.
  for (const auto& v : d.prefs.values)
    if (v.element == "Document") x.attr(v.name, v.value);
  // The attributes from here on follow the loop over the stored values, so on a shared name these
  // constants win.
  x.attr("AccurateLABSpots", "false");
  if (major > 19) x.attr("AppliedMathMLFontSize", "10").attr("AppliedMathMLRgbColor", "0 0 0").attr("TintValue", "100");
  // DOM 20.3 goes without this attribute; 20.4 and 21.0 carry it.
  if (major > 20 || (major == 20 && minor > 3)) x.attr("PreferMathMLInEpubExport", "false");
  // 3.
  if (major > 19 || !d.label.empty()) {
    // `label` writes nothing for an empty list, so the condition keeps an empty "Properties" out
    // of older DOM versions. Above 19 the element opens even without a label, because the swatch
    // fills it.
    x.start("Properties");
    label(x, d.label);
    if (major > 19) x.start("AppliedMathMLSwatch").attr("type", "enumeration").text("Nothing").end();
    x.end();
  }
  // 4.
  families::languages(w, x);
  // 5.
  reference(x, "idPkg:Graphic", "Resources/Graphic.xml");
  reference(x, "idPkg:Fonts", "Resources/Fonts.xml");
  // 6.
  families::cjk_tables(w, x);
  // 7.
  reference(x, "idPkg:Styles", "Resources/Styles.xml");
  // 8.
  families::lists_grids(w, x);
  // 9.
  families::preferences_before_resources(w, x);
  // 10.
  reference(x, "idPkg:Preferences", "Resources/Preferences.xml");
  // 11.
  families::preferences_after_resources(w, x);
  // 12.
  families::text_variables(w, x);
  // 13.
  reference(x, "idPkg:Tags", "XML/Tags.xml");
  // 14.
  write_layers(w, x);
  // 15.
  for (const auto& s : d.master_spreads)
    reference(x, "idPkg:MasterSpread", fmt::format("MasterSpreads/MasterSpread_u{:x}.xml", s.uid));
  // Part names carry the uid in lower-case hexadecimal without padding: uid 255 gives
  // "Spreads/Spread_uff.xml". The master spread and story references follow the same scheme, and a
  // part stored under another spelling would not be found.
  for (const auto& s : d.spreads) reference(x, "idPkg:Spread", fmt::format("Spreads/Spread_u{:x}.xml", s.uid));
  // 16.
  write_sections(w, x);
  write_users(w, x);
  // 17.
  families::xrefs_index(w, x);
  // 18.
  reference(x, "idPkg:BackingStory", "XML/BackingStory.xml");
  // 19.
  for (const auto& s : d.stories) reference(x, "idPkg:Story", fmt::format("Stories/Story_u{:x}.xml", s.uid));
  // 20.
  story_link::style_mappings(w, x, "d", d.style_mappings);
  families::hyperlinks(w, x);
  // 21.
  families::color_groups(w, x);
  families::bullets(w, x);
  families::sort_options(w, x);
  // 22.
  families::assignments(w, x);
  families::articles(w, x);
  // 23.
  x.end();
  return x.finish();
}

// The pointers lead into the document's own vectors, so the result must not outlive the document
// or a change to its items.
std::vector<const model::item::PageItem*> written_page_items(const Writer& w) {
  const model::document::Document& d = w.document;
  // 1.
  std::vector<const model::item::PageItem*> stack;
  for (const auto& s : d.spreads)
    for (const auto& i : s.items) stack.push_back(&i);
  for (const auto& s : d.master_spreads)
    for (const auto& i : s.items) stack.push_back(&i);
  for (const auto& s : d.stories) {
    for (const auto& [at, items] : s.anchored)
      for (const auto& i : items) stack.push_back(&i);
    // The table writer writes a graphic cell's items, so what refers to them finds them.
    for (const auto& [at, t] : s.tables)
      for (const auto& c : t.cells)
        for (const auto& i : c.items) stack.push_back(&i);
  }
  // 2.
  std::vector<const model::item::PageItem*> out;
  // An item goes to the output before its children are pushed, so a parent precedes its
  // descendants. The last pushed item comes out first, which is why callers get no useful order
  // among siblings. The explicit stack keeps deep nesting off the call stack.
  while (!stack.empty()) {
    const model::item::PageItem* item = stack.back();
    stack.pop_back();
    out.push_back(item);
    for (const auto& c : item->children) stack.push_back(&c);
  }
  return out;
}

// Each call walks the whole document again; callers that test many uids should fetch the set once
// and keep it.
std::set<std::uint32_t> written_items(const Writer& w) {
  std::set<std::uint32_t> out;
  for (const model::item::PageItem* i : written_page_items(w)) out.insert(i->uid);
  return out;
}

void label(vt::idml::xml::Xml& x, std::span<const std::pair<std::string, std::string>> pairs) {
  if (pairs.empty()) return;
  x.start("Label");
  for (const auto& [key, value] : pairs) {
    const std::array<std::pair<std::string_view, std::string_view>, 2> attrs{{{"Key", key}, {"Value", value}}};
    x.empty("KeyValuePair", attrs);
  }
  x.end();
}

// Only the name is escaped and the prefix is joined afterwards, so the slash between them stays a
// plain separator.
std::string toc_style_ref(const model::style::TocStyle& s) {
  return "TOCStyle/" + base::escape_name(format::style_name(s.name, s.builtin));
}

std::string named_grid_self(const model::spread::NamedGrid& g) {
  return "NamedGrid/" + base::escape_name(format::style_name(g.name, g.builtin));
}

// The three outcomes differ for the caller: uid 0 means the slot is unset and yields the fallback,
// an unknown uid yields no value, and a known style yields a reference.
std::optional<std::pair<std::string, std::string>> toc_entry(const Writer& w, std::uint32_t uid, bool paragraph,
                                                              std::string_view fallback) {
  // 1.
  if (uid == 0) return std::pair<std::string, std::string>{"string", std::string(fallback)};
  // 2.
  if (!w.document.styles.contains(uid)) return std::nullopt;
  // 3.
  std::string ref = w.style_ref(uid, paragraph);
  // Cuts at the first slash only, because the style name may hold one itself:
  // "ParagraphStyle/$ID/[No paragraph style]" leaves "$ID/[No paragraph style]". `after` is a view
  // into `ref`, so its text has to be copied out before `ref` goes away.
  const std::string_view after = std::string_view(ref).substr(ref.find('/') + 1);
  if (after == "$ID/[No paragraph style]" || after == "$ID/[No character style]")
    return std::pair<std::string, std::string>{"string", std::string(after)};
  return std::pair<std::string, std::string>{"object", std::move(ref)};
}

std::string toc_separator(std::string_view text) {
  std::string out = "$ID/";
  // Walks bytes, not characters. Em space and em dash take three bytes in UTF-8, so a match skips
  // two more on top of the loop's own step. Bytes of other characters are copied one by one and
  // stay intact. A tab followed by an em dash, four bytes, gives "$ID/^t^_".
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::string_view rest = text.substr(i);
    if (rest.front() == '\b') out += "^y";
    else if (rest.front() == '\t') out += "^t";
    else if (rest.front() == '\n') out += "^n";
    else if (rest.starts_with("\u2003")) out += "^m", i += 2;
    else if (rest.starts_with("\u2014")) out += "^_", i += 2;
    else out += rest.front();
  }
  return out;
}

bool on_master::has(std::span<const model::item::PageItem> items, std::uint32_t story) {
  // A stack rather than recursion: the items' depth is the file's to choose.
  std::vector<const model::item::PageItem*> stack;
  // Pushing in reverse makes the items come off the stack in document order. The answer does not
  // depend on it, but the search ends at the first frame that shows the story.
  for (auto it = items.rbegin(); it != items.rend(); ++it) stack.push_back(&*it);
  while (!stack.empty()) {
    const model::item::PageItem* item = stack.back();
    stack.pop_back();
    if (const auto* frame = std::get_if<model::item::TextFrame>(&item->kind); frame && frame->story == story) return true;
    for (auto it = item->children.rbegin(); it != item->children.rend(); ++it) stack.push_back(&*it);
  }
  return false;
}

}  // namespace vt::indd::idml
