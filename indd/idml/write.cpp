/*
 * Turns the finished model into named XML texts and hands them to the packer. `write_parts` first
 * fills a shared `Writer` with what the part writers look up, then calls them one after another,
 * and `PartMap` gathers their texts by name together with the embedded contents each left out. The
 * graphic resources have to be made last, since they depend on a scan of the other texts. Warnings
 * collect in the shared state and leave with the result. Both forms of `write` pass through the
 * same packing, and `convert` puts the INDD reader in front of it.
 */
#include "indd/idml/write.h"

#include <fmt/format.h>

#include "base/ascii.h"
#include "idml/xml/write.h"
#include "indd/document.h"
#include "indd/idml/designmap.h"
#include "indd/idml/designmap/resources.h"
#include "indd/idml/format.h"
#include "indd/idml/graphic.h"
#include "indd/idml/items/item.h"
#include "indd/idml/pages.h"
#include "indd/idml/resources/fonts.h"
#include "indd/idml/resources/preferences.h"
#include "indd/idml/spreads/spread.h"
#include "indd/idml/state.h"
#include "indd/idml/story/backing.h"
#include "indd/idml/story/changes.h"
#include "indd/idml/story/markers.h"
#include "indd/idml/story/notes.h"
#include "indd/idml/story/part.h"
#include "indd/idml/story/ranges.h"
#include "indd/idml/story/tables.h"
#include "indd/idml/styles/styles_part.h"

namespace vt::indd::idml {

namespace {

// 252 bytes, tab-indented, no line feed after the last line.
constexpr std::string_view k_container =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
    "\t<rootfiles>\n"
    "\t\t<rootfile full-path=\"designmap.xml\" media-type=\"text/xml\">\n"
    "\t\t</rootfile>\n"
    "\t</rootfiles>\n"
    "</container>";

// Relies on each part's text being made right before its `insert`: whatever then waits in the
// state's `deferred` list belongs to that part. The `Writer` is held by const reference, yet its
// `deferred` and `warnings` can be changed through it, and it must outlive the map.
class PartMap {
 public:
  explicit PartMap(const Writer& state) : state_(state) {}
  /// The contents the part's writer left out go with it.
  void insert(std::string name, std::string bytes) {
    // Taken before the check for a duplicate, so that the contents of a part that is dropped go
    // with it; otherwise they would be credited to the next part inserted.
    std::vector<Embedded> contents = std::move(state_.deferred);
    state_.deferred.clear();
    if (parts_.contains(name)) {
      warn(state_, fmt::format("part {} written twice; the second was left out", name));
      return;
    }
    // Copies the name, which the line after moves away, so the two must stay in this order. A part
    // that left nothing out gets no entry.
    if (!contents.empty()) deferred_.emplace(name, std::move(contents));
    parts_.emplace(std::move(name), std::move(bytes));
  }
  [[nodiscard]] const Parts& parts() const { return parts_; }
  // Empties the map, so it has to be the last call, after `parts()` has been scanned for swatches.
  [[nodiscard]] Written take(std::vector<std::string> warnings) {
    return {std::move(parts_), std::move(deferred_), std::move(warnings)};
  }

 private:
  Parts parts_;
  Deferred deferred_;
  const Writer& state_;
};

bool hex_digit(char c) { return base::ascii_hex_value(c) >= 0; }

}  // namespace

void warn(const Writer& w, std::string text) { w.warnings.push_back(std::move(text)); }

void cdata_text(vt::idml::xml::Xml& x, std::string_view text) {
  // 1. The XML writer drops U+FFFE and U+FFFF (and the other characters XML cannot carry).
  // 2.–3.
  for (std::size_t at = text.find("]]>"); at != std::string_view::npos; at = text.find("]]>")) {
    // The cut falls between "]]" and ">", so neither section holds the sequence that would end it.
    x.cdata(std::string(text.substr(0, at)) + "]]");
    x.cdata(">");
    // The search starts afresh on what remains, so "]]>]]>" gives the four sections "]]", ">",
    // "]]" and ">".
    text.remove_prefix(at + 3);
  }
  if (!text.empty()) x.cdata(text);
}

std::set<std::string> swatch_refs(const Parts& parts) {
  std::set<std::string> out;
  for (const auto& [name, text] : parts) {
    // 1.
    for (const std::string_view prefix : {"Color/u", "Gradient/u", "PastedSmoothShade/u"}) {
      // Goes on one character after each hit, whether it was taken or not, so a refused match does
      // not hide a later one.
      for (std::size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1)) {
        // 2.
        if (at == 0 || (text[at - 1] != '"' && text[at - 1] != '>')) continue;
        std::size_t end = at + prefix.size();
        while (end < text.size() && hex_digit(text[end])) ++end;
        // Demands at least one digit and a closing delimiter. The length is tested before
        // `text[end]` is read, as the digits may run to the end of the text.
        if (end == at + prefix.size() || end == text.size() || (text[end] != '"' && text[end] != '<')) continue;
        // 3.
        out.insert(text.substr(at, end - at));
      }
    }
  }
  return out;
}

