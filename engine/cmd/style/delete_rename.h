#pragma once
// Renaming, deleting and grouping paragraph and character styles. A style is named from other
// styles, object and cell styles, the note, table-of-contents and EPUB settings, and the paragraph
// formats and runs of every story, table cell, footnote and endnote at any depth; `rename_style`
// is the only way a style's name changes, and every one of those references follows it.
//
// The walk over the text reads first and takes for change only the stories, tables, notes and
// story pieces that hold a reference, so the stories that don't keep their value and revision and
// stay shared with the undo step. A story taken for change has its "rev" raised by one.

#include <string_view>

#include "base/json_fwd.h"
#include "doc/para_attrs.h"
#include "engine/engine_error.h"

namespace vt::doc {
struct Document;
}

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::style {

enum class StyleKind { paragraph, character };

/// "style.paragraph.delete" and "style.character.delete": {name, replaceWith?}.
CmdResult delete_para(Session& session, const base::json::Value& params);
CmdResult delete_char(Session& session, const base::json::Value& params);
/// "style.group": {kind?, names, group?} → {renamed: {old: new}}.
CmdResult group_styles(Session& session, const base::json::Value& params);

/// Renames every style of the kind named `old` to `now`, moves its export tag (dropping one kept
/// under `now`) and redirects every reference. Checks no names: callers do.
void rename_style(doc::Document& document, StyleKind kind, std::string_view old, std::string_view now);
/// Points every reference to the style `old` of the kind at `now`. A style named `now` that was
/// based on `old` takes `old`'s own based-on instead, so none ends up based on itself.
void redirect_style_refs(doc::Document& document, StyleKind kind, std::string_view old, std::string_view now);
/// The character style names of a paragraph override record equal to `old` become `now`: those of
/// its nested, nested-line and GREP styles, its drop cap, bullets and numbers.
void rename_char_refs(doc::ParaAttrs& over, std::string_view old, std::string_view now);
/// Whether `rename_char_refs` would change anything.
[[nodiscard]] bool names_char_style(const doc::ParaAttrs& over, std::string_view name);

}  // namespace vt::engine::cmd::style
