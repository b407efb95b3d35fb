/*
 * Brings paragraph and character styles of another document into the open one. `source` reads the
 * file into a document, `plan` gives each style it reaches an action, and `load` carries the
 * actions out on a copy of the target's styles, noting which swatches and numbered lists the
 * loaded styles name. Once the copy has passed the cycle check, one edit installs it with the
 * missing swatches and lists, so a refusal on the way leaves the document as it was. `list` only
 * reads and compares. Where a list holds a name twice, the first style counts.
 */
#include "engine/cmd/load_styles/load_styles.h"

#include <unordered_set>

#include <fmt/format.h>

#include "base/json.h"
#include "doc/styles.h"
#include "engine/cmd/file/bytes.h"
#include "engine/cmd/file/open.h"
#include "engine/cmd/file/place.h"
#include "engine/cmd/interchange/interchange.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/session.h"

namespace vt::engine::cmd::load_styles {
namespace json = base::json;

namespace {

/// Name → position of the first style of that name, as the lookups by name find it.
template <class List>
std::unordered_map<std::string_view, std::size_t> index_of(const List& styles) {
  std::unordered_map<std::string_view, std::size_t> out;
  out.reserve(styles.size());
  // The keys are views of the styles' own names, so the list must outlive the index and keep those
  // names. `try_emplace` leaves an earlier entry alone, which makes the first of two equal names
  // win.
  for (std::size_t i = 0; i < styles.size(); ++i) out.try_emplace(styles[i].name, i);
  return out;
}

template <class Style>
const Style* find(const doc::ChunkList<Style>& styles, const std::unordered_map<std::string_view, std::size_t>& index,
                  std::string_view name) {
  const auto it = index.find(name);
  return it == index.end() ? nullptr : &styles[it->second];
}

/// One kind's source, target and placeholder, so that planning is written once for both kinds.
template <class Style>
struct Side {
  const doc::ChunkList<Style>& source;
  const doc::ChunkList<Style>& target;
  std::string_view placeholder;
  // Members are initialised in the order declared, so the indexes have to stay below the two lists
  // they read.
  std::unordered_map<std::string_view, std::size_t> source_index = index_of(source);
  std::unordered_map<std::string_view, std::size_t> target_index = index_of(target);
};

/// The requested names of one kind; the refusal names the kind.
template <class Style>
std::expected<std::vector<std::string>, EngineError> requests(const Side<Style>& side,
                                                              const std::optional<std::vector<std::string>>& given,
                                                              std::string_view word) {
  std::vector<std::string> out;
  if (!given) {
    for (const Style& s : side.source)
      if (s.name != side.placeholder) out.push_back(s.name);
    return out;
  }
  // One unknown name refuses the whole request, and so does the placeholder, even if the file has
  // a style of that name.
  for (const std::string& name : *given) {
    if (name == side.placeholder || !side.source_index.contains(name))
      return std::unexpected(bad(k_load, fmt::format("the file has no {} style `{}`", word, name)));
    out.push_back(name);
  }
  return out;
}

/// The paragraph style's references, paragraph styles and character styles apart.
void references(const doc::ParagraphStyle& s, std::vector<std::string_view>& para, std::vector<std::string_view>& chars) {
  // The views point into `s`, which has to stay in place until the caller has used them. The next
  // style counts as a reference too, so one requested style can bring a whole chain of followers.
  if (s.based_on) para.push_back(*s.based_on);
  if (s.next_style) para.push_back(*s.next_style);
  if (const auto* nested = s.para.nested_styles())
    for (const auto& e : *nested) chars.push_back(e.style);
  if (const auto* grep = s.para.grep_styles())
    for (const auto& e : *grep) chars.push_back(e.style);
  if (const auto* lines = s.para.nested_line_styles())
    for (const auto& e : *lines) chars.push_back(e.style);
}

/// The new names of one kind's renamed styles, in source order.
template <class Style>
void name_renames(const Side<Style>& side, Kind& kind) {
  std::unordered_set<std::string> given;
  // A new name must miss three sets: the target's names, the source names this load acts on, and
  // the names given earlier in the loop below. Without the second, a renamed style could take the
  // name of a style being added in the same load.
  const auto taken = [&](std::string_view n) {
    if (side.target_index.contains(n)) return true;
    if (const auto it = kind.actions.find(n); it != kind.actions.end() && it->second != Action::keep)
      return true;
    return given.contains(std::string(n));
  };
  for (const Style& s : side.source) {
    const auto it = kind.actions.find(s.name);
    if (it == kind.actions.end() || it->second != Action::rename || kind.renamed.contains(s.name)) continue;
    std::string_view base = s.name;
    // "[Basic Paragraph]" is renamed from "Basic Paragraph"; the length test leaves "[]" as it is.
    if (base.size() > 2 && base.front() == '[' && base.back() == ']') base = base.substr(1, base.size() - 2);
    std::string fresh = doc::Styles::unique_name(base, taken);
    given.insert(fresh);
    kind.renamed.emplace(s.name, std::move(fresh));
  }
}

/// The swatch names a style's character attributes name.
void char_swatches(const doc::CharAttrs& chars, std::set<std::string, std::less<>>& out) {
  for (const std::string* name : {chars.fill(), chars.stroke(), chars.underline_color(), chars.strikethrough_color()})
    if (name) out.insert(*name);
}

/// Where the loaded styles go: a copy of the target's lists with their names indexed, kept up to
/// date as styles are appended.
template <class Style>
struct Into {
  doc::ChunkList<Style>& styles;
  // Owned strings rather than views, because styles in the list are overwritten and appended while
  // the index is in use.
  std::unordered_map<std::string, std::size_t> index;

