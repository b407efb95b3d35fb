/*
 * Builds the parts of a document in a fixed series of passes over one flat element list, then
 * reports what was left out. The passes keep what they make on the importer and enter the `Self`
 * ids in maps, through which later passes resolve references. That makes their order binding: text
 * frames look up stories already read, hyperlinks need the sources and destinations found in
 * stories, and sections are resolved against `page_refs`. Ids come from one counter, so the order
 * also settles which id a part gets.
 */
#include "idml/import/importer.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/utf8.h"
#include "idml/import/layers_sections.h"
#include "idml/import/preferences.h"
#include "idml/import/text_helpers.h"
#include "idml/values/parse.h"

namespace vt::idml::import {

namespace {

bool named(const xml::El& e, std::string_view local) { return e.local() == local; }

// The package brings its own colours: only the four special swatches are there before it.
std::vector<color::Swatch> special_swatches() {
  std::vector<color::Swatch> out = color::default_swatches();
  std::erase_if(out, [](const color::Swatch& s) { return !s.is_special(); });
  return out;
}

}  // namespace

// Words that are not numbers are skipped, and only the count of numbers left decides between them
// and the default. "300 -5 12.9" gives {255, 0, 12}.
std::array<std::uint8_t, 3> indicator_color(std::string_view text) {
  std::vector<std::uint8_t> parts;
  for (const std::string_view word : values::words(text)) {
    double v = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
    // The end check refuses a word that only starts with a number, such as "12px". NaN has to go
    // here because clamping would let it through, and casting it to an integer is undefined; an
    // infinity is clamped like other large values.
    if (ec != std::errc() || end != word.data() + word.size() || std::isnan(v)) continue;
    parts.push_back(static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0)));
  }
  if (parts.size() != 3) return {79, 153, 255};
  return {parts[0], parts[1], parts[2]};
}

std::int64_t system_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

Importer::Importer(LinkReader link_reader, Previews stored_previews, Clock now)
    : swatches(special_swatches()),
      styles(doc::Styles::builtin()),
      xref_formats(doc::xref::default_formats()),
      links(std::move(link_reader)),
      previews(std::move(stored_previews)),
      clock(std::move(now)) {
  // A caller without a reader reads no linked file.
  if (!links) links = [](std::string_view) -> std::optional<base::Shared<doc::Bytes>> { return std::nullopt; };
  // The default argument covers only a caller that leaves the clock out. One passing an empty
  // function lands here, since calling an empty `std::function` throws.
  if (!clock) clock = system_now;
  // The package's styles name their own bases.
  for (doc::ParagraphStyle& style : styles.paragraph) style.based_on.reset();
  swatch_refs = {{"Swatch/None", "[None]"}, {"Color/Paper", "[Paper]"}, {"Color/Black", "[Black]"},
                 {"Color/Registration", "[Registration]"}};
}

void LeftOut::add(std::string_view kind) {
  // The map holds positions in `kinds_`, which stay valid when the vector grows. The size is taken
  // before the append, so a new kind gets the slot filled next: Button, Movie, Button ends as
  // (Button, 2), (Movie, 1).
  const auto [at, fresh] = index_.try_emplace(std::string(kind), kinds_.size());
  if (fresh) kinds_.emplace_back(kind, 0);
  ++kinds_[at->second].second;
}

std::expected<void, IdmlError> Importer::run(std::vector<xml::El>& list) {
  // A view of the caller's list, not a copy: the list must keep its size during the run, and
  // passes after `read_stories` see story elements without children.
  const Elements all(list);
  read_preferences(all);                                          // 1.
  if (auto cjk = read_cjk_tables(all); !cjk) return cjk;          // 2.
  read_graphics(all);                                             // 3.
  read_styles(all);                                               // 4.
  read_footnote_options(all);                                     // 5.
  read_epub_options(all);                                         // 6.
  read_layers(all);                                               // 7.
  read_xref_formats(all);                                         // 8.
  read_index(all);                                                // 9.
  read_text_variables(all);                                       // 10.
  read_stories(list);                                             // 11.
  read_toc(all);                                                  // 12.
  place_index_refs();                                             // 13.
  read_hyperlinks(all);                                           // 14.
  read_parent_spreads(all);                                       // 15.
  read_spreads(all);                                              // 16.
  read_sections(all);                                             // 17.
  // The counts are complete only once stories and spreads are read, so a pass that raises one of
  // them belongs above these reports.
  report_rotated_cells();                                         // 18.
  report_left_out_children();
  report_unread_specials();
  thread_frames();                                                // 19.
  return {};
}

