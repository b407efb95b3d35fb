// Cross-reference formats, text variables, the table of contents and index topics.
#include "idml/import/long_doc.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/utf8.h"
#include "doc/text_variable.h"
#include "idml/import/importer.h"
#include "idml/values/format.h"

namespace vt::idml::import {

namespace {

// Turns the package's document-wide elements into the importer's lists of cross-reference formats,
// index entries and text variables, and into one table of contents. Each read pass scans the
// elements it is given and picks its own kind by local name. Formats, topics and variables are
// also filed under their "Self" identifier, so that references met elsewhere can be resolved.
// Order matters: text variables have to be read before their instances are looked up, and the
// table of contents needs the story references and styles to be in place already.
bool named(const xml::El& e, std::string_view local) { return e.local() == local; }

// Works byte by byte, which cannot split a UTF-8 character as long as `characters` is ASCII, as it
// is in both calls. Since it only removes bytes, a caller can tell from the length alone whether
// something was left out.
std::string without(std::string_view text, std::string_view characters) {
  std::string out;
  for (const char c : text)
    if (characters.find(c) == std::string_view::npos) out += c;
  return out;
}

/// The first `most` characters of the text.
std::string first_chars(std::string_view text, std::size_t most) {
  std::size_t at = 0;
  // Advances by whole decoded characters, so the cut never falls inside a multi-byte one: two
  // characters of "aéb" are three bytes. A text shorter than the limit is returned whole.
  for (std::size_t n = 0; n < most && at < text.size(); ++n) at += base::utf8::decode(text, at).length;
  return std::string(text.substr(0, at));
}

// Only a text that is exactly "$ID/" counts as empty; a longer text that starts with it is passed
// on unchanged.
std::string no_id(std::string_view text) { return text == "$ID/" ? std::string() : std::string(text); }

/// Whether a custom text put into a definition is read back as the same literal text: each of its
/// tags closes inside it and is one shown as written; an unclosed "<" only when nothing follows.
bool reads_as_written(std::string_view text, bool last) {
  // The scan looks for "<" first, so a ">" with no "<" before it is accepted.
  for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at)) {
    const std::size_t close = text.find('>', at);
    // An unclosed "<" would pair with the ">" of whatever tag a later block appends, so it is
    // accepted only in the last block.
    if (close == std::string_view::npos) return last;
    // A non-empty block type means the bracketed text would be taken for a building block instead
    // of literal text.
    if (!values::xref_block_type(text.substr(at + 1, close - at - 1)).empty()) return false;
    // The search resumes behind the ">", so a second "<" inside the brackets belongs to the same
    // tag: "<a<b>" is checked once, as "a<b".
    at = close + 1;
  }
  return true;
}

}  // namespace

// Copies this topic's path and sort orders and extends them by one level. A missing "Name" still
// adds an empty string, so the path length always equals the nesting depth.
IndexTopic IndexTopic::child(const xml::El& e) const {
  IndexTopic t{path, sort};
  t.path.emplace_back(e.get("Name").value_or(""));
  if (const auto order = e.get("SortOrder"); order && !order->empty()) {
    // Pads with empty strings up to the parent's depth, so the order lands at the index of its own
    // level. With path {"A", "B"}, no sort orders and "SortOrder" "c" on the child, the result is
    // {"", "", "c"}. Here `path` is still the parent's, one shorter than `t.path`.
    t.sort.resize(path.size());
    t.sort.emplace_back(*order);
  }
  return t;
}