  explicit Into(doc::ChunkList<Style>& s) : styles(s) {
    index.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) index.try_emplace(s[i].name, i);
  }
  /// Replaces the style of that name in place when asked and there is one; else appends it.
  /// True when it replaced.
  bool put(Style style, bool replace) {
    if (replace)
      if (const auto it = index.find(style.name); it != index.end()) {
        styles[it->second] = std::move(style);
        return true;
      }
    // The size is read before the push, when it equals the position the new style will get. A
    // replace that finds no such name ends up here as well.
    index.try_emplace(style.name, styles.size());
    styles.push_back(std::move(style));
    return false;
  }
};

/// Whether basing `name` on `based_on` makes a cycle among `styles`, each chain step a hashed
/// lookup; a chain through a cycle not containing `name` ends where it repeats.
template <class Style>
bool cycles(const doc::ChunkList<Style>& styles, const std::unordered_map<std::string_view, std::size_t>& index,
            std::string_view name, std::string_view based_on, std::unordered_set<std::string_view>& seen) {
  seen.clear();
  std::optional<std::string_view> at = based_on;
  while (at) {
    // For A based on B and B on A, asking about A starts at B, steps to A and answers true. For X
    // based on B, with B and C based on each other, the second visit to B answers false below,
    // because X is not part of that ring.
    if (*at == name) return true;
    if (!seen.insert(*at).second) return false;
    const Style* s = find(styles, index, *at);
    if (!s || !s->based_on) return false;
    at = std::string_view(*s->based_on);
  }
  return false;
}

/// Whether each style is the first of its name in its list.
template <class List>
std::vector<bool> firsts(const List& styles) {
  // Plain flags by position, so the answer still holds after the caller has moved styles out of
  // the list.
  std::vector<bool> out(styles.size());
  std::unordered_set<std::string_view> seen;
  seen.reserve(styles.size());
  for (std::size_t i = 0; i < styles.size(); ++i) out[i] = seen.insert(styles[i].name).second;
  return out;
}

json::Value listing(const auto& source, const auto& target, std::string_view placeholder) {
  const auto target_index = index_of(target);
  json::Value out = json::Value::array();
  const std::vector<bool> first = firsts(source);
  for (std::size_t i = 0; i < source.size(); ++i) {
    const auto& s = source[i];
    if (s.name == placeholder || !first[i]) continue;
    const auto* there = find(target, target_index, s.name);
    // A style the target lacks is no conflict, and neither is one that compares equal.
    out.push_back(json::Value{{"name", s.name}, {"conflict", there != nullptr && !(*there == s)}});
  }
  return out;
}

}  // namespace

