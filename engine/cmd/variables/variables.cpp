/*
 * Lists, defines, inserts and deletes a document's text variables, and keeps the marks in its
 * stories in step with the variable list. The searches share one recursive walk through a story's
 * text, tables and notes, asking either for one variable or for it and all later ones. Deletion
 * reads the variables' values first, then rewrites the stories that the walk picks out, and erases
 * the list entry last, because the marks are judged by their old positions. The command table at
 * the end also ties in the conversions to text.
 */
#include "engine/cmd/variables/variables.h"

#include "base/json.h"

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "base/utf8.h"
#include "doc/mark_records.h"
#include "doc/story.h"
#include "doc/story_marks.h"
#include "doc/table_grid.h"
#include "doc/text_variable.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/cmd/text/edit.h"
#include "engine/cmd/variables/variables_internal.h"
#include "engine/session.h"

namespace vt::engine::cmd::variables {

namespace json = base::json;

namespace detail {

// The text is read piece by piece, with `base` holding the length of the pieces before: after a
// piece of 100 bytes, a mark at 7 in the next is reported at 107. Each piece is decoded alone, so
// a mark has to lie whole within one. The result is ascending, which `unvar` relies on when it
// walks it backwards.
std::vector<Instance> own_marks(const doc::Story& story, std::size_t from) {
  std::vector<Instance> out;
  std::size_t base = 0;
  for (const base::Shared<doc::StoryPiece>& piece : story.pieces()) {
    const std::string_view text = piece->text;
    for (std::size_t at = text.find('\xEE'); at != std::string_view::npos; at = text.find('\xEE', at + 1)) {
      const std::optional<std::size_t> n = doc::vars::var_index(base::utf8::decode(text, at).code_point);
      if (n && *n >= from) out.push_back({base + at, *n});
    }
    base += text.size();
  }
  return out;
}

// The same scan as `own_marks`, but it stops at the first hit and builds no list. Looking for
// index 3, a mark of variable 5 counts only when `exact` is false.
bool any_mark(const doc::Story& story, std::size_t index, bool exact) {
  for (const base::Shared<doc::StoryPiece>& piece : story.pieces()) {
    const std::string_view text = piece->text;
    for (std::size_t at = text.find('\xEE'); at != std::string_view::npos; at = text.find('\xEE', at + 1)) {
      const std::optional<std::size_t> n = doc::vars::var_index(base::utf8::decode(text, at).code_point);
      if (n && (exact ? *n == index : *n >= index)) return true;
    }
  }
  return false;
}

bool reaches(const doc::Story& story, std::size_t index, bool exact, std::size_t depth, std::size_t limit) {
  // Past the limit the answer is no even if a mark is there, so the caller's limit decides how far
  // down a mark is seen.
  if (depth > limit) return false;
  // The story's own text is tried before any nested one, so a hit there saves the descent.
  if (any_mark(story, index, exact)) return true;
  for (const auto& [key, table] : story.tables)
    for (const doc::Cell& cell : table->cells)
      if (reaches(cell.text, index, exact, depth + 1, limit)) return true;
  for (const doc::RecordList<doc::Footnote>* notes : {&story.notes, &story.endnotes})
    for (const base::Shared<doc::Footnote>& note : *notes)
      if (reaches(note->text, index, exact, depth + 1, limit)) return true;
  return false;
}

// Gives an empty string when the index has no mark character.
std::string mark_text(std::size_t index) {
  std::string out;
  if (const std::optional<char32_t> c = doc::vars::var_char(index)) base::utf8::encode(*c, out);
  return out;
}

}  // namespace detail

namespace {

using detail::reaches;

constexpr std::string_view k_define = "variables.define";
constexpr std::string_view k_delete = "variables.delete";
constexpr std::string_view k_insert = "variables.insert";
// Each variable needs a character of its own from U+E100 on, and 256 of them end at U+E1FF, the
// last character that `outside_text` strips.
constexpr std::size_t k_max_variables = 256;
// No depth exceeds this value, so `reaches` searches the whole tree with it.
constexpr std::size_t k_unlimited = std::numeric_limits<std::size_t>::max();

// Only the JSON value true sets the flag; a missing key, a number or the string "true" leaves it
// off.
bool flag(const json::Value& params, std::string_view key) {
  const json::Value* v = member(params, key);
  return v != nullptr && *v == json::Value(true);
}

std::string text_or(const json::Value& params, std::string_view key, std::string_view fallback) {
  // The fallback goes through the same cleaning as a given text.
  return outside_text(str_param(params, key).value_or(std::string(fallback)));
}

CmdResult list(Session& session, const json::Value&) {
  const DocState* state = session.active();
  if (state == nullptr) return std::unexpected(EngineError::no_active_document());
  const doc::Document& d = *state->doc;
  json::Value out = json::Value::array();
  for (std::size_t i = 0; i < d.text_variables->size(); ++i) {
    json::Value v = json::to_value((*d.text_variables)[i]);
    v["index"] = i;
    // The second argument is the page counted from 0, so the value listed is the one on the first
    // page. A variable without a value there is listed with null.
    const std::optional<std::string> value = d.variable_value(i, 0);
    v["value"] = value ? json::Value(*value) : json::Value(nullptr);
    out.push_back(std::move(v));
  }
  return out;
}

// A missing `type` makes a custom variable, while an unknown one is refused. Parameters that do
// not belong to the chosen type are ignored.
std::expected<doc::VarKind, EngineError> kind_of(const json::Value& params) {
  using namespace doc::var_kind;
  const std::string type = str_param(params, "type").value_or("custom");
  const std::string format = str_param(params, "format").value_or("MM/dd/yy");
  if (type == "custom") return Custom{text_or(params, "text", "")};
  if (type == "lastPageNumber") return LastPageNumber{flag(params, "section")};
  if (type == "chapterNumber") return ChapterNumber{};
  if (type == "fileName") return FileName{flag(params, "extension")};
  if (type == "creationDate") return CreationDate{format};
  if (type == "modificationDate") return ModificationDate{format};
  if (type == "outputDate") return OutputDate{format};
  if (type == "runningHeader") {
    const std::optional<std::string> style = str_param(params, "style");
    // The style is the one parameter without a default, since the header has nothing to look for
    // without it.
    if (!style) return std::unexpected(bad(k_define, "runningHeader needs `style`"));
    // Anything but "lastOnPage", including a missing `use`, selects the first on the page.
    const doc::Use use = str_param(params, "use") == "lastOnPage" ? doc::Use::last_on_page : doc::Use::first_on_page;
    return RunningHeader{*style, use, flag(params, "character")};
  }
  return std::unexpected(bad(k_define, fmt::format("unknown type `{}`", type)));
}

CmdResult define(Session& session, const json::Value& params) {
  const std::optional<std::string> name = str_param(params, "name");
  if (!name) return std::unexpected(bad(k_define, "missing name"));
  // Name and kind are checked before the edit begins, so bad parameters are reported without
  // touching the document.
  auto kind = kind_of(params);
  if (!kind) return std::unexpected(std::move(kind.error()));
  doc::TextVariable var = doc::TextVariable::make(*name, std::move(*kind));
  var.before = text_or(params, "before", "");
  var.after = text_or(params, "after", "");
  if (!session.active()) return std::unexpected(EngineError::no_active_document());
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    const std::optional<std::size_t> at = d.variable(*name);
    // The limit applies to new names only: with 256 variables defined, an existing one can still
    // be replaced.
    if (!at && d.text_variables->size() >= k_max_variables)
      return std::unexpected(bad(k_define, "too many variables"));
    doc::TextVariableList& vars = d.text_variables.make_mut();
    // A replaced variable keeps its position, so marks already in the text go on naming it. A new
    // one goes to the end, which leaves the positions of the others alone.
    const std::size_t index = at.value_or(vars.size());
    if (at)
      vars[index] = std::move(var);
    else
      vars.push_back(std::move(var));
    return json::Value::object({{"index", index}});
  });
}