void Importer::read_xref_formats(Elements all) {
  for (const xml::El& e : all) {
    if (!named(e, "CrossReferenceFormat")) continue;
    // 1.
    doc::XrefFormat format{std::string(e.get("Name").value_or("Format")), {}};
    // 2. The definition language has no escapes: a "<" or ">" of a custom text could make or break
    // a tag, and a quote or ">" of a delimiter would end the tag early. A custom text that reads
    // back as itself is kept whole (a tag shown as written stays one); otherwise such characters
    // are left out, with a report entry.
    bool dropped = false;
    auto blocks = e.find_all("BuildingBlock");
    // An iterator loop, because the check of a custom text has to know whether its block is the
    // last one.
    for (auto it = blocks.begin(); it != blocks.end(); ++it) {
      const xml::El& block = *it;
      const std::string_view type = block.get("BlockType").value_or("");
      if (type == "CustomStringBuildingBlock") {
        const std::string text = no_id(block.get("CustomText").value_or(""));
        const std::string kept = reads_as_written(text, std::next(it) == blocks.end()) ? text : without(text, "<>");
        // The flag gathers over all blocks, so a format gets at most one warning however many of
        // its texts were changed.
        dropped = dropped || kept.size() != text.size();
        format.definition += kept;
      } else if (type == "PageNumberBuildingBlock") format.definition += "<pageNum />";
      else if (type == "ParagraphNumberBuildingBlock") format.definition += "<paraNum />";
      else if (type == "ParagraphTextBuildingBlock") format.definition += "<paraText />";
      else if (type == "FullParagraphBuildingBlock") format.definition += "<fullPara />";
      else if (type == "ChapterNumberBuildingBlock") format.definition += "<chapNum />";
      else if (type == "FileNameBuildingBlock") format.definition += "<fileName />";
      else if (type == "BookmarkNameBuildingBlock") format.definition += "<txtAnchrName />";
      else if (type == "PartialParagraphBuildingBlock") {
        const std::string delimiter = no_id(block.get("AppliedDelimiter").value_or(""));
        // The delimiter is written inside double quotes in the tag below, so a delimiter of `.">`
        // is reduced to a plain full stop.
        const std::string kept = without(delimiter, "\">");
        dropped = dropped || kept.size() != delimiter.size();
        format.definition += fmt::format(R"(<partialPara delim="{}" includeDelim="{}" />)", kept,
                                         block.get("IncludeDelimiter") == "true" ? "true" : "false");
      }
    }
    if (dropped)
      warn("xref format", fmt::format("cross-reference format {}: the characters < and > of its texts and \" of its "
                                      "delimiters cannot be held by a definition and were left out",
                                      format.name));
    // 3.
    if (const auto self = e.get("Self")) xref_format_refs.insert_or_assign(std::string(*self), format.name);
    // 4.
    const auto same = std::ranges::find(xref_formats, format.name, &doc::XrefFormat::name);
    // Formats are unique by name: a later one with the same name replaces the definition but keeps
    // the place in the list. The identifier is filed beforehand, because the other branch moves
    // the whole format, name included.
    if (same != xref_formats.end()) same->definition = std::move(format.definition);
    else xref_formats.push_back(std::move(format));
  }
}