// [SECTION] Kind

void Kind::follow(std::string& name) const {
  // A name without an entry stays as it is, so references to styles that were added, replaced or
  // kept go on using the same name.
  if (const auto it = renamed.find(name); it != renamed.end()) name = it->second;
}

json::Value Kind::report() const {
  json::Value renames = json::Value::object();
  for (const auto& [from, to] : renamed) renames[from] = to;
  return json::Value{{"added", added}, {"replaced", replaced}, {"renamed", std::move(renames)}};
}

// [SECTION] Reading the request

std::expected<doc::Document, EngineError> source(const Seams& seams, const json::Value& request, std::string_view command) {
  const json::Value* b64 = member(request, "base64");
  const json::Value* path = member(request, "path");
  const json::Value* raw_path = member(request, "pathBytes");
  // Only strings count, so a request with a null `path` and nothing else is refused before any
  // reading.
  if (!(b64 && b64->is_string()) && !(path && path->is_string()) && !(raw_path && raw_path->is_string()))
    return std::unexpected(bad(command, "give `path` or `base64`"));
  auto read = file::place::read_source(request);
  if (!read) return std::unexpected(bad(command, read.error().detail));
  // A "base64" without "name" is a native document, whatever the reader calls it.
  const std::string name = b64 && b64->is_string() ? str_param(request, "name").value_or("") : read->name;
  // Told by content, as opening tells it: a native file named ".idml" loads as what it is.
  // Its links are never read: only its styles are wanted.
  if (file::open::recognise(name, read->bytes) == file::open::Kind::idml) {
    auto imported = interchange::import_idml_confined(seams, read->bytes, std::nullopt);
    if (!imported) return std::unexpected(EngineError::message(std::move(imported.error())));
    return std::move(*imported);
  }
  auto document = file::bytes::from_bytes(read->bytes);
  if (!document) return std::unexpected(bad(command, document.error().detail));
  return std::move(*document);
}

std::expected<std::optional<std::vector<std::string>>, EngineError> names(const json::Value& request,
                                                                          std::string_view key) {
  const json::Value* given = member(request, key);
  // Absent or null gives no list, which `requests` takes as all styles of the kind; `[]` gives an
  // empty list, which asks for none.
  if (!given || given->is_null()) return std::optional<std::vector<std::string>>{};
  const auto refused = [&] { return std::unexpected(bad(k_load, fmt::format("`{}` must be a list of style names", key))); };
  if (!given->is_array()) return refused();
  std::vector<std::string> out;
  out.reserve(given->size());
  for (const json::Value& v : *given) {
    // A single entry that is not a string refuses the whole list, rather than loading part of what
    // was asked.
    if (!v.is_string()) return refused();
    out.push_back(v.get<std::string>());
  }
  return std::optional(std::move(out));
}

std::expected<Policy, EngineError> policy(const json::Value& request) {
  const json::Value* given = member(request, "conflicts");
  if (!given || given->is_null()) return Policy::redefine;
  if (given->is_string()) {
    const std::string& text = given->get_ref<const std::string&>();
    if (text == "redefine") return Policy::redefine;
    if (text == "useExisting") return Policy::use_existing;
    if (text == "autoRename") return Policy::auto_rename;
  }
  return std::unexpected(bad(k_load, "`conflicts` must be redefine, useExisting or autoRename"));
}

// [SECTION] Planning

