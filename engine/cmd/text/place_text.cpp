// Placing a text file and reimporting a linked one: fingerprints, the style reconciliation, the
// story filling and the link record.

#include "engine/cmd/text/place_text.h"

#include <chrono>
#include <filesystem>
#include <set>

#include <fmt/format.h>

#include "base/fnv.h"
#include "base/json.h"
#include "base/utf8.h"
#include "doc/item.h"
#include "doc/story_hash.h"
#include "doc/threading.h"
#include "engine/cmd/readers.h"
#include "engine/session.h"

namespace vt::engine::cmd::place_text {
namespace json = base::json;

namespace {

constexpr std::string_view k_place = "file.place";
constexpr std::string_view k_update = "links.update";

bool has_para_style(const doc::Document& d, std::string_view name) { return d.styles->para(name) != nullptr; }
// "[None]" is no entry of the character list, yet the one built-in every document has.
bool has_char_style(const doc::Document& d, std::string_view name) {
  return name == "[None]" || d.styles->char_style(name) != nullptr;
}

bool names_one_of(const std::vector<ImportedStyle>& styles, std::string_view name) {
  return std::ranges::any_of(styles, [&](const ImportedStyle& s) { return s.name == name; });
}

// Looks a name up once and does not follow chains: with A to B and B to C in the map, A becomes B.
// A name without an entry stays as it is.
std::string renamed(const StyleMap& map, const std::string& name) {
  const auto it = map.find(name);
  return it == map.end() ? name : it->second;
}

/// The name a bracketed file style takes when the document has no built-in of that name.
std::string unbracketed(const doc::Document& d, bool character, std::string_view name,
                        const std::set<std::string, std::less<>>& chosen) {
  std::string_view rest = name;
  while (rest.starts_with('[')) rest.remove_prefix(1);
  const std::string wanted = rest.empty() ? std::string("Imported Style") : std::string(rest);
  // `chosen` holds the names already given to other styles of this import. They are not in the
  // document yet, so the document checks alone would let two styles end up with the same name.
  return doc::Styles::unique_name(wanted, [&](std::string_view n) {
    return chosen.contains(n) || (character ? has_char_style(d, n) : has_para_style(d, n));
  });
}

}  // namespace

// [SECTION] File fingerprints

bool checkable_size(std::uint64_t bytes) noexcept { return bytes <= k_max_linked_bytes; }

// The size is looked at only when a link is wanted and possible, so the warning does not appear
// for a placement that asked for no link.
bool keeps_link(bool path_known, bool asked, std::uint64_t size, std::vector<std::string>& warnings) {
  if (!path_known || !asked) return false;
  if (checkable_size(size)) return true;
  warnings.emplace_back("not linked: the file is too large to keep linked");
  return false;
}

std::string fnv_hex(std::span<const std::uint8_t> bytes) { return base::hex16(base::fnv1a_64(bytes)); }

// Tells whether the time is far enough from `now` to be recorded: with `now` at 100, the times 99
// and 100 are not settled, while 98 and 101 are. Times count whole seconds, so a second write
// within the same second would leave the time unchanged.
bool settled(const FileFingerprint& file, std::int64_t now) noexcept {
  return file.mtime > now || (now - file.mtime) > 1;
}

bool settled(const FileFingerprint& file) {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  return settled(file, std::chrono::duration_cast<std::chrono::seconds>(since).count());
}

// [SECTION] Style reconciliation

std::expected<Conflict, EngineError> parse_conflict(std::string_view text) {
  // An empty text counts as the default, for a parameter as well as for the value `reimport` reads
  // from a stored link.
  if (text.empty() || text == "useExisting") return Conflict::use_existing;
  if (text == "redefine") return Conflict::redefine;
  if (text == "autoRename") return Conflict::auto_rename;
  return std::unexpected(EngineError::invalid_params(
      k_place, fmt::format("unknown styleConflicts `{}` (useExisting, redefine, autoRename)", text)));
}

// The inverse of `parse_conflict`. The link record stores this text and `reimport` parses it
// again, so the two must change together.
std::string_view conflict_name(Conflict conflict) {
  switch (conflict) {
    case Conflict::use_existing: return "useExisting";
    case Conflict::redefine: return "redefine";
    case Conflict::auto_rename: return "autoRename";
  }
  return "useExisting";
}

// Has to run before `map_styles`: with both lists emptied there is no file style left to rename or
// add.
void strip_styles(Imported& imported) {
  imported.story.for_each_text_mut(
      [](doc::ParaFormat& p) {
        doc::ParaFormat plain;
        // Of the paragraph format only `table` is carried over; the style name and all overrides
        // fall back to their defaults.
        plain.table = p.table;
        p = std::move(plain);
      },
      [](doc::CharFormat& c) { c = doc::CharFormat{}; });
  imported.para_styles.clear();
  imported.char_styles.clear();
}

// The steps run by precedence: the caller's map, then bracketed names, then automatic renaming,
// with the later steps skipping names that already have an entry. `imported` is rewritten to the
// new names, and the returned map is what the link record keeps.
StyleMap map_styles(const doc::Document& document, Imported& imported, const StyleMap& style_map, Conflict conflict,
                    std::vector<std::string>& warnings) {
  StyleMap rename;
  // Names whose file style is replaced by a document style and so is not added.
  std::set<std::string, std::less<>> onto_document;
  // 1.
  for (const auto& [key, target] : style_map) {
    const bool para_key = names_one_of(imported.para_styles, key);
    const bool char_key = names_one_of(imported.char_styles, key);
    // A key that names a file style must lead to a document style of the same kind, so a paragraph
    // style mapped to a name that exists only among the character styles is warned about and left
    // out. A key the file does not define may lead to either kind.
    const bool found = para_key || char_key
                           ? (para_key && has_para_style(document, target)) || (char_key && has_char_style(document, target))
                           : has_para_style(document, target) || has_char_style(document, target);
    if (!found) {
      warnings.push_back(fmt::format("style map: no style `{}`", target));
      continue;
    }
    rename.emplace(key, target);
    onto_document.insert(key);
  }
  // 2.
  for (const bool character : {false, true}) {
    std::set<std::string, std::less<>> chosen;
    for (const ImportedStyle& s : character ? imported.char_styles : imported.para_styles) {
      if (!s.name.starts_with('[') || rename.contains(s.name)) continue;
      if (character ? has_char_style(document, s.name) : has_para_style(document, s.name)) {
        // The identity entry keeps the name, and `onto_document` drops the file's definition. So
        // even `redefine` does not change a bracketed style the document already has.
        rename.emplace(s.name, s.name);
        onto_document.insert(s.name);
        continue;
      }
      const std::string name = unbracketed(document, character, s.name, chosen);
      chosen.insert(name);
      rename.emplace(s.name, name);
    }
  }
  // 3.
  if (conflict == Conflict::auto_rename) {
    for (const bool character : {false, true}) {
      const std::size_t count = character ? document.styles->character.size() : document.styles->paragraph.size();
      const auto taken = [&](std::string_view n) {
        return character ? has_char_style(document, n) : has_para_style(document, n);
      };
      // With `count` styles in the document, at most `count` of the `count + 1` candidates can be
      // taken, so the search finds a free one. If the document has "Body" and "Body_wrd_1", a file
      // style "Body" becomes "Body_wrd_2".
      for (const ImportedStyle& s : character ? imported.char_styles : imported.para_styles) {
        if (rename.contains(s.name) || !taken(s.name)) continue;
        for (std::size_t n = 1; n <= count + 1; ++n) {
          std::string candidate = fmt::format("{}_wrd_{}", s.name, n);
          if (!taken(candidate)) {
            rename.emplace(s.name, std::move(candidate));
            break;
          }
        }
      }
    }
  }
  // 4.
  if (rename.empty()) return rename;
  for (std::vector<ImportedStyle>* list : {&imported.para_styles, &imported.char_styles}) {
    // Erasing comes before renaming because `onto_document` holds the names as the file has them.
    // In the other order a renamed style would be compared under its new name.
    std::erase_if(*list, [&](const ImportedStyle& s) { return onto_document.contains(s.name); });
    for (ImportedStyle& s : *list) {
      s.name = renamed(rename, s.name);
      // Parents are renamed along with the styles, or a style would be based on a name that no
      // longer goes with the imported definition.
      if (s.based_on) s.based_on = renamed(rename, *s.based_on);
    }
  }
  // The text refers to styles by name, so its paragraphs and runs must follow the same map as the
  // lists.
  imported.story.for_each_text_mut([&](doc::ParaFormat& p) { p.style = renamed(rename, p.style); },
                                   [&](doc::CharFormat& c) { c.style = renamed(rename, c.style); });
  return rename;
}

// Expects names already settled by `map_styles`. A style the document lacks is added under each of
// the three choices; for one it has, the document's definition wins unless the choice is
// `redefine`.
void add_styles(doc::Document& document, const Imported& imported, Conflict conflict) {
  // Returns before `styles_mut` is called, so an import without styles does not ask for a writable
  // style sheet.
  if (imported.para_styles.empty() && imported.char_styles.empty()) return;
  doc::Styles& styles = document.styles_mut();
  // 1.
  if (conflict == Conflict::redefine) {
    // Replaces the attributes of a style that exists and leaves its parent as the document has it.
    // The lookup goes first so that the writable style is requested only for a known name.
    for (const ImportedStyle& s : imported.para_styles)
      if (doc::ParagraphStyle* p = styles.para(s.name) ? styles.para_mut(s.name) : nullptr) {
        p->para = s.para;
        p->chars = s.chars;
      }
    for (const ImportedStyle& s : imported.char_styles)
      if (doc::CharacterStyle* c = styles.char_style(s.name) ? styles.char_style_mut(s.name) : nullptr)
        c->chars = s.chars;
  }
  // 2.
  for (const ImportedStyle& s : imported.para_styles)
    if (!styles.para(s.name))
      styles.paragraph.push_back(
          doc::ParagraphStyle{s.name, s.based_on.value_or("[Basic Paragraph]"), std::nullopt, s.para, s.chars, ""});
  // 3.
  for (const ImportedStyle& s : imported.char_styles)
    if (!styles.char_style(s.name) && s.name != "[None]")
      styles.character.push_back(doc::CharacterStyle{s.name, s.based_on, s.chars, ""});
}

// Replaces the whole text of the story. The work is done on a copy that is moved back at the end,
// so a refused insertion leaves the story as it was.
std::expected<void, EngineError> fill(doc::Story& story, const Imported& imported) {
  doc::Story filled = story;
  filled.delete_range(0, filled.len());
  if (auto put = filled.insert_story(0, imported.story); !put) return std::unexpected(EngineError::message(put.error()));
  // The first imported paragraph lands in the paragraph that remained after the deletion, so its
  // format is set explicitly. The `table` value is read from the filled story, not from the
  // import, to stay in line with what the insertion put there.
  if (imported.story.para_count() > 0 && filled.para_count() > 0) {
    doc::ParaFormat first = imported.story.para_format(0);
    first.table = filled.para_format(0).table;
    filled.set_para_format(0, std::move(first));
  }
  story = std::move(filled);
  return {};
}

doc::TextFileLink text_link(std::string_view path, std::span<const std::uint8_t> bytes,
                            const std::optional<FileFingerprint>& fingerprint, const StyleMap& rename_map,
                            Conflict conflict, bool remove_styles, const doc::Story& story,
                            std::optional<std::int64_t> now) {
  // `story` must already be filled with the imported text, because the hash below is taken from it
  // as it stands.
  doc::TextFileLink link;
  // The document keeps only text; a name that is not UTF-8 stays as it reads, as asset links do.
  link.path = base::utf8::sanitize(path);
  link.size = bytes.size();
  link.hash = fnv_hex(bytes);
  // The time is recorded only if it belongs to the bytes that were read. A fingerprint of 120
  // bytes beside 118 bytes read means the file changed in between; the time is then left out, and
  // size and hash still describe what was placed.
  if (fingerprint && fingerprint->size == bytes.size() && (now ? settled(*fingerprint, *now) : settled(*fingerprint)))
    link.mtime = fingerprint->mtime;
  // Keeps the names as they were finally chosen, not just the caller's map, so a reimport leads to
  // the same document styles again.
  link.style_map = rename_map;
  link.style_conflicts = std::string(conflict_name(conflict));
  link.remove_styles = remove_styles;
  link.story_hash = doc::story_hash(story);
  return link;
}

// [SECTION] Placing

namespace {

// Where the text goes, in order of precedence: the insertion point, then the frame, then a new
// frame made from `page` and `rect`.
struct Target {
  std::optional<doc::TextSel> insertion;
  std::optional<doc::ItemId> frame;
  std::size_t page = 0;
  std::optional<std::array<double, 4>> rect;
};

Target target_of(const doc::Document& d, const doc::Selection& selection, const json::Value& params) {
  Target t;
  // A selection inside a table cell or a footnote holds offsets into that nested text, not into
  // the story it names.
  if (selection.text && !selection.text->cell) t.insertion = selection.text;
  // A frame given by id is not checked here. An unknown one is refused later by `story_for_frame`
  // and does not fall back to the selection.
  if (const auto id = id_param(params, "frame")) {
    t.frame = doc::ItemId{*id};
  } else {
    // Takes the first selected item that is a text frame or still unassigned; others, such as a
    // group, are passed over.
    for (const doc::ItemId id : selection.items) {
      const doc::Item* item = d.item(id);
      if (item && (item->is_text_frame() || std::holds_alternative<doc::Content::Unassigned>(item->content.kind))) {
        t.frame = id;
        break;
      }
    }
  }
  // The parameter counts pages from 1 and `page` from 0, so 3 becomes 2. Zero also means the first
  // page, which keeps the subtraction from wrapping round.
  if (const auto page = id_param(params, "page")) t.page = *page == 0 ? 0 : static_cast<std::size_t>(*page - 1);
  t.rect = rect_param(params, "rect");
  return t;
}

// Entries whose value is no text are dropped without a warning, and a missing or misshapen map
// gives an empty one.
StyleMap style_map_param(const json::Value& params) {
  StyleMap out;
  const auto it = params.is_object() ? params.find("styleMap") : params.end();
  if (!params.is_object() || it == params.end() || !it->is_object()) return out;
  for (const auto& [key, value] : it->items())
    if (value.is_string()) out.emplace(key, value.get<std::string>());
  return out;
}

/// Case 2: the imported story at the insertion point; the caret goes after it.
std::expected<doc::StoryId, EngineError> place_at(doc::Document& d, doc::Selection& selection, const doc::TextSel& at,
                                                  const Imported& imported) {
  doc::Story* s = d.story_mut(at.story);
  if (!s) return std::unexpected(EngineError::from(doc::DocError::no_such_story(at.story)));
  const auto [lo, hi] = at.range();
  // The offsets come from the selection, so they are clamped to the text and moved down to a
  // character boundary before the text is cut. A caret gives equal ends and deletes nothing.
  const std::size_t a = s->floor_char_boundary(std::min(lo, s->len()));
  const std::size_t b = s->floor_char_boundary(std::min(hi, s->len()));
  s->delete_range(a, b);
  const std::size_t para = s->para_at(a);
  // Read after the deletion and before the insertion: once the text is in, the paragraph is no
  // longer empty and the question can't be answered.
  const bool empty_para = s->para_text(para).empty();
  auto end = s->insert_story(a, imported.story);
  if (!end) return std::unexpected(EngineError::message(end.error()));
  // An empty paragraph takes the format of the first imported one, while a paragraph that still
  // has text around the insertion point keeps its own. The paragraph's `table` value stays in both
  // cases.
  if (empty_para && imported.story.para_count() > 0) {
    doc::ParaFormat first = imported.story.para_format(0);
    first.table = s->para_format(para).table;
    s->set_para_format(para, std::move(first));
  }
  // Both ends are set to the end of the inserted text, which leaves a caret in the same frame.
  selection = doc::Selection::of_text(doc::TextSel{at.story, *end, *end, at.frame, {}});
  return at.story;
}

/// Case 3: the story of the frame, made a text frame of a new story when it is not one.
std::expected<doc::StoryId, EngineError> story_for_frame(doc::Document& d, doc::ItemId frame) {
  const doc::Item* item = d.item(frame);
  if (!item) return std::unexpected(EngineError::invalid_params(k_place, "no such frame"));
  // Making a group a text frame would drop its members.
  if (item->content.group())
    return std::unexpected(EngineError::invalid_params(k_place, "can't place text into a group"));
  // A text frame gives the story it already shows, and `place_text` then replaces that story's
  // whole text, not just the part in this frame.
  if (const doc::TextFrame* text = item->text_frame()) return text->story;
  auto story = doc::give_empty_story(d, frame);
  if (!story) return std::unexpected(EngineError::from(story.error()));
  // The story has just been made, so it takes the direction the document gives to new stories.
  d.story_mut(*story)->direction = d.new_story_direction();
  return *story;
}

/// Case 4: a new frame on the page.
std::expected<std::pair<doc::ItemId, doc::StoryId>, EngineError> new_frame(doc::Document& d, const Target& t,
                                                                         bool flowing) {
  const std::size_t n = d.page_count();
  // A page past the end becomes the last one: index 8 in a document of 4 pages gives 3. The test
  // for zero pages keeps `n - 1` from wrapping round.
  const std::size_t index = n == 0 ? 0 : std::min(t.page, n - 1);
  const std::optional<doc::PageLoc> loc = d.page_loc(index);
  if (!loc) return std::unexpected(EngineError::invalid_params(k_place, "no such page"));
  // The margins are the fallback. An explicit `rect` comes first, and without one a flowing text
  // takes the first rectangle `flow_rects` gives for the page, if there is one.
  geom::Rect rect = d.page(index)->margin_rect();
  if (t.rect) {
    rect = {(*t.rect)[0], (*t.rect)[1], (*t.rect)[2], (*t.rect)[3]};
  } else if (flowing) {
    const std::vector<geom::Rect> rects =
        flow_rects(d, d.new_story_direction() == doc::TextDirection::right_to_left, false, index);
    if (!rects.empty()) rect = rects.front();
  }
  auto made = d.add_text_frame(doc::SpreadRef::doc_spread(loc->spread), {rect.x0, rect.y0}, {rect.x1, rect.y1},
                               d.default_layer(), "", doc::ParaFormat{});
  if (!made) return std::unexpected(EngineError::from(made.error()));
  return *made;
}

}  // namespace

// Reads the file, checks the parameters and settles the style names before the edit; inside it the
// styles are added, the text is placed and then flowed.
CmdResult place_text(Session& session, const json::Value& params, std::string_view name,
                     std::span<const std::uint8_t> bytes, const std::optional<std::string>& path,
                     const std::optional<FileFingerprint>& fingerprint) {
  // 1.
  auto imported = session.seams().import_text(name, bytes);
  if (!imported) return std::unexpected(EngineError::invalid_params(k_place, imported.error().text()));
  // 2.
  const bool remove_styles = bool_or(params, "removeStyles", false);
  if (remove_styles) strip_styles(*imported);
  // 3.
  Conflict conflict = Conflict::use_existing;
  if (const auto text = str_param(params, "styleConflicts")) {
    auto parsed = parse_conflict(*text);
    if (!parsed) return std::unexpected(std::move(parsed.error()));
    conflict = *parsed;
  }
  const StyleMap style_map = style_map_param(params);
  // 4.
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::Document& current = *(*state)->doc;
  // 5.
  std::vector<std::string> warnings = std::move(imported->warnings);
  // The importer's warnings were moved out first, and this call adds its own behind them. The
  // names are settled against the document as it is before the edit, where `add_styles` then
  // relies on them.
  const StyleMap rename = map_styles(current, *imported, style_map, conflict, warnings);
  // 6.
  const bool link =
      keeps_link(path.has_value(), bool_or(params, "link", session.prefs.link_text_files), bytes.size(), warnings);
  // 7.
  const bool flowing = bool_or(params, "autoflow", false);
  const Target target = target_of(current, (*state)->selection, params);
  // 8.
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    // 8.1
    add_styles(d, *imported, conflict);
    // The styles are in the document by now, so the text inserted below refers to names that
    // exist.
    doc::StoryId story;
    if (target.insertion) {
      // 8.2
      auto placed = place_at(d, selection, *target.insertion, *imported);
      if (!placed) return std::unexpected(std::move(placed.error()));
      story = *placed;
      // `link` stays out of play in this branch: the story keeps whatever file link it had, and
      // the caller learns of it through the warning.
      if (link) warnings.emplace_back("not linked: a linked text file fills a whole story, not an insertion point");
    } else {
      doc::ItemId frame;
      if (target.frame) {
        // 8.3
        auto got = story_for_frame(d, *target.frame);
        if (!got) return std::unexpected(std::move(got.error()));
        frame = *target.frame;
        story = *got;
      } else {
        // 8.4
        auto made = new_frame(d, target, flowing);
        if (!made) return std::unexpected(std::move(made.error()));
        std::tie(frame, story) = *made;
      }
      // 8.5
      doc::Story* s = d.story_mut(story);
      if (!s) return std::unexpected(EngineError::from(doc::DocError::no_such_story(story)));
      if (auto filled = fill(*s, *imported); !filled) return std::unexpected(std::move(filled.error()));
      // Removes the link of the file that filled the story before; without this an unlinked
      // placement would still count as linked to the old file.
      s->file_link.reset();
      // Comes after `fill`, so that the stored hash is that of the placed text.
      if (link) s->file_link = text_link(*path, bytes, fingerprint, rename, conflict, remove_styles, *s);
      selection = doc::Selection::of_items({frame});
    }
    // 8.6
    std::uint32_t pages_added = 0;
    if (flowing) {
      // Needs the filled story, since the number of pages to add depends on its text.
      auto flowed = autoflow(d, story, k_place_page_limit, k_place, false);
      if (!flowed) return std::unexpected(std::move(flowed.error()));
      pages_added = *flowed;
    }
    // 8.7, 8.8
    json::Value out = json::Value::object();
    out["story"] = story.value;
    out["pagesAdded"] = pages_added;
    // Measured after the flow, so it tells whether text is left over once the added pages are
    // counted in.
    out["overset"] = fit(d, story).overset;
    out["warnings"] = warnings;
    return out;
  });
}