void Importer::read_index(Elements all) {
  for (const xml::El& e : all) {
    if (!named(e, "Index")) continue;
    // 1. Depth first on a stack of its own.
    std::vector<std::pair<const xml::El*, IndexTopic>> stack{{&e, IndexTopic{}}};
    // The explicit stack keeps deeply nested topics from using up the call stack. This first walk
    // files all topics of the index before the second one resolves references, so a reference may
    // point to a topic that comes later.
    while (!stack.empty()) {
      // The entry is moved out before the pop destroys it; the element pointer refers to the
      // parsed tree and stays valid.
      auto [element, topic] = std::move(stack.back());
      stack.pop_back();
      std::vector<std::pair<const xml::El*, IndexTopic>> children;
      for (const xml::El& t : element->find_all("Topic")) {
        IndexTopic child = topic.child(t);
        if (const auto self = t.get("Self")) index_topics.insert_or_assign(std::string(*self), child);
        children.emplace_back(&t, std::move(child));
      }
      // Pushed in reverse so that the first child is popped first, which makes the walk follow
      // document order.
      for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(std::move(*it));
    }
    // 2., 3. The see and see-also entries, last in first out.
    std::vector<std::pair<const xml::El*, IndexTopic>> pending{{&e, IndexTopic{}}};
    // Children are pushed in forward order here, so the last sibling's subtree is handled first.
    // For topics A (with A1) and B (with B1) the entries come out as A, B, B1, A1.
    while (!pending.empty()) {
      auto [element, topic] = std::move(pending.back());
      pending.pop_back();
      for (const xml::El& t : element->find_all("Topic")) {
        IndexTopic child = topic.child(t);
        for (const xml::El& x : t.find_all("CrossReference")) {
          // Becomes the referenced topic's full path joined by ": ", such as "Fruit: Apple". It
          // stays empty when the reference is absent or not found, and the entry is still
          // recorded.
          std::string target;
          if (const auto named_topic = x.get("ReferencedTopic"))
            if (const auto found = index_topics.find(std::string(*named_topic)); found != index_topics.end())
              for (std::size_t i = 0; i < found->second.path.size(); ++i)
                target += (i == 0 ? "" : ": ") + found->second.path[i];
          // Two types give a see-also entry; all others, a missing type included, become a plain
          // see entry.
          const std::string_view type = x.get("CrossReferenceType").value_or("");
          doc::IndexRef ref{child.path, child.sort, {}};
          if (type == "SeeAlso" || type == "SeeAlsoHerein") ref.range.kind = doc::IndexRange::SeeAlso{std::move(target)};
          else ref.range.kind = doc::IndexRange::See{std::move(target)};
          unplaced_index_refs.push_back(std::move(ref));
        }
        pending.emplace_back(&t, std::move(child));
      }
    }
  }
}

void Importer::read_text_variables(Elements all) {
  for (const xml::El& e : all) {
    if (!named(e, "TextVariable")) continue;
    // 1.
    const std::string_view type = e.get("VariableType").value_or("");
    // Skipped variables are not filed, so an instance that refers to one falls back to its own
    // result text.
    if (type.empty() || type.starts_with("Xref")) continue;
    // Created on the first variable that qualifies, so an empty optional means the package had
    // none to keep.
    if (!text_variables) text_variables.emplace();
    // Variables past the limit are neither stored nor filed, which keeps each filed index within
    // the range of marks.
    if (text_variables->size() >= k_max_text_variables) continue;
    // 2.
    const xml::El* prefs = nullptr;
    // The settings sit in a child element whose name depends on the variable type, so the first
    // child ending in "Preference" is taken.
    for (const xml::El& child : e.elements())
      if (child.local().ends_with("Preference")) {
        prefs = &child;
        break;
      }
    // Gives no value when there is no settings element, so the branches below need no check of
    // their own.
    const auto attr = [&](std::string_view name) -> std::optional<std::string_view> {
      return prefs ? prefs->get(name) : std::nullopt;
    };
    const auto date_format = [&] {
      const auto f = attr("Format");
      return f && !f->empty() ? std::string(*f) : std::string("MM/dd/yy");
    };
    // 3.
    std::optional<doc::VarKind> kind;
    if (type == "CustomTextType") kind = doc::var_kind::Custom{std::string(attr("Contents").value_or(""))};
    else if (type == "FileNameType") {
      // A file name that includes its path leaves `kind` empty, and so ends up in the imported
      // form below.
      if (attr("IncludePath") != "true") kind = doc::var_kind::FileName{attr("IncludeExtension") == "true"};
    } else if (type == "CreationDateType") kind = doc::var_kind::CreationDate{date_format()};
    else if (type == "ModificationDateType") kind = doc::var_kind::ModificationDate{date_format()};
    else if (type == "OutputDateType") kind = doc::var_kind::OutputDate{date_format()};
    else if (type == "ChapterNumberType") kind = doc::var_kind::ChapterNumber{};
    else if (type == "LastPageNumberType") kind = doc::var_kind::LastPageNumber{attr("Scope") == "SectionScope"};
    else if (type == "MatchParagraphStyleType" || type == "MatchCharacterStyleType") {
      const bool character = type == "MatchCharacterStyleType";
      const auto style = attr(character ? "AppliedCharacterStyle" : "AppliedParagraphStyle");
      // Without a style to search for, `kind` stays empty and the variable is kept in the imported
      // form.
      if (style && !style->empty())
        kind = doc::var_kind::RunningHeader{character ? char_style_ref(*style) : para_style_ref(*style),
                                            attr("SearchStrategy") == "LastOnPage" ? doc::Use::last_on_page
                                                                                   : doc::Use::first_on_page,
                                            character};
    }
    // 4.
    std::string name(e.get("Name").value_or(""));
    doc::TextVariable variable;
    if (kind) {
      variable = doc::TextVariable::make(std::move(name), std::move(*kind));
      variable.before = std::string(attr("TextBefore").value_or(""));
      variable.after = std::string(attr("TextAfter").value_or(""));
    } else {
      // Keeps what has no counterpart of its own: the type, the settings element's name and all
      // its attributes as key and value pairs. The result stays empty until an instance supplies
      // one.
      doc::var_kind::Imported other{std::string(type), {}, prefs ? std::string(prefs->local()) : std::string(), {}};
      if (prefs)
        for (const auto& [key, value] : prefs->attrs) other.settings.push_back({std::string(key.view()), value});
      variable = doc::TextVariable::make(std::move(name), std::move(other));
    }
    // 5.
    if (const auto self = e.get("Self")) text_variable_refs.insert_or_assign(std::string(*self), text_variables->size());
    // The identifier was filed just before with the list's size, which is the index this push
    // gives the variable. Swapping the two steps would make each reference point one too far.
    text_variables->push_back(std::move(variable));
  }
}