std::expected<std::pair<Kind, Kind>, EngineError> plan(const doc::Document& target, const doc::Document& source,
                                                       const std::optional<std::vector<std::string>>& paragraph,
                                                       const std::optional<std::vector<std::string>>& character,
                                                       Policy policy) {
  // These hold references into both documents and index the names once for the whole walk; the
  // actions returned own their names and can outlive them.
  const Side<doc::ParagraphStyle> para{source.styles->paragraph.items(), target.styles->paragraph.items(), k_no_paragraph_style};
  const Side<doc::CharacterStyle> chars{source.styles->character.items(), target.styles->character.items(), k_no_character_style};
  // 1.
  auto para_requests = requests(para, paragraph, "paragraph");
  if (!para_requests) return std::unexpected(std::move(para_requests.error()));
  auto char_requests = requests(chars, character, "character");
  if (!char_requests) return std::unexpected(std::move(char_requests.error()));
  const std::unordered_set<std::string_view> para_asked(para_requests->begin(), para_requests->end());
  const std::unordered_set<std::string_view> char_asked(char_requests->begin(), char_requests->end());
  // 2.
  std::vector<std::pair<StyleKind, std::string_view>> work;
  // An explicit stack replaces recursion, so a long chain of bases or next styles costs room in
  // this vector and not call depth.
  work.reserve(para_requests->size() + char_requests->size());
  for (const std::string& n : *para_requests) work.emplace_back(StyleKind::paragraph, n);
  for (const std::string& n : *char_requests) work.emplace_back(StyleKind::character, n);
  std::pair<Kind, Kind> out;
  auto& [para_kind, char_kind] = out;
  std::vector<std::string_view> para_refs, char_refs;
  // 3. An action depends only on the style and whether it was asked for, never on the order.
  const auto decide = [&](const auto& side, Kind& kind, const auto& asked, std::string_view name, const auto* s) {
    const auto* there = find(side.target, side.target_index, name);
    // Take a file whose "Head" is based on "Body", both defined differently in the target. Asking
    // for "Head" alone with redefine replaces "Head" but keeps the target's "Body"; asking for all
    // styles replaces both.
    Action action = Action::keep;
    if (!there) {
      // A style the target lacks is added whether it was asked for or merely referred to, so that
      // the styles naming it find it.
      action = Action::add;
    } else if (!(*there == *s) && asked.contains(name)) {
      action = policy == Policy::redefine      ? Action::replace
               : policy == Policy::auto_rename ? Action::rename
                                               : Action::keep;
    }
    // Keep is recorded as well, which stops the name from being taken up again.
    kind.actions.emplace(std::string(name), action);
    // The walk ends at a kept style: the target's own definition stays, so the references of the
    // file's version are not needed.
    return action != Action::keep;
  };
  while (!work.empty()) {
    // Copied out, not bound by reference, because `pop_back` destroys the entry.
    const auto [which, name] = work.back();
    work.pop_back();
    if (which == StyleKind::paragraph) {
      // A name already decided is dropped here, which ends rings such as a style whose next style
      // is itself.
      if (name == para.placeholder || para_kind.actions.contains(name)) continue;
      const doc::ParagraphStyle* s = find(para.source, para.source_index, name);
      // A reference the file itself cannot resolve gets no action, and the style naming it keeps
      // it as it stands.
      if (!s || !decide(para, para_kind, para_asked, name, s)) continue;
      para_refs.clear();
      char_refs.clear();
      references(*s, para_refs, char_refs);
      for (const std::string_view r : para_refs) work.emplace_back(StyleKind::paragraph, r);
      for (const std::string_view r : char_refs) work.emplace_back(StyleKind::character, r);
    } else {
      if (name == chars.placeholder || char_kind.actions.contains(name)) continue;
      const doc::CharacterStyle* s = find(chars.source, chars.source_index, name);
      if (!s || !decide(chars, char_kind, char_asked, name, s)) continue;
      if (s->based_on) work.emplace_back(StyleKind::character, *s->based_on);
    }
  }
  // 4.
  name_renames(para, para_kind);
  name_renames(chars, char_kind);
  return out;
}

// [SECTION] What comes along

