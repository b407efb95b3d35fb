// Renaming, deleting and grouping styles: "style.paragraph.delete", "style.character.delete",
// "style.group", and the reference walk every rename and delete goes through.

#include "engine/cmd/style/delete_rename.h"

#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/json.h"
#include "doc/document.h"
#include "doc/mark_records.h"
#include "doc/story.h"
#include "doc/styles.h"
#include "doc/table_grid.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/style/definitions.h"
#include "engine/cmd/style/style.h"
#include "engine/session.h"

namespace vt::engine::cmd::style {
namespace json = base::json;

namespace {

// Deletes, renames and groups styles, and redirects the references the document holds to them by
// name. A delete first removes the style and settles the parents of its children, while a rename
// first changes the name in the list; both then hand over to `redirect_style_refs`, which goes
// through the style sheets, the document settings and at last the stories. Grouping is a series of
// renames. In the stories a read-only search, `text_names`, comes before the rewrite,
// `rewrite_text`, so that text without a reference stays shared.
constexpr std::string_view k_delete_para = "style.paragraph.delete";
constexpr std::string_view k_delete_char = "style.character.delete";
constexpr std::string_view k_group = "style.group";
constexpr std::string_view k_no_char_style = "[None]";
constexpr std::string_view k_no_para_style = "[No Paragraph Style]";

// Borrows both names. They have to point to strings outside the data being rewritten, or `old`
// could change halfway through the walk.
struct Redirect {
  StyleKind kind;
  std::string_view old;
  std::string_view now;
};

// The match is exact: for an `old` of "Body", both "body" and "Body 2" are left alone.
void follow(std::string& name, const Redirect& r) {
  if (name == r.old) name = std::string(r.now);
}
// A reference that is not set stays unset.
void follow(std::optional<std::string>& name, const Redirect& r) {
  if (name && *name == r.old) name = std::string(r.now);
}

// [SECTION] The text walk

bool names_style(const doc::ParaFormat& f, const Redirect& r) {
  // A paragraph names its paragraph style directly but character styles through its overrides,
  // such as nested styles or a drop cap, hence two tests.
  return r.kind == StyleKind::paragraph ? f.style == r.old : names_char_style(f.para, r.old);
}

// For a character style both paragraphs and runs count. `rewrite_own_text` skips a piece on this
// answer, so a new place where text can name a style has to be added in both functions.
bool piece_names(const doc::StoryPiece& piece, const Redirect& r) {
  for (const doc::ParaFormat& f : piece.paras)
    if (names_style(f, r)) return true;
  if (r.kind == StyleKind::character)
    for (const doc::CharRun& run : piece.runs)
      if (run.format.style == r.old) return true;
  return false;
}

// Leaves out cells and notes, which are stories of their own; `text_names` goes on to those.
bool own_text_names(const doc::Story& story, const Redirect& r) {
  for (const base::Shared<doc::StoryPiece>& piece : story.pieces())
    if (piece_names(*piece, r)) return true;
  return false;
}

/// Calls `f` with the text of every cell, footnote and endnote one level below `story`.
template <class F>
void for_each_inner(const doc::Story& story, F&& f) {
  // `rewrite_text` goes down with loops of its own, so another kind of nested text has to be added
  // there as well as here.
  for (const auto& [key, table] : story.tables)
    for (const doc::Cell& cell : table->cells) f(cell.text);
  for (const base::Shared<doc::Footnote>& note : story.notes) f(note->text);
  for (const base::Shared<doc::Footnote>& note : story.endnotes) f(note->text);
}

/// Whether the text or any text nested in it names the style. A work list, not recursion: the
/// walk must hold up whatever depth a document reaches it with.
bool text_names(const doc::Story& top, const Redirect& r) {
  std::vector<const doc::Story*> pending{&top};
  while (!pending.empty()) {
    const doc::Story& st = *pending.back();
    pending.pop_back();
    if (own_text_names(st, r)) return true;
    // Adds one level at a time; deeper texts follow when the inner one is taken from the list.
    for_each_inner(st, [&](const doc::Story& inner) { pending.push_back(&inner); });
  }
  return false;
}

/// Rewrites the references in the text's own paragraphs and runs, copying only the pieces that
/// hold one. Pieces hold whole paragraphs, so a piece's bytes are one range for both edits.
void rewrite_own_text(doc::Story& story, const Redirect& r) {
  const auto para = [&](doc::ParaFormat& f) {
    if (r.kind == StyleKind::paragraph)
      follow(f.style, r);
    else
      rename_char_refs(f.para, r.old, r.now);
  };
  const auto run = [&](doc::CharFormat& f) {
    if (r.kind == StyleKind::character) follow(f.style, r);
  };
  // An empty story has no bytes for the range calls below to address, yet its formats can still
  // name the style, so they are edited directly.
  if (story.is_empty()) {
    story.edit_formats(para, run);
    return;
  }
  std::size_t at = 0;
  for (std::size_t k = 0; k < story.pieces().size(); ++k) {
    const doc::StoryPiece& piece = *story.pieces()[k];
    // Read before the edits, after which `piece` is not used again. Formatting leaves the text
    // alone, so `at` keeps the right byte offset.
    const std::size_t size = piece.text.size();
    if (piece_names(piece, r)) {
      // The last piece owns the final paragraph, which begins at the text's end when that is a
      // line feed; any other piece ends with the line feed of its last paragraph.
      const bool last = k + 1 == story.pieces().size();
      // Take a first piece of "ab" and a line feed, and a last piece "cd". The first covers bytes
      // 0 to 3 and is given as 0 to 2, since ending at 3 would reach the paragraph that opens the
      // next piece. The last is given in full, 3 to 5. If it too ended in a line feed, its end, 6,
      // would be where the closing empty paragraph begins, and stopping at 5 would miss that
      // paragraph.
      story.format_paras(at, last ? at + size : at + size - 1, para);
      if (r.kind == StyleKind::character) story.format_chars(at, at + size, run);
    }
    at += size;
  }
}

/// Takes for change the texts below `top` (itself included) that name the style, and nothing
/// else; each text taken has its revision raised by one.
void rewrite_text(doc::Story& top, const Redirect& r) {
  std::vector<doc::Story*> pending{&top};
  while (!pending.empty()) {
    doc::Story& st = *pending.back();
    pending.pop_back();
    // Kept because the edits below may raise the revision themselves; the assignment at the end
    // makes it a single step however many pieces change.
    const std::uint64_t rev = st.rev;
    if (own_text_names(st, r)) rewrite_own_text(st, r);
    for (auto& [key, table] : st.tables) {
      // Cells are searched through the shared table, and `make_mut` is called once one of them
      // matches, so a table without a reference is not copied. If 1 cell of 40 matches, that one
      // alone is opened for change.
      std::vector<std::size_t> cells;
      for (std::size_t i = 0; i < table->cells.size(); ++i)
        if (text_names(table->cells[i].text, r)) cells.push_back(i);
      if (cells.empty()) continue;
      doc::Table& t = table.make_mut();
      for (const std::size_t i : cells) pending.push_back(&t.cells.mut(i).text);
    }
    // Notes are shared one by one, so each is tested and opened for change separately.
    for (auto* list : {&st.notes, &st.endnotes})
      for (base::Shared<doc::Footnote>& note : *list)
        if (text_names(note->text, r)) pending.push_back(&note.make_mut().text);
    // Applies also to a text that merely contains the one with the reference: a change in a cell
    // raises the story around it too.
    st.rev = rev + 1;
  }
}

// [SECTION] Deleting and grouping

CmdResult delete_style(Session& session, const json::Value& params, StyleKind kind) {
  const bool character = kind == StyleKind::character;
  const std::string_view id = character ? k_delete_char : k_delete_para;
  // 1.
  const std::optional<std::string> name = str_param(params, "name");
  if (!name || name->empty()) return std::unexpected(bad(id, "missing name"));
  // 2.
  const std::string replace = str_param(params, "replaceWith")
                                  .value_or(std::string(character ? k_no_char_style : "[Basic Paragraph]"));
  // 3.
  if (name->starts_with('[')) return std::unexpected(bad(id, "built-in styles can't be deleted"));
  // Replacing a style with itself would leave the references on a name that is gone.
  if (replace == *name) return std::unexpected(bad(id, "`replaceWith` can't be the deleted style"));
  // 4.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // This reference, and `para` and `chars` taken from it, serve until `styles_mut` is called
    // below; nothing after that call uses them.
    const doc::Styles& styles = *d.styles;
    // 4.1
    const doc::ParagraphStyle* para = character ? nullptr : styles.para(*name);
    const doc::CharacterStyle* chars = character ? styles.char_style(*name) : nullptr;
    if (!para && !chars) return std::unexpected(bad(id, fmt::format("no style `{}`", *name)));
    // 4.2
    const bool replacement = character ? replace == k_no_char_style || styles.char_style(replace) != nullptr
                                       : styles.para(replace) != nullptr;
    // "[None]" passes for characters without being in the list, whereas a paragraph replacement
    // has to be found there.
    if (!replacement)
      return std::unexpected(bad(id, fmt::format("no style `{}` to replace it with", replace)));
    // 4.3 A replacement that inherits from the deleted style would become its own ancestor.
    std::optional<std::string> parent;
    // Asks whether basing the deleted style on the replacement would close a loop, which it does
    // when the replacement already descends from the deleted style.
    const bool inherits =
        character ? styles.char_based_on_cycles(*name, replace) : styles.para_based_on_cycles(*name, replace);
    if (inherits) {
      const std::optional<std::string>& own = character ? chars->based_on : para->based_on;
      // With B based on A and C on B, deleting B in favour of C gives the children of B, C
      // included, the parent A. The value is copied now, because the erase below removes the
      // record `own` refers to. A style recorded as its own parent hands on nothing.
      if (own && *own != *name) parent = own;
    } else if (replace != k_no_char_style && replace != k_no_para_style) {
      // Children of the deleted style move to its replacement; with "[None]" or "[No Paragraph
      // Style]" they are left without a parent.
      parent = replace;
    }
    // 4.4, 4.5
    doc::Styles& sheets = d.styles_mut();
    // By position, so that only the chunks of the styles changed are copied.
    const auto rebase = [&](auto& list) {
      // Runs backwards, so that an erase shifts just the entries already visited: with 3 entries
      // `i` is 2, 1, 0.
      for (std::size_t i = list.size(); i-- > 0;)
        if (list.items()[i].name == *name) list.erase(list.items().begin() + static_cast<std::ptrdiff_t>(i));
      for (std::size_t i = 0; i < list.size(); ++i)
        if (const auto& b = list.items()[i].based_on; b && *b == *name) list[i].based_on = parent;
    };
    // After this no style of the kind is based on the deleted one, so the based-on pass in
    // `redirect_style_refs` finds nothing to change and the parent chosen above stands.
    if (character)
      rebase(sheets.character);
    else
      rebase(sheets.paragraph);
    // 4.6
    sheets.export_tags.erase(export_tag_key(*name, character));
    // 4.7
    redirect_style_refs(d, kind, *name, replace);
    return ok();
  });
}

}  // namespace