// Returns what goes into the story text: the variable's mark character if the reference resolves,
// otherwise the cleaned result text. Needs `read_text_variables` to have run.
std::string Importer::text_variable_instance(const xml::El& e) {
  // 1.
  const std::string result(e.get("ResultText").value_or(""));
  // 2.
  if (const auto associated = e.get("AssociatedTextVariable"); associated && text_variables) {
    if (const auto found = text_variable_refs.find(std::string(*associated));
        found != text_variable_refs.end() && found->second < text_variables->size() && found->second < k_max_text_variables) {
      // The first instance with a non-empty "ResultText" supplies the shown result of an imported
      // variable; later instances do not overwrite it.
      if (auto* other = std::get_if<doc::var_kind::Imported>(&(*text_variables)[found->second].kind);
          other && other->result.empty())
        other->result = result;
      // Dereferenced without a check, relying on the bound tested above: the index is below the
      // number of marks.
      return base::utf8::encode(*doc::vars::var_char(found->second));
    }
  }
  // 3. Shown text from the package: cleaned as every text of a story is.
  return doc::clean_outside_text(result);
}

void Importer::read_toc(Elements all) {
  // The first story applying each style, found in one pass rather than one per style.
  std::unordered_map<std::string_view, const xml::El*> applied;
  // `emplace` ignores a key that is already there, which is what keeps the first story. The keys
  // are views into the elements, so the map must not outlive them.
  for (const xml::El& e : all)
    if (named(e, "Story"))
      if (const auto style = e.get("AppliedTOCStyle")) applied.emplace(*style, &e);
  for (const xml::El& style : all) {
    // 1.
    if (!named(style, "TOCStyle")) continue;
    const auto self = style.get("Self");
    if (!self) continue;
    const auto holder = applied.find(*self);
    if (holder == applied.end()) continue;
    const auto story_self = holder->second->get("Self");
    if (!story_self) continue;
    // The story must already have been given its reference; a style whose story has none is passed
    // over and the next one is tried.
    const auto story = story_refs.find(std::string(*story_self));
    if (story == story_refs.end()) continue;
    // 2.
    std::vector<doc::TocEntry> entries;
    for (const xml::El& row : style.find_all("TOCStyleEntry")) {
      // Counts the entries kept, not the rows read, so skipped rows do not use up the limit.
      if (entries.size() == k_max_toc_entries) break;
      const auto name = row.get("Name");
      if (!name) continue;
      const std::string collected = values::style_name_in(values::k_paragraph_builtins, *name);
      if (collected.empty() || base::utf8::count_chars(collected) > 256) continue;
      // The level stays 1 unless the text is a number from 1 to 255 of at most three digits, with
      // one "+" allowed; larger values in that range are capped at 9. So "+3" gives 3 and "12"
      // gives 9, while "0", "300" and "x" give 1.
      std::uint8_t level = 1;
      if (const auto l = row.get("Level")) {
        std::string_view digits = *l;
        if (digits.starts_with('+')) digits.remove_prefix(1);
        unsigned v = 0;
        bool ok = !digits.empty() && digits.size() <= 3;
        for (const char c : digits) ok = ok && c >= '0' && c <= '9' && (v = v * 10 + unsigned(c - '0')) <= 255;
        if (ok && v > 0) level = static_cast<std::uint8_t>(std::min(v, 9u));
      }
      doc::TocEntry entry = doc::TocEntry::make(collected, level);
      const std::string_view position = row.get("PageNumberPosition").value_or("");
      // A missing or unknown position puts the page number after the entry.
      entry.page_number = position == "NoPageNumber" ? doc::TocPageNumber::none
                          : position == "BeforeEntry" ? doc::TocPageNumber::before
                                                      : doc::TocPageNumber::after;
      if (const auto separator = row.get("Separator")) {
        std::string s = values::toc_separator_in(*separator);
        // A plain tab or a separator of more than 64 characters leaves the value set by `make` in
        // place.
        if (s != "\t" && base::utf8::count_chars(s) <= 64) entry.separator = std::move(s);
      }
      if (const auto format = row.get("FormatStyle")) {
        const std::string name_in = para_style_ref(*format);
        // A style that does not exist, or is the one named after this level, such as "TOC Level 2"
        // for level 2, is not stored as an explicit choice.
        if (styles.para_mut(name_in) && name_in != fmt::format("TOC Level {}", level)) entry.entry_style = name_in;
      }
      // Gives no value for a missing attribute, for "[None]" and for a style the document does not
      // have, so that no entry names an unknown character style.
      const auto char_style = [&](std::string_view attr) -> std::optional<std::string> {
        const auto v = row.get(attr);
        if (!v) return std::nullopt;
        std::string n = char_style_ref(*v);
        if (n == "[None]" || !styles.char_style_mut(n)) return std::nullopt;
        return n;
      };
      entry.page_number_style = char_style("PageNumberStyle");
      entry.separator_style = char_style("SeparatorStyle");
      entry.sort = xml::trim(row.get("Sort").value_or("")) == "true";
      entries.push_back(std::move(entry));
    }
    // Ends the whole pass, not just this style: `toc` is left as it was and later styles are not
    // tried.
    if (entries.empty()) return;
    // 3.
    doc::Toc t;
    t.story = story->second;
    std::string title;
    const std::string_view raw = style.get("Title").value_or("");
    // Drops line feeds, carriage returns and paragraph separators without putting a space in their
    // place. The loop moves on by the decoded length, so whole characters are copied.
    for (std::size_t i = 0; i < raw.size();) {
      const auto d = base::utf8::decode(raw, i);
      if (d.code_point != U'\n' && d.code_point != U'\r' && d.code_point != 0x2029) title.append(raw.substr(i, d.length));
      i += d.length;
    }
    // The limit applies after the line breaks are gone, so they do not count towards it.
    t.title = first_chars(title, 1024);
    t.entries = std::move(entries);
    if (const auto title_style = style.get("TitleStyle")) {
      const std::string n = para_style_ref(*title_style);
      if (styles.para_mut(n) && n != "TOC Title") t.title_style = n;
    }
    const auto bookmarks = style.get("CreateBookmarks");
    // "CreateBookmarks" decides whenever it is present, whatever its value; "CreatePdfBookmarks"
    // is consulted only in its absence.
    t.create_bookmarks = bookmarks ? *bookmarks == "true" : style.get("CreatePdfBookmarks") == "true";
    t.page_numbers = true;
    toc = std::move(t);
    return;
  }
}

}  // namespace vt::idml::import
