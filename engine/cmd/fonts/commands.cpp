// "font.list", "font.reload" and the family's declarations.

#include "base/json.h"
#include "engine/cmd/fonts/fonts.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/doc_state.h"
#include "engine/session.h"
#include "fonts/db.h"

namespace vt::engine::cmd::fonts {
namespace json = base::json;

// Passes the document handle rather than the document, which picks the remembered overload of
// `used_fonts`. With no document the session's error is returned, not an empty array.
CmdResult list(Session& session, const json::Value&) {
  auto state = session.doc();
  if (!state) return std::unexpected(state.error());
  json::Value rows = json::Value::array();
  for (const UsedFont& f : *used_fonts((*state)->doc)) rows.push_back(f.to_json());
  return rows;
}

// The order matters: the fonts are read again before the cache is replaced, and the revisions rise
// only once both are new, so work started by a new revision does not meet the old faces. Every
// open document is bumped, not just the active one, and with none open the loop does nothing.
CmdResult reload(Session& session, const json::Value&) {
  // 1.
  auto [changed, cataloged] = vt::fonts::FontDb::global().reload_fonts();
  // 2. Nothing composed with the faces before holds: the workers take the new cache at their next
  // request, and the old one goes with its last holder.
  session.cache = session.seams().new_cache();
  // 3.
  for (std::size_t i = 0; i < session.document_count(); ++i) session.state(i)->bump_revision();
  // 4.
  json::Value paths = json::Value::array();
  for (const auto& path : changed) paths.push_back(path.string());
  return json::Value{{"cataloged", cataloged}, {"changed", std::move(paths)}};
}

// Each row ties a command name to its availability check and its handler. `font.reload` uses
// `always` because it needs no document; the other two need one. The result described for
// `font.list` has to stay in step with `UsedFont::to_json`, which builds those rows.
std::vector<CommandSpec> specs() {
  return {
      row(std::nullopt, "font.list", "Fonts in Document", {},
          R"~({} → [{family, style, characters, missing, styleMissing, source: bundled|installed|document|added (null when missing), matchStatus: exact|styleSubstitute|missing, resolvedFamily, resolvedStyle, replacementFamily, replacementStyle}] (missing first))~",
          has_doc, list, false, false),
      row(std::nullopt, "font.replace", "Find/Replace Font…", {"Type"},
          R"~({family, style?, toFamily, toStyle?, redefineStyles?: true} — replaces the font in text and (by default) in paragraph and character styles)~",
          has_doc, replace, true, true),
      row(std::nullopt, "font.reload", "Reload Fonts", {"Type"},
          R"~({} — scans the font folders again and reads again the installed font files changed or removed since they were read, then recomposes the open documents → {cataloged, changed: [path]})~",
          always, reload, true, false),
  };
}

}  // namespace vt::engine::cmd::fonts