// A null from a getter means the attribute is not set and counts as no reference. These six
// attributes have to match the six in `rename_char_refs`: one missing here would make the text
// walk pass over places that need the new name.
bool names_char_style(const doc::ParaAttrs& over, std::string_view name) {
  const auto any = [&](const auto* list) {
    return list && std::ranges::any_of(*list, [&](const auto& e) { return e.style == name; });
  };
  const auto is = [&](const std::string* v) { return v && *v == name; };
  return any(over.nested_styles()) || any(over.nested_line_styles()) || any(over.grep_styles()) ||
         is(over.drop_cap_style()) || is(over.bullet_char_style()) || is(over.number_char_style());
}

// Sets an attribute only where it holds `old`, so the record gains no override it did not have.
void rename_char_refs(doc::ParaAttrs& over, std::string_view old, std::string_view now) {
  // The attribute comes in as a tag value so that `A` can be deduced and handed to `get` and
  // `set`.
  const auto list = [&]<doc::ParaAttr A>(std::integral_constant<doc::ParaAttr, A>) {
    const auto* entries = over.get<A>();
    if (!entries || std::ranges::none_of(*entries, [&](const auto& e) { return e.style == old; })) return;
    // The stored list is read-only here, so a copy is corrected and set as a whole. Entries naming
    // other styles keep their place and content.
    auto changed = *entries;
    for (auto& e : changed)
      if (e.style == old) e.style = std::string(now);
    over.set<A>(std::move(changed));
  };
  list(doc::ParaAttrTag<doc::ParaAttr::nested_styles>{});
  list(doc::ParaAttrTag<doc::ParaAttr::nested_line_styles>{});
  list(doc::ParaAttrTag<doc::ParaAttr::grep_styles>{});
  // Bullets and numbers follow too: left behind, they would name a style that is gone.
  const auto name = [&]<doc::ParaAttr A>(std::integral_constant<doc::ParaAttr, A>) {
    if (const std::string* v = over.get<A>(); v && *v == old) over.set<A>(std::string(now));
  };
  name(doc::ParaAttrTag<doc::ParaAttr::drop_cap_style>{});
  name(doc::ParaAttrTag<doc::ParaAttr::bullet_char_style>{});
  name(doc::ParaAttrTag<doc::ParaAttr::number_char_style>{});
}