CmdResult insert(Session& session, const json::Value& params) {
  const std::optional<std::string> name = str_param(params, "name");
  if (!name) return std::unexpected(bad(k_insert, "missing name"));
  const DocState* state = session.active();
  if (state == nullptr) return std::unexpected(EngineError::no_active_document());
  const std::optional<std::size_t> index = state->doc->variable(*name);
  if (!index) return std::unexpected(bad(k_insert, fmt::format("no variable `{}`", *name)));
  // The mark depends on the position in the list, not on the name, and a position without a mark
  // character is refused.
  const std::optional<char32_t> mark = doc::vars::var_char(*index);
  if (!mark) return std::unexpected(bad(k_insert, "too many variables"));
  // Only the character is passed on; the text command takes care of where it goes.
  return text::insert_variable(session, *mark);
}

CmdResult delete_variable(Session& session, const json::Value& params) {
  const std::optional<std::string> name = str_param(params, "name");
  if (!name) return std::unexpected(bad(k_delete, "missing name"));
  if (!session.active()) return std::unexpected(EngineError::no_active_document());
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    const std::optional<std::size_t> found = d.variable(*name);
    if (!found) return std::unexpected(bad(k_delete, fmt::format("no variable `{}`", *name)));
    const std::size_t i = *found;
    // The count before the erasure, by which `unvar` tells marks that name a variable from those
    // that name none.
    const std::size_t count = d.text_variables->size();
    const std::string replacement = d.variable_value(i, 0).value_or("");
    std::vector<std::string> deep(count);
    // Read while the list is still whole. These texts are needed only below the depth limit, where
    // later variables' marks become text too.
    for (std::size_t j = 0; j < count; ++j) deep[j] = d.variable_value(j, 0).value_or("");
    // The ids are collected first, so that no story is changed while the document's stories are
    // being walked. Stories that hold only later variables are included, as their marks need
    // renumbering.
    std::vector<doc::StoryId> ids;
    for (const auto& [id, story] : *d.stories)
      if (reaches(*story, i, false, 0, k_unlimited)) ids.push_back(id);
    std::ranges::sort(ids, {}, &doc::StoryId::value);
    for (const doc::StoryId id : ids) {
      doc::Story* story = d.story_mut(id);
      if (story == nullptr) return std::unexpected(EngineError::message(fmt::format("no such story {}", id.value)));
      // Depth 0, as these are the top-level stories.
      unvar(*story, i, count, replacement, deep, 0);
    }
    doc::TextVariableList& vars = d.text_variables.make_mut();
    // The erasure comes last, after the marks were moved to match. With A, B, C at 0, 1, 2,
    // deleting B turns marks 1 into text and marks 2 into 1, which is where C now lands.
    vars.erase(vars.begin() + static_cast<std::ptrdiff_t>(i));
    return json::Value(nullptr);
  });
}

}  // namespace