// [SECTION] Reimporting

std::expected<std::vector<std::string>, EngineError> reimport(doc::Document& document, doc::StoryId story,
                                                              std::string_view path,
                                                              std::span<const std::uint8_t> bytes,
                                                              const std::optional<FileFingerprint>& fingerprint,
                                                              std::optional<std::int64_t> now,
                                                              const TextImporter& importer) {
  // 1.
  const doc::Story* linked = document.story(story);
  if (!linked || !linked->file_link)
    return std::unexpected(
        EngineError::invalid_params(k_update, fmt::format("story {} isn't linked to a file", story.value)));
  // A copy, because the options of this import come from the old link while a new link record
  // takes its place.
  const doc::TextFileLink old = *linked->file_link;
  // 2.
  std::string name = base::utf8::sanitize(std::filesystem::path(std::string(path)).filename().string());
  // A path that ends in a separator has no file name part; the whole path then serves as the name
  // for the importer and its messages.
  if (name.empty()) name = base::utf8::sanitize(path);
  // 3.
  auto imported = importer(name, bytes);
  if (!imported)
    return std::unexpected(EngineError::invalid_params(k_update, fmt::format("{}: {}", name, imported.error().text())));
  // 4.
  if (old.remove_styles) strip_styles(*imported);
  // 5.
  auto conflict = parse_conflict(old.style_conflicts);
  if (!conflict) return std::unexpected(std::move(conflict.error()));
  // 6.
  StyleMap style_map;
  // Entries whose target style is gone are left out quietly; `map_styles` would warn about each of
  // them. Those kept prevent a second renaming: "Body" placed earlier as "Body_wrd_1" returns to
  // that style instead of becoming "Body_wrd_2".
  for (const auto& [from, to] : old.style_map)
    if (has_para_style(document, to) || has_char_style(document, to)) style_map.emplace(from, to);
  // 7.
  std::vector<std::string> warnings = std::move(imported->warnings);
  // All changes go to this copy. A failure in the steps below returns with `document` unchanged,
  // without half its styles added.
  doc::Document work = document;
  const StyleMap rename = map_styles(work, *imported, style_map, *conflict, warnings);
  add_styles(work, *imported, *conflict);
  // 8.
  doc::Story* s = work.story_mut(story);
  if (!s) return std::unexpected(EngineError::from(doc::DocError::no_such_story(story)));
  if (auto filled = fill(*s, *imported); !filled) return std::unexpected(std::move(filled.error()));
  // The name choices made now replace the old map in the record, so the next reimport starts from
  // them.
  s->file_link = text_link(path, bytes, fingerprint, rename, *conflict, old.remove_styles, *s, now);
  // The one place where the caller's document changes, after the last step that can be refused.
  document = std::move(work);
  // 9.
  return warnings;
}

}  // namespace vt::engine::cmd::place_text