// Expects the callers to have settled the style list: after a rename the style is listed as `now`,
// after a delete `old` is gone. It changes references alone and does not check that `now` exists.
void redirect_style_refs(doc::Document& d, StyleKind kind, std::string_view old, std::string_view now) {
  const Redirect r{kind, old, now};
  doc::Styles& styles = d.styles_mut();
  // Steps 1.1–1.2 and 2.1: the based-on rule is the same for both lists.
  const auto rebase = [&](auto& list) {
    // Keeps `now` from becoming its own parent: if it was based on `old`, it takes the parent of
    // `old`. With B based on A and C on B, redirecting B to C puts C on A and other children of B
    // on C. When `old` is no longer listed, `parent` stays empty.
    std::optional<std::string> parent;
    for (const auto& s : std::as_const(list))
      if (s.name == old) {
        // A parent equal to `now` is passed over, since handing it on would make `now` its own
        // parent after all.
        if (s.based_on && *s.based_on != now) parent = s.based_on;
        break;
      }
    for (auto& s : list)
      if (s.based_on && *s.based_on == old)
        s.based_on = s.name == now ? parent : std::optional(std::string(now));
  };
  if (kind == StyleKind::paragraph) {
    rebase(styles.paragraph);
    for (doc::ParagraphStyle& s : styles.paragraph) follow(s.next_style, r);
    // 1.3, 1.4
    for (doc::ObjectStyle& s : styles.object) follow(s.paragraph_style, r);
    for (doc::CellStyle& s : styles.cell) follow(s.paragraph_style, r);
    follow(styles.default_paragraph, r);
    // Tested before `make_mut`, so options that don't name the style stay shared.
    if (d.footnote_options->para_style == old) d.footnote_options.make_mut().para_style = std::string(now);
    if (d.endnote_options->para_style == old || d.endnote_options->heading_style == old) {
      // One `make_mut` serves both fields; `follow` tests each again, because the condition also
      // holds when just one of them matches.
      doc::EndnoteOptions& notes = d.endnote_options.make_mut();
      follow(notes.para_style, r);
      follow(notes.heading_style, r);
    }
    // 1.5
    if (d.toc) {
      follow(d.toc->title_style, r);
      for (doc::TocEntry& e : d.toc->entries) {
        follow(e.style, r);
        follow(e.entry_style, r);
      }
    }
    // 1.6
    if (auto* split = std::get_if<doc::EpubSplit::Style>(&d.settings.epub_split.kind)) follow(split->name, r);
  } else {
    // Paragraph styles name character styles in their overrides, so this branch goes through both
    // lists.
    rebase(styles.character);
    // 2.2
    for (doc::ParagraphStyle& s : styles.paragraph) rename_char_refs(s.para, old, now);
    // 2.3
    follow(styles.default_character, r);
    // Takes "[None]" as a plain name, where the contents entries below turn it into an unset
    // value.
    if (d.footnote_options->ref_char_style == old)
      d.footnote_options.make_mut().ref_char_style = std::string(now);
    // 2.4 No character style is an unset one here.
    if (d.toc)
      for (doc::TocEntry& e : d.toc->entries)
        for (std::optional<std::string>* v : {&e.page_number_style, &e.separator_style})
          if (*v && **v == old) *v = now == k_no_char_style ? std::nullopt : std::optional(std::string(now));
  }
  // 3. Read first: a story that names nothing stays shared with the document before.
  std::vector<doc::StoryId> named;
  // Gathers the ids first, so `story_mut` is not called while the story map is being iterated.
  for (const auto& [id, story] : *d.stories)
    if (text_names(*story, r)) named.push_back(id);
  for (const doc::StoryId id : named) rewrite_text(*d.story_mut(id), r);
}