void carry_export_tag(const doc::Styles& source, doc::Styles& target, char kind, std::string_view source_name,
                      std::string_view new_name) {
  const std::string from = fmt::format("{}:{}", kind, source_name);
  std::string to = fmt::format("{}:{}", kind, new_name);
  if (const auto it = source.export_tags.find(from); it != source.export_tags.end()) {
    target.export_tags.insert_or_assign(std::move(to), it->second);
  } else if (const auto there = target.export_tags.find(to); there != target.export_tags.end()) {
    // When the source has no tag, the one belonging to the replaced definition would otherwise
    // stay attached to the loaded style.
    target.export_tags.erase(there);
  }
}

std::vector<color::Swatch> missing_swatches(const doc::Document& target, const doc::Document& source,
                                            const std::set<std::string, std::less<>>& names) {
  const doc::SwatchList& from = *source.swatches;
  std::unordered_map<std::string_view, std::size_t> first;
  first.reserve(from.size());
  for (std::size_t i = 0; i < from.size(); ++i) first.try_emplace(from[i].name, i);
  // 1. Each name is taken up once, so a ring of tints ends.
  std::unordered_set<std::string_view> wanted(names.begin(), names.end());
  // The set marks what was taken up, the vector holds what is still to be examined; a tint's base
  // enters the vector only when it is new to the set.
  std::vector<std::string_view> todo(names.begin(), names.end());
  while (!todo.empty()) {
    const std::string_view n = todo.back();
    todo.pop_back();
    const auto it = first.find(n);
    if (it == first.end()) continue;
    // A wanted tint pulls in its base: "Light" as a tint of "Red" brings both, and a base that is
    // itself a tint takes the search one step further.
    if (const auto* tint = std::get_if<color::SwatchTint>(&from[it->second].value))
      if (wanted.insert(tint->base).second) todo.push_back(tint->base);
  }
  // 2.
  std::unordered_set<std::string_view> present;
  present.reserve(target.swatches->size());
  // The target's swatch wins by name alone, even where the source defines that name differently.
  for (const color::Swatch& s : *target.swatches) present.insert(s.name);
  std::vector<color::Swatch> out;
  // Results come in the source's order, and adding each name to `present` drops later duplicates.
  for (const color::Swatch& s : from)
    if (wanted.contains(s.name) && present.insert(s.name).second) out.push_back(s);
  return out;
}

// Expects the lists as they will be installed, with the loaded names in their final form. Testing
// the loaded styles is enough to find new rings, since only they changed. Example: the target has
// B based on A, and the file's A, loaded alone, is based on B; the kept B closes the ring and the
// load is refused.
std::expected<void, EngineError> check_based_on_cycles(const doc::Styles& styles, const Loaded& loaded) {
  const auto para_index = index_of(styles.paragraph.items());
  const auto char_index = index_of(styles.character.items());
  std::unordered_set<std::string_view> seen;
  for (const auto& [kind, name] : loaded) {
    bool cycle = false;
    if (kind == StyleKind::paragraph) {
      const doc::ParagraphStyle* s = find(styles.paragraph.items(), para_index, name);
      cycle = s && s->based_on && cycles(styles.paragraph.items(), para_index, name, *s->based_on, seen);
    } else {
      const doc::CharacterStyle* s = find(styles.character.items(), char_index, name);
      cycle = s && s->based_on && cycles(styles.character.items(), char_index, name, *s->based_on, seen);
    }
    if (cycle)
      return std::unexpected(bad(k_load, fmt::format("{} style `{}` would be based on itself; load the style it is based on as well",
                                                     kind == StyleKind::paragraph ? "paragraph" : "character", name)));
  }
  return {};
}

// [SECTION] Commands

CmdResult list(Session& session, const json::Value& request) {
  // 1.
  auto from = source(session.seams(), request, k_list);
  if (!from) return std::unexpected(std::move(from.error()));
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::Styles& target = *(*state)->doc->styles;
  // 2., 3.
  return json::Value{{"paragraph", listing(from->styles->paragraph.items(), target.paragraph.items(), k_no_paragraph_style)},
                     {"character", listing(from->styles->character.items(), target.character.items(), k_no_character_style)}};
}