void Importer::read_preferences(Elements all) {
  for (const xml::El& e : all) {
    // Margins are kept on the importer instead of in `settings`; with several such elements the
    // last one wins.
    if (named(e, "MarginPreference")) default_margins = margins_of(e);
    else read_preference(e, settings, warnings);
  }
}

void Importer::read_layers(Elements all) {
  for (const xml::El& e : all) {
    if (!named(e, "Layer")) continue;
    const doc::LayerId id{next_id()};
    // The position passed is the one in the package, before the list is reversed: of three layers
    // the first is given 0 and ends up last.
    layers.push_back(layer_of(e, id, layers.size()));
    if (const auto self = e.get("Self")) layer_refs.insert_or_assign(std::string(*self), id);
  }
  std::ranges::reverse(layers);
  // The list is never left empty, even for a package without layers.
  if (layers.empty()) layers.push_back(default_layer(doc::LayerId{next_id()}));
}

// Both walks must pick the same elements in the same order, because the second takes its ids by
// position. Swapping the children with an empty vector releases their memory at once, which
// clearing them would not.
void Importer::read_stories(std::vector<xml::El>& all) {
  // Every story is known by its id before any is read, so that stories may refer to each other.
  std::vector<doc::StoryId> ids;
  for (const xml::El& e : all) {
    if (!named(e, "Story")) continue;
    const doc::StoryId id{next_id()};
    if (const auto self = e.get("Self")) story_refs.insert_or_assign(std::string(*self), id);
    ids.push_back(id);
  }
  std::size_t next = 0;
  for (xml::El& e : all)
    if (named(e, "Story")) {
      const doc::StoryId id = ids[next++];
      stories.insert_or_assign(id, story_with_para(id, e, doc::ParaFormat{}));
      // The attributes stay for the table of contents.
      std::vector<xml::Node>().swap(e.children);
    }
}

void Importer::place_index_refs() {
  if (unplaced_index_refs.empty()) return;
  // The map is ordered by id, so this is the story with the lowest id that has text. When there is
  // none, the references are discarded below.
  const auto target = std::ranges::find_if(stories, [](const auto& s) { return s.second.len() > 0; });
  if (target != stories.end())
    // Each goes in before the ones already placed, so they go in last first to keep their order.
    for (auto ref = unplaced_index_refs.rbegin(); ref != unplaced_index_refs.rend(); ++ref)
      target->second.insert_index_ref(0, base::Shared<doc::IndexRef>(std::move(*ref)));
  unplaced_index_refs.clear();
}

void Importer::read_hyperlinks(Elements all) {
  // Only cross-reference targets are kept: the document holds no hyperlink list of its own.
  for (const xml::El& e : all) {
    if (!named(e, "Hyperlink")) continue;
    const auto source = e.get("Source");
    const auto destination = e.prop("Destination");
    if (!source || !destination) continue;
    const auto from = xref_sources.find(std::string(*source));
    // The destination is the text of a property and may have white space around it, while the
    // source is an attribute and is looked up as it stands.
    const auto to = text_destinations.find(std::string(xml::trim(*destination)));
    if (from == xref_sources.end() || to == text_destinations.end()) continue;
    const auto story = stories.find(from->second.story);
    if (story == stories.end()) continue;
    // Down the notes and cells holding the source, each unshared on the way.
    doc::Story* holder = &story->second;
    // A step with `table` set leads into a cell, any other into a note. A path of (table 7, row 1,
    // column 2) and then (note 0) goes from the story to that cell's text and on to the first note
    // in it.
    for (const XrefStep& step : from->second.path) {
      if (step.table) {
        const auto table = holder->tables.find(*step.table);
        doc::Cell* cell = table == holder->tables.end() ? nullptr : table->second.make_mut().cell_mut(step.row, step.col);
        holder = cell ? &cell->text : nullptr;
      } else {
        holder = step.note < holder->notes.size() ? &holder->notes[step.note].make_mut().text : nullptr;
      }
      if (!holder) break;
    }
    // The path and index were recorded while the story was being read, and a story that fails its
    // check is kept without its tables or as plain text. They may therefore lead nowhere, and the
    // hyperlink is then passed over.
    if (!holder || from->second.index >= holder->xrefs.size()) continue;
    holder->xrefs[from->second.index].make_mut().target = to->second;
  }
}