// Expects `now` to be free in the list of its kind and does not check it: the edit commands see to
// that with `check_rename`, `group_styles` with `unique_style_name`. Neither view may point into
// the style list, where an `old` would read as the new name after the first step.
void rename_style(doc::Document& d, StyleKind kind, std::string_view old, std::string_view now) {
  const bool character = kind == StyleKind::character;
  doc::Styles& styles = d.styles_mut();
  // 1.
  const auto rename = [&](auto& list) {
    for (auto& s : list)
      if (s.name == old) s.name = std::string(now);
  };
  if (character)
    rename(styles.character);
  else
    rename(styles.paragraph);
  // 2.
  styles.export_tags.erase(export_tag_key(now, character));
  // Takes the entry out, gives it the new key and puts it back, so the tag's value moves over
  // unchanged. The erase before it is needed because an insert does not replace an existing entry:
  // a leftover under `now` would win over the renamed style's own tag.
  if (auto tag = styles.export_tags.extract(export_tag_key(old, character))) {
    tag.key() = export_tag_key(now, character);
    styles.export_tags.insert(std::move(tag));
  }
  // 3.
  redirect_style_refs(d, kind, old, now);
}

CmdResult delete_para(Session& session, const json::Value& params) {
  return delete_style(session, params, StyleKind::paragraph);
}