// Steps 1 to 9 leave the open document untouched and may refuse; only the edit in step 10 writes
// to it.
CmdResult load(Session& session, const json::Value& request) {
  // 1.
  auto from = source(session.seams(), request, k_load);
  if (!from) return std::unexpected(std::move(from.error()));
  // 2.
  auto how = policy(request);
  if (!how) return std::unexpected(std::move(how.error()));
  // 3.
  auto para_names = names(request, "paragraph");
  if (!para_names) return std::unexpected(std::move(para_names.error()));
  auto char_names = names(request, "character");
  if (!char_names) return std::unexpected(std::move(char_names.error()));
  // 4.
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::Document& target = *(*state)->doc;
  // Has to come before step 6, as planning compares source styles that are moved out of their
  // lists there.
  auto planned = plan(target, *from, *para_names, *char_names, *how);
  if (!planned) return std::unexpected(std::move(planned.error()));
  auto& [para_kind, char_kind] = *planned;
  // 5.
  // The source is this command's own: its styles are moved out rather than copied.
  doc::Styles& src = from->styles.make_mut();
  doc::Styles styles = *target.styles;
  std::set<std::string, std::less<>> swatch_names, list_names;
  Loaded loaded;
  const auto action_of = [](const Kind& kind, std::string_view name) {
    // A style without an entry was not reached by the planning and stays out.
    const auto it = kind.actions.find(name);
    return it == kind.actions.end() ? Action::keep : it->second;
  };
  // 6.
  {
    Into<doc::ParagraphStyle> into(styles.paragraph.mut());
    auto& list = src.paragraph.mut();
    // Taken before the loop moves styles away, while every name can still be read.
    const std::vector<bool> first = firsts(list);
    for (std::size_t i = 0; i < list.size(); ++i) {
      const Action action = first[i] ? action_of(para_kind, list[i].name) : Action::keep;
      if (action == Action::keep) continue;
      // Remembered because the export tag is looked up under the name in the file, which `follow`
      // may be about to change.
      const std::string source_name = list[i].name;
      doc::ParagraphStyle copy = std::move(list[i]);
      // If "Head" was given a new name, a loaded style based on "Head" has to point at that new
      // name and not at the target's "Head". The order of the list does not matter, since `plan`
      // settled all new names beforehand.
      para_kind.follow(copy.name);
      if (copy.based_on) para_kind.follow(*copy.based_on);
      if (copy.next_style) para_kind.follow(*copy.next_style);
      doc::ParaAttrs& p = copy.para;
      // Nested, GREP and line styles name character styles, hence `char_kind`. Its renames are
      // already known, although the character styles themselves are loaded only in step 7.
      if (auto* nested = p.nested_styles()) {
        auto entries = *nested;
        for (auto& e : entries) char_kind.follow(e.style);
        p.set_nested_styles(std::move(entries));
      }
      if (auto* grep = p.grep_styles()) {
        auto entries = *grep;
        for (auto& e : entries) char_kind.follow(e.style);
        p.set_grep_styles(std::move(entries));
      }
      if (auto* lines = p.nested_line_styles()) {
        auto entries = *lines;
        for (auto& e : entries) char_kind.follow(e.style);
        p.set_nested_line_styles(std::move(entries));
      }
      char_swatches(copy.chars, swatch_names);
      for (const doc::Rule* rule : {p.rule_above(), p.rule_below()})
        if (rule) swatch_names.insert(rule->color);
      for (const std::string* name : {p.shading_color(), p.border_color()})
        if (name) swatch_names.insert(*name);
      if (const std::string* list = p.list_name(); list && !list->empty()) list_names.insert(*list);
      carry_export_tag(src, styles, 'p', source_name, copy.name);
      loaded.emplace_back(StyleKind::paragraph, copy.name);
      // Copied before `copy` is moved away, since the report needs it afterwards.
      const std::string name = copy.name;
      if (into.put(std::move(copy), action == Action::replace)) {
        para_kind.replaced.push_back(name);
      } else if (action == Action::add) {
        // A renamed style is appended too but belongs in neither list; `renamed` already reports
        // it.
        para_kind.added.push_back(name);
      }
    }
  }
  // 7.
  {
    Into<doc::CharacterStyle> into(styles.character.mut());
    auto& list = src.character.mut();
    const std::vector<bool> first = firsts(list);
    for (std::size_t i = 0; i < list.size(); ++i) {
      const Action action = first[i] ? action_of(char_kind, list[i].name) : Action::keep;
      if (action == Action::keep) continue;
      const std::string source_name = list[i].name;
      doc::CharacterStyle copy = std::move(list[i]);
      char_kind.follow(copy.name);
      if (copy.based_on) char_kind.follow(*copy.based_on);
      char_swatches(copy.chars, swatch_names);
      carry_export_tag(src, styles, 'c', source_name, copy.name);
      // Recorded under the final name, because the cycle check looks the style up in the finished
      // copy.
      loaded.emplace_back(StyleKind::character, copy.name);
      const std::string name = copy.name;
      if (into.put(std::move(copy), action == Action::replace)) {
        char_kind.replaced.push_back(name);
      } else if (action == Action::add) {
        char_kind.added.push_back(name);
      }
    }
  }
  // 8.
  if (auto sound = check_based_on_cycles(styles, loaded); !sound) return std::unexpected(std::move(sound.error()));
  // 9.
  std::vector<color::Swatch> swatches = missing_swatches(target, *from, swatch_names);
  std::vector<doc::NumberedList> lists;
  {
    // Starts with the document's own names, so its definitions stay and a name the file repeats
    // comes along once.
    std::unordered_set<std::string_view> have;
    for (const doc::NumberedList& l : target.settings.lists) have.insert(l.name);
    for (const doc::NumberedList& l : from->settings.lists)
      if (list_names.contains(l.name) && have.insert(l.name).second) lists.push_back(l);
  }
  // 10.
  json::Value brought = json::Value::array();
  for (const color::Swatch& s : swatches) brought.push_back(s.name);
  json::Value result{{"paragraph", para_kind.report()}, {"character", char_kind.report()}, {"swatches", brought}};
  // With no style to change, the answer goes back without an edit.
  if (!para_kind.changes() && !char_kind.changes()) return result;
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // The prepared values are moved in, so this body can do its work only once.
    d.styles = base::Shared<doc::Styles>(std::move(styles));
    auto& list = d.swatches_mut();
    list.insert(list.end(), std::make_move_iterator(swatches.begin()), std::make_move_iterator(swatches.end()));
    d.settings.lists.insert(d.settings.lists.end(), std::make_move_iterator(lists.begin()),
                            std::make_move_iterator(lists.end()));
    return std::move(result);
  });
}

// Both commands read the file through `source`, so the same `path` or `base64` can be listed first
// and then loaded.
std::vector<CommandSpec> specs() {
  return {
      row(std::nullopt, k_load, "Load Styles…", {}, R"~({path | base64, name?: the file's name (`.idml` reads IDML), paragraph?: [name], character?: [name], conflicts?: redefine|useExisting|autoRename} — paragraph and character styles of another document (.vellumtrove or .idml): all of a kind, or the named ones (`[]`: none). The styles, swatches and lists they name come along where this document has none. A style this document defines differently under the same name takes the loaded definition (redefine, the default), stays as it is (useExisting), or the loaded one gets a new name (autoRename) → {paragraph: {added, replaced, renamed: {name: new name}}, character: {…}, swatches: [name]})~", has_doc, load, true, true),
      row(std::nullopt, k_list, "List Styles in File", {}, R"~({path | base64, name?} → {paragraph: [{name, conflict}], character: [{name, conflict}]} — the styles `style.load` would bring; `conflict`: this document defines a style of that name differently)~", has_doc, list, false, false),
  };
}

}  // namespace vt::engine::cmd::load_styles