void Importer::read_parent_spreads(Elements all) {
  // Every parent spread has its id before any is read, so that one may be based on a later one.
  std::vector<doc::SpreadId> parent_ids;
  for (const xml::El& e : all) {
    if (!named(e, "MasterSpread")) continue;
    const doc::SpreadId id{next_id()};
    if (const auto self = e.get("Self")) parent_refs.insert_or_assign(std::string(*self), id);
    parent_ids.push_back(id);
  }
  std::size_t next = 0;
  for (const xml::El& e : all) {
    if (!named(e, "MasterSpread")) continue;
    parents.push_back(spread(e, parent_ids[next++], true));
    // Members of groups are entered too, so that `is_parent_item` finds them at any depth. A
    // parent spread's own items are not in the set while that spread is being read.
    for (const auto& item : parents.back().items)
      item->walk([&](const doc::Item& i) { parent_items.insert(i.id); });
  }
}

void Importer::read_spreads(Elements all) {
  for (const xml::El& e : all)
    if (named(e, "Spread")) spreads.push_back(spread(e, doc::SpreadId{next_id()}, false));
}

void Importer::read_sections(Elements all) {
  for (const xml::El& e : all)
    if (named(e, "Section"))
      if (auto section = section_of(e, page_refs)) sections.push_back(std::move(*section));
  // Runs once over the whole list, also when no section was read.
  complete_sections(sections);
}

void Importer::report_left_out_children() {
  // Form fields have states and actions besides their frame, which the user should hear of.
  constexpr std::array<std::string_view, 8> k_forms = {"Button",   "CheckBox", "RadioButton",    "TextBox",
                                                       "ComboBox", "ListBox",  "SignatureField", "MultiStateObject"};
  // One entry per kind with its count, so 300 buttons make a single line.
  for (const auto& [kind, count] : left_out_children.kinds()) {
    const bool form = std::ranges::find(k_forms, kind) != k_forms.end();
    warn("spread children",
         fmt::format("{} {} element(s) on the spreads were left out: {}", count, kind,
                     form ? "the import does not read form objects, so their states and actions are not in the document"
                          : "the import makes no page item of them"));
  }
}

void Importer::report_mixed_inks(Elements all) {
  LeftOut mixed;
  for (const xml::El& e : all)
    if (named(e, "MixedInk") || named(e, "MixedInkGroup")) mixed.add(e.local());
  for (const auto& [kind, count] : mixed.kinds())
    warn("mixed inks", fmt::format("{} {} swatch(es) were left out: the document has no mixed inks, so what is painted "
                                   "with one shows no colour",
                                   count, kind));
}

void Importer::unread_special(std::string_view data) {
  // Counted before the early return, so the total covers instructions whose codes are not listed.
  ++unread_specials;
  // A handful of codes says enough; the count says the rest.
  constexpr std::size_t k_listed = 8, k_code_bytes = 16;
  if (unread_special_codes.size() >= k_listed) return;
  // Cutting at 16 bytes can split a UTF-8 character, so the text is sanitized after the cut. Codes
  // that agree in their first 16 bytes are listed once.
  const std::string code = base::utf8::sanitize(xml::trim(data).substr(0, k_code_bytes));
  if (std::ranges::find(unread_special_codes, code) == unread_special_codes.end()) unread_special_codes.push_back(code);
}

void Importer::report_unread_specials() {
  if (unread_specials == 0) return;
  warn("special characters", fmt::format("{} special character(s) were left out: the document has no character for "
                                         "the instruction(s) ACE {}",
                                         unread_specials, fmt::join(unread_special_codes, ", ")));
}

void Importer::report_rotated_cells() {
  if (rotated_cells == 0) return;
  warn("rotated cells", fmt::format("{} table cell(s) have rotated text (Cell Options › Text › Rotation): the angle is "
                                    "kept and written back, but the text is composed horizontally",
                                    rotated_cells));
}


}  // namespace vt::idml::import