CmdResult delete_char(Session& session, const json::Value& params) {
  return delete_style(session, params, StyleKind::character);
}

// Renames one style after another in the order of `names`, each on the result of those before. The
// answer maps old names to new ones and leaves out styles whose name did not change.
CmdResult group_styles(Session& session, const json::Value& params) {
  // 1.
  StyleKind kind = StyleKind::paragraph;
  // A `kind` that is left out or is not a string means paragraph styles.
  if (const std::optional<std::string> given = str_param(params, "kind")) {
    if (*given == "character")
      kind = StyleKind::character;
    else if (*given != "paragraph")
      return std::unexpected(bad(k_group, fmt::format("unknown kind `{}`", *given)));
  }
  std::vector<std::string> names;
  // Entries that are not strings are skipped, and without an array there is nothing to rename.
  if (params.is_object() && params.contains("names") && params["names"].is_array())
    for (const json::Value& v : params["names"])
      if (v.is_string()) names.push_back(v.get<std::string>());
  std::string_view group;
  const std::optional<std::string> given_group = str_param(params, "group");
  // A view into `given_group`, which therefore has to outlive the frame. The loops below cut
  // slashes at both ends, "/A/B//" to "A/B", and leave those inside.
  if (given_group) group = *given_group;
  while (group.starts_with('/')) group.remove_prefix(1);
  while (group.ends_with('/')) group.remove_suffix(1);
  const bool character = kind == StyleKind::character;
  // 2.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // A group named like a built-in style would give names that can't be grouped or deleted again.
    if (group.starts_with('[')) return std::unexpected(bad(k_group, fmt::format("`{}` is built in", group)));
    json::Value renamed = json::Value::object();
    for (const std::string& name : names) {
      // 2.1–2.4
      auto wanted = doc::grouped_style_name(name, group);
      if (!wanted) return std::unexpected(bad(k_group, wanted.error().message()));
      const bool exists = character ? d.styles->char_style(name) != nullptr : d.styles->para(name) != nullptr;
      if (!exists) return std::unexpected(bad(k_group, fmt::format("no style `{}`", name)));
      // The finished name is tested as well, since the check on the group says nothing about the
      // part that comes from the style.
      if (!usable_style_name(*wanted))
        return std::unexpected(bad(k_group, fmt::format("can't name a style `{}`", *wanted)));
      // 2.5, 2.6
      if (*wanted == name) continue;
      // A taken name gets a number here, where the rename of an edit would be refused. It is
      // worked out anew for each style because earlier renames have changed the list: if two
      // styles want "X", the first takes it and the second becomes "X 2".
      const std::string now = unique_style_name(*d.styles, character, *wanted);
      rename_style(d, kind, name, now);
      renamed[name] = now;
    }
    // 3.
    return json::Value{{"renamed", std::move(renamed)}};
  });
}

}  // namespace vt::engine::cmd::style