// `depth` is the level at which this story itself sits, so a caller asking about a cell or note
// passes its own depth plus one. The limit is thus counted from the top-level story wherever the
// search starts.
bool holds(const doc::Story& story, std::size_t index, std::size_t depth) {
  return reaches(story, index, true, depth, k_max_depth);
}

// Marks of later variables count as well, since deleting `index` changes them too.
bool needs_unvar(const doc::Story& story, std::size_t index, std::size_t depth) {
  return reaches(story, index, false, depth, k_max_depth);
}

void unvar(doc::Story& story, std::size_t index, std::size_t count, std::string_view replacement,
           const std::vector<std::string>& deep_values, std::size_t depth) {
  // Deeper than the walk searches, a renumbered mark could not be told from one left alone, so
  // every mark of the deleted variable or a later one becomes its text.
  const bool deep = depth > k_max_depth;
  const std::vector<Instance> marks = detail::own_marks(story, index);
  // Last mark first: a replacement may change the text's length, and the offsets still to be
  // handled lie before it and stay valid.
  for (auto it = marks.rbegin(); it != marks.rend(); ++it) {
    // A mark past the end of the list names no variable and is left alone.
    if (it->index >= count) continue;
    // Deleting variable 2 turns a mark of 2 into the replacement. A mark of 4 becomes a mark of 3,
    // or above the limit's reach, in deep texts, the text of variable 4. The new mark is passed as
    // `doc::MarkedText`, unlike the plain texts of the other two cases.
    const std::size_t at = it->offset;
    if (it->index == index)
      story.replace(at, at + 3, replacement);
    else if (deep)
      story.replace(at, at + 3, it->index < deep_values.size() ? std::string_view(deep_values[it->index]) : "");
    else
      story.replace(at, at + 3, doc::MarkedText{detail::mark_text(it->index - 1)});
  }
  bool changed = false;
  for (auto& [key, table] : story.tables) {
    bool needed = false;
    // This search starts at 0 with no limit, unlike `holds`, so the walk also enters texts below
    // the depth limit and their marks get turned into text.
    for (const doc::Cell& cell : table->cells) needed = needed || reaches(cell.text, index, false, 0, k_unlimited);
    if (!needed) continue;
    doc::Table& t = table.make_mut();
    for (std::size_t c = 0; c < t.cells.size(); ++c)
      if (reaches(t.cells[c].text, index, false, 0, k_unlimited))
        unvar(t.cells.mut(c).text, index, count, replacement, deep_values, depth + 1);
    changed = true;
  }
  for (doc::RecordList<doc::Footnote>* notes : {&story.notes, &story.endnotes})
    for (base::Shared<doc::Footnote>& note : *notes) {
      // Notes without an affected mark are skipped before `make_mut`, so no mutable access is
      // taken for them.
      if (!reaches(note->text, index, false, 0, k_unlimited)) continue;
      unvar(note.make_mut().text, index, count, replacement, deep_values, depth + 1);
      changed = true;
    }
  // The changes went into cells and notes, not through this story's own text, so its revision is
  // raised by hand.
  if (changed) ++story.rev;
}