std::expected<std::vector<std::string>, std::string> write(const model::document::Document& document,
                                                           std::string_view source_name, std::vector<std::uint8_t>& out) {
  // The sink writes through to the caller's vector, so this form returns nothing but the warnings.
  VectorSink sink(out);
  return write(document, source_name, sink);
}

std::expected<std::vector<std::string>, std::string> write(const model::document::Document& document,
                                                           std::string_view source_name, Sink& out) {
  // With `true` the embedded contents stay out of the texts and reach `pack` by way of
  // `w.deferred`.
  Written w = write_parts(document, source_name, true);
  // 11.–12.
  if (auto packed = pack(w.parts, w.deferred, out, import_limits()); !packed) return std::unexpected(std::move(packed.error()));
  // A member is not moved on return by itself; without `std::move` the list would be copied.
  return std::move(w.warnings);
}

Written write_parts(const model::document::Document& document, std::string_view source_name, bool defer_contents) {
  // 1.
  Writer state(document, std::string(source_name));
  state.defer_contents = defer_contents;
  state.group_paths = styles::group_paths(document);
  // Anchored items sit in their character range, placed as items on a spread are, from the identity.
  state.marks[static_cast<std::size_t>(story::MarkKind::anchored)] = [](const Writer& w, vt::idml::xml::Xml& x,
                                                                         const story::Mark& m) {
    // The character range has to be open before an item is written, as the items belong inside it.
    // `at` throws if the story has no anchored items for this mark.
    m.text.open_csr();
    for (const model::item::PageItem& item : m.story.anchored.at(m.at)) items::page_item(w, x, item, false, {});
  };
  state.marks[static_cast<std::size_t>(story::MarkKind::table)] = story::table_mark;
  story::add_marker_writers(state.marks);
  story::add_note_writers(state.marks);
  state.marks[static_cast<std::size_t>(story::MarkKind::deletions)] = story::deleted_text_mark;
  // Gathered from all stories before the first part is written, so that the set is complete
  // whichever story comes first.
  for (const auto& s : document.stories)
    for (const auto& r : s.endnote_ranges) state.endnote_ranges.insert(r.uid);
  state.topic_refs = families::topic_refs(document);
  // 2.–3.
  PartMap map(state);
  map.insert("META-INF/container.xml", std::string(k_container));
  // 4.
  map.insert("designmap.xml", designmap(state, source_name));
  map.insert("Resources/Fonts.xml", resources::fonts(state));
  map.insert("Resources/Styles.xml", styles::styles(state));
  map.insert("Resources/Preferences.xml", resources::preferences(state));
  map.insert("XML/BackingStory.xml", story::backing_story(state));
  map.insert("XML/Tags.xml", story::tags(state));
  // 5.
  const pages::Numbering numbering = pages::page_numbering(document);
  // 6.–8.
  std::size_t master_pages = 0, spread_pages = 0;
  for (const auto& s : document.master_spreads)
    map.insert(fmt::format("MasterSpreads/MasterSpread_u{:x}.xml", s.uid), spread(state, s, true, master_pages, numbering.names));
  for (const auto& s : document.spreads)
    map.insert(fmt::format("Spreads/Spread_u{:x}.xml", s.uid), spread(state, s, false, spread_pages, numbering.names));
  for (const auto& s : document.stories) map.insert(fmt::format("Stories/Story_u{:x}.xml", s.uid), story::story(state, s));
  // 9.–10. The graphic resources come last: the swatches they write are those the other parts use.
  // The scan may skip the contents left out: Base64 in CDATA holds no quote or ">" to start a
  // reference, and what surrounds it ("[", "]") ends none.
  map.insert("Resources/Graphic.xml", graphic(state, swatch_refs(map.parts())));
  return map.take(std::move(state.warnings));
}

}  // namespace vt::indd::idml

namespace vt::indd {

Result<Conversion> convert(std::span<const std::uint8_t> bytes, std::string_view name) {
  // `idml::write` is overloaded; the lambda picks the form that fills a byte vector.
  return convert(bytes, name, [](const model::document::Document& d, std::string_view n, std::vector<std::uint8_t>& out) {
    return idml::write(d, n, out);
  });
}

}  // namespace vt::indd
