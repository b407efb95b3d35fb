/*
 * Reads and changes the application preferences, the active document's settings and its
 * transparency blend space through three commands. The two preference commands share one path: the
 * present values become JSON, `merge` lays the caller's partial object over them, and the result
 * is read back into the typed struct and checked before it is stored. A patch refused by those
 * checks therefore changes nothing. Application preferences are assigned straight to the session,
 * while document settings go through `session.edit`. An empty patch makes either command answer
 * the current values.
 */
#include "engine/cmd/prefs.h"

#include "base/json.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/enum_names.h"
#include "engine/cmd/readers.h"
#include "engine/file_access.h"
#include "engine/prefs.h"
#include "engine/prefs_file.h"
#include "engine/session.h"

namespace vt::engine::cmd::prefs {
namespace json = base::json;
namespace {

constexpr std::string_view k_set = "prefs.set";
constexpr std::string_view k_document = "document.preferences";
constexpr std::string_view k_blend_space = "edit.transparencyBlendSpace";

// Serves twice: as the keys a patch may name and as the keys the answer holds. `blend_space` is
// also part of the settings but is set by its own command. A new setting must be listed here
// before a patch can reach it.
constexpr std::string_view k_document_keys[] = {
    "horizontalUnits", "verticalUnits",  "keyboardIncrement", "kerningIncrement", "baselineGrid",
    "grid",            "pasteboard",     "marginColor",       "columnColor",      "bleedColor",
    "slugColor",       "advancedType",   "overprintBlack",    "glyphFallback",    "rulerOrigin"};

/// An edit body that cannot fail.
template <class F>
auto changing(F&& change) {
  // The closure owns `change`, but the lambdas passed in this file capture locals by reference, so
  // the edit body must run before the calling command returns.
  return [change = std::forward<F>(change)](doc::Document& d, doc::Selection&) -> std::expected<void, EngineError> {
    change(d);
    return {};
  };
}

}  // namespace

std::span<const std::string_view> document_keys() { return k_document_keys; }

// Works on a copy and returns the whole merged value; the first unknown key gives an error and
// drops the copy. Merging goes two levels deep: {"grid": {"horizontal": 36}} over {"grid":
// {"horizontal": 72, "vertical": 72}} gives 36 and 72. Arrays and anything nested deeper are
// replaced whole. A patch that is not an object counts as no change, not as an error.
std::expected<json::Value, EngineError> merge(std::string_view id, const json::Value& current, const json::Value& patch,
                                              std::optional<std::span<const std::string_view>> allowed) {
  // 1.
  if (!current.is_object() || !patch.is_object()) return current;
  json::Value merged = current;
  // 2. The tree keeps its keys sorted by their bytes.
  for (const auto& [key, value] : patch.items()) {
    // 2.1
    const auto at = merged.find(key);
    // The keys already in `current` are the schema, so a field missing from its JSON cannot be
    // set. `allowed` narrows that further; nullopt admits every existing key.
    if (at == merged.end() || (allowed && std::ranges::find(*allowed, key) == allowed->end()))
      return std::unexpected(bad(id, fmt::format("unknown preference {}", key)));
    // 2.2
    if (at->is_object() && value.is_object()) {
      // An empty object takes any inner key; judged before the first one is added.
      const bool open = at->empty();
      for (const auto& [inner, inner_value] : value.items()) {
        if (!open && !at->contains(inner))
          return std::unexpected(bad(id, fmt::format("unknown preference {}.{}", key, inner)));
        (*at)[inner] = inner_value;
      }
      // Falling through to 2.3 would replace the whole object with the partial one and lose the
      // inner keys the patch did not name.
      continue;
    }
    // 2.3
    *at = value;
  }
  // 3.
  return merged;
}

// `session.prefs` stays untouched until the last check has passed. The mere presence of
// `automationFolders` is refused under a policy, even with an unchanged value.
CmdResult set(Session& session, const json::Value& params) {
  // Automation runs under a file-access policy and must not widen it.
  if (params.is_object() && params.contains("automationFolders") && file_access::current())
    return std::unexpected(bad(k_set, "`automationFolders` can be changed only by the user"));
  // 1., 2.
  auto merged = merge(k_set, json::to_value(session.prefs), params, std::nullopt);
  if (!merged) return std::unexpected(std::move(merged.error()));
  // 3.
  auto read = json::from_value<Prefs>(*merged);
  // `merge` judges only key names, so a value that does not fit its field gets this far and is
  // refused here.
  if (!read) return std::unexpected(bad(k_set, read.error().message));
  // 4.
  if (auto problem = read->default_units.check()) return std::unexpected(bad(k_set, *problem));
  // What prefs.json could not carry back would make every exit write fail; it also refuses a star
  // inset outside 0 to 1.
  if (auto text = prefs_text(*read); !text) return std::unexpected(bad(k_set, text.error()));
  // 5.
  session.prefs = std::move(*read);
  // Done before the answer is built, so the caller sees the recent files as they were kept.
  session.prefs.trim_recent_files();
  // 6.
  return json::to_value(session.prefs);
}

// The patch is merged over the complete settings, so fields outside `document_keys` keep their
// values when the struct is read back.
CmdResult document_preferences(Session& session, const json::Value& params) {
  // 1.
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  // 2.
  auto merged = merge(k_document, json::to_value((*state)->doc->settings), params, document_keys());
  if (!merged) return std::unexpected(std::move(merged.error()));
  // 3.
  auto settings = json::from_value<doc::DocSettings>(*merged);
  if (!settings) return std::unexpected(bad(k_document, settings.error().message));
  // The document's writer refuses what its text could not carry back: never build it.
  if (auto problem = unstorable_field(*settings)) return std::unexpected(bad(k_document, *problem));
  // 4.
  if (params.is_object() && !params.empty()) {
    // Reached only with a non-empty object, so a plain query makes no edit. The body moves
    // `settings` out and is good for one run; the answer below is built from `merged` instead.
    auto edited = session.edit(changing([&](doc::Document& d) { d.settings = std::move(*settings); }));
    if (!edited) return std::unexpected(std::move(edited.error()));
  }
  // 5.
  json::Value result = json::Value::object();
  // A listed key that the settings' JSON lacks is left out of the answer, not reported as null.
  for (std::string_view key : document_keys())
    if (const auto at = merged->find(key); at != merged->end()) result[std::string(key)] = *at;
  return result;
}

// `space` is required, so this command has no query form; a missing name and an unknown one get
// the same error, before any edit starts.
CmdResult transparency_blend_space(Session& session, const json::Value& params) {
  const std::optional<std::string> name = str_param(params, "space");
  const std::optional<doc::BlendSpace> space = name ? base::enum_from_name<doc::BlendSpace>(*name) : std::nullopt;
  if (!space) return std::unexpected(bad(k_blend_space, "`space`: cmyk or rgb"));
  auto edited = session.edit(changing([&](doc::Document& d) { d.settings.blend_space = *space; }));
  if (!edited) return std::unexpected(std::move(edited.error()));
  return json::Value{{"space", base::name_of(*space)}};
}

// `prefs.set` works without a document and is not marked as an edit, unlike the two commands that
// go through `session.edit`. The `params` texts only describe the keys; `merge` does the
// enforcing, so both need care when a preference is added.
std::vector<CommandSpec> specs() {
  return {
      {.id = k_blend_space,
       .label = "Transparency Blend Space",
       .menu = {"Edit", "Transparency Blend Space"},
       .params = "{space: cmyk|rgb} — the colour space transparency is composited in for output",
       .available = has_doc,
       .run = transparency_blend_space,
       .acts = true,
       .edits = true},
      {.id = k_set,
       .label = "Preferences",
       .params = "{showHiddenCharacters?, typographersQuotes?, polygonSides?, starInset?, scaleStrokes?, "
           "dimensionsIncludeStroke?, transformationsAreTotals?, absolutePageNumbers?, highlightHj?, "
           "highlightKeeps?, highlightCustomTracking?, highlightSubstitutedFonts?, richBlackOutput?, "
           "favoriteFonts?: [family], recentFonts?: [family], showFontNamesInEnglish?, "
           "smartTextReflow?, autocorrect?, autocorrectList?: [[word, correction]], showAddedText?, "
           "showNoteAnchors?, cjkFeatures?: bool|null (CJK-only menu items and dialogs shown; null "
           "follows the interface language), linkTextFiles? (Create Links When Placing Text Files), "
           "recoveryMinutes?, recentFilesMax?: 0–100, defaultUnits?: {horizontalUnits?, "
           "verticalUnits?, rulerOrigin?, keyboardIncrement? (pt), kerningIncrement? (1/1000 em)} "
           "(Units & Increments of new documents)} → all application preferences",
       .available = always,
       .run = set,
       .acts = true},
      {.id = k_document,
       .label = "Document Preferences",
       .params = "{horizontalUnits?, verticalUnits?: points|picas|inches|millimeters|…, keyboardIncrement? "
           "(pt), kerningIncrement? (1/1000 em: Alt+Left/Right in text), baselineGrid?: {start, "
           "increment, relativeTo, color, viewThreshold}, grid?: {horizontal, vertical, subdivisions, "
           "color, inBack}, pasteboard?: [h, v], marginColor?, columnColor?, bleedColor?, slugColor?: "
           "[r, g, b], advancedType?: {superscriptSize, superscriptPosition, subscriptSize, "
           "subscriptPosition} (%), overprintBlack?, glyphFallback? (draw characters the font lacks "
           "from fallback fonts; off: as the font's missing-glyph box), rulerOrigin?: "
           "spread|page|spine (what rulers and X/Y measure from, with the zero point)} → those "
           "settings",
       .available = has_doc,
       .run = document_preferences,
       .acts = true,
       .edits = true},
  };
}

}  // namespace vt::engine::cmd::prefs