std::string outside_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const base::utf8::Decoded d = base::utf8::decode(text, at);
    // Everything outside U+E000 to U+E1FF is written back: "a", U+E100, "b" comes out as "ab". A
    // mark left in here would turn into an instance of some variable once the text is in a story.
    if (d.code_point < 0xE000 || d.code_point > 0xE1FF) base::utf8::encode(d.code_point, out);
    // Moves on by at least one byte, so the loop ends even if decoding reports a length of 0.
    at += std::max<std::size_t>(d.length, 1);
  }
  return out;
}

std::vector<CommandSpec> specs() {
  // Shared by the rows that appear in the menu; the others pass an empty path. Each row also
  // carries the check that enables it: converting a selection needs an instance in it, converting
  // by name only an open document.
  const std::vector<std::string_view> menu = {"Type", "Text Variables"};
  return {
      row(std::nullopt, "variables.list", "Text Variables", {}, "{} → [{index, name, type, …, value (page 1)}]",
          has_doc, list, false, false),
      row(std::nullopt, k_define, "Define Text Variable…", menu,
          "{name, type: "
          "custom|lastPageNumber|chapterNumber|fileName|creationDate|modificationDate|outputDate|runningHeader, text?, "
          "format?, style?, use?: firstOnPage|lastOnPage, character?, section?, extension?, before?, after?} — creates "
          "or replaces by name",
          has_doc, define, true, true),
      row(std::nullopt, k_delete, "Delete Text Variable", {}, "{name} — instances become plain text of their current value",
          has_doc, delete_variable, true, true),
      row(std::nullopt, k_insert, "Insert Variable", menu, "{name} — at the text insertion point", has_text, insert,
          true, true),
      row(std::nullopt, "variables.convertToText", "Convert Variable to Text", menu,
          "{} — the variable instances in the selected text become plain text of the value each shows on its page; "
          "the variables stay defined",
          has_selected_instance, convert_to_text, true, true),
      row(std::nullopt, "variables.convertAllToText", "Convert to Text", {},
          "{name} — every instance of the variable in the document becomes plain text of the value it shows on its "
          "page (Text Variables › Convert to Text); the variable stays defined",
          has_doc, convert_all_to_text, true, true),
  };
}

}  // namespace vt::engine::cmd::variables
