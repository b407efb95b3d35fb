// "font.replace": one font swapped for another in the text (every nested text too), in the styles
// that set it themselves and in the composite fonts' entries, as one edit.

#include <algorithm>
#include <utility>

#include "base/ascii.h"
#include "base/json.h"
#include "doc/char_attrs.h"
#include "doc/document.h"
#include "doc/mark_records.h"
#include "doc/story.h"
#include "doc/styles.h"
#include "doc/table_grid.h"
#include "engine/cmd/fonts/fonts.h"
#include "engine/cmd/fonts/runs.h"
#include "engine/cmd/readers.h"
#include "engine/session.h"
#include "fonts/db.h"
#include "fonts/face.h"

namespace vt::engine::cmd::fonts {
namespace json = base::json;

namespace {

constexpr std::string_view k_replace = "font.replace";

// Also true for an empty string, so `replace` refuses an empty family name along with one made of
// white space.
bool blank(std::string_view s) {
  return std::ranges::all_of(s, [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; });
}

// What to look for. Without a style, any style of the family matches; ASCII case is ignored in
// both names.
struct Find {
  std::string family;
  std::optional<std::string> style;
  [[nodiscard]] bool matches(std::string_view f, std::string_view s) const {
    return base::ascii_iequal(f, family) && (!style || base::ascii_iequal(s, *style));
  }
};

// One stretch of text to format, with `end` exclusive.
struct Range {
  std::size_t start = 0, end = 0;
  /// The resolved style of the run, which the new style falls back on.
  std::string style;
};

/// The ranges of one text whose runs ask for the font, as the fonts in use count them.
std::vector<Range> matches(const doc::Story& s, const doc::Styles& styles, const Find& find) {
  std::vector<Range> out;
  const std::vector<doc::CharRun> runs = s.runs();
  // Holds the resolved properties of the latest paragraph, so several runs in one paragraph
  // resolve its style once.
  std::optional<std::pair<std::size_t, doc::CharProps>> base;
  for_each_counted_run(s, runs, [&](std::size_t p, std::size_t r, std::size_t lo, std::size_t hi) {
    if (!base || base->first != p) base.emplace(p, styles.resolve_para(s.para_format(p)).second);
    // Matching uses resolved properties, so text that gets the font from a style is found as well
    // as text that sets it directly.
    const doc::CharProps props = styles.resolve_char(base->second, runs[r].format);
    if (!find.matches(props.font_family, props.font_style)) return;
    // An empty paragraph's range is its line feed.
    out.push_back({lo, hi > lo ? hi : lo + 1, props.font_style});
  });
  return out;
}

// What to put in place. It keeps a reference to `view`, so it must not outlive the local in
// `replace` that it is built from.
struct Target {
  const vt::fonts::ScopedFonts& view;
  std::string family;
  std::optional<std::string> style;
  /// The style of the face the new family offers for `style`, else for `fallback`.
  [[nodiscard]] std::string style_for(std::string_view fallback) const {
    // A set `style` wins over the fallback. Without one, a bold run asks the new family for its
    // own style name, and the name stored is that of the face returned, which may differ from the
    // one asked for.
    return view.face(family, style ? std::string_view(*style) : fallback)->style();
  }
};

// A read-only look that stops at the first match. It has to use the same depth limit as
// `replace_in`: a document story is depth 0, and a text at depth `k_max_nesting` is searched
// itself but not entered further.
bool touches(const doc::Story& s, const doc::Styles& styles, const Find& find, std::size_t depth) {
  if (!matches(s, styles, find).empty()) return true;
  if (depth >= k_max_nesting) return false;
  for (const auto& [key, table] : s.tables)
    for (const doc::Cell& cell : table->cells)
      if (touches(cell.text, styles, find, depth + 1)) return true;
  for (const auto* list : {&s.notes, &s.endnotes})
    for (const auto& note : *list)
      if (touches(note->text, styles, find, depth + 1)) return true;
  return false;
}

/// Formats the matches of `s` and of the texts inside it, taking for change only what holds one.
std::uint64_t replace_in(doc::Story& s, const doc::Styles& styles, const Find& find, const Target& to,
                         std::size_t depth) {
  std::uint64_t changed = 0;
  // The ranges are complete before the first change, so formatting that splits or joins runs
  // cannot disturb the loop.
  for (const Range& r : matches(s, styles, find)) {
    const std::string style = to.style_for(r.style);
    s.format_chars(r.start, r.end, [&](doc::CharFormat& f) {
      f.over.set_font_family(to.family);
      f.over.set_font_style(style);
    });
    // Counts ranges, not characters.
    ++changed;
  }
  if (depth >= k_max_nesting) return changed;
  // Tells nested changes from this text's own. With 2 ranges here and 3 in a footnote, `own` is 2
  // and `changed` ends at 5, so the revision below rises.
  const std::uint64_t own = changed;
  for (auto& [key, table] : s.tables) {
    const doc::Table& seen = *table;
    for (std::size_t i = 0; i < seen.cells.size(); ++i) {
      if (!touches(table->cells[i].text, styles, find, depth + 1)) continue;
      changed += replace_in(table.make_mut().cells.mut(i).text, styles, find, to, depth + 1);
    }
  }
  for (auto* list : {&s.notes, &s.endnotes})
    for (base::Shared<doc::Footnote>& note : *list)
      if (touches(note->text, styles, find, depth + 1))
        changed += replace_in(note.make_mut().text, styles, find, to, depth + 1);
  // A text holding a changed table or note is itself changed, as the nested edits' own paths mark it.
  if (changed > own) ++s.rev;
  return changed;
}

// Looks only at what the attributes set themselves, where null means unset. If a style is sought,
// attributes that set the family alone do not match, even if they would inherit that style.
bool sets_font(const doc::CharAttrs& attrs, const Find& find) {
  const std::string* family = attrs.font_family();
  if (family == nullptr || !base::ascii_iequal(*family, find.family)) return false;
  if (!find.style) return true;
  const std::string* style = attrs.font_style();
  return style != nullptr && base::ascii_iequal(*style, *find.style);
}

/// The styles and composite fonts that set the font themselves.
struct Redefined {
  // Indexes rather than pointers, because `redefine` finds them in the sheet it reads and uses
  // them in the one `styles_mut` returns.
  std::vector<std::size_t> paragraph, character;
  bool entries = false;
  [[nodiscard]] bool empty() const { return paragraph.empty() && character.empty() && !entries; }
};

// Changes nothing, so `replace` can use it to see whether an edit is needed, and `redefine` to
// learn which styles to touch.
Redefined redefined(const doc::Styles& seen, const Find& find) {
  Redefined r;
  for (std::size_t i = 0; i < seen.paragraph.size(); ++i)
    if (sets_font(seen.paragraph[i].chars, find)) r.paragraph.push_back(i);
  for (std::size_t i = 0; i < seen.character.size(); ++i)
    if (sets_font(seen.character[i].chars, find)) r.character.push_back(i);
  r.entries = std::ranges::any_of(seen.composite_fonts, [&](const doc::CompositeFont& c) {
    return std::ranges::any_of(c.entries, [&](const doc::CompositeFontEntry& e) { return find.matches(e.family, e.style); });
  });
  return r;
}

/// The styles and composite fonts' entries: how many changed.
std::uint64_t redefine(doc::Document& d, const Find& find, const Target& to) {
  const Redefined found = redefined(*d.styles, find);
  // Leaves before `styles_mut`, so a sheet without matches is not taken for change.
  if (found.empty()) return 0;
  const std::vector<std::size_t>& paragraph = found.paragraph;
  const std::vector<std::size_t>& character = found.character;
  doc::Styles& styles = d.styles_mut();
  std::uint64_t changed = 0;
  const std::optional<std::string_view> to_style = to.style ? std::optional<std::string_view>(*to.style) : std::nullopt;
  const std::optional<std::string_view> find_style =
      find.style ? std::optional<std::string_view>(*find.style) : std::nullopt;
  // `swap` returns a bool, so each matching style adds 1. When `to.style` is unset, the style
  // keeps the font style it has; the entries below go through `style_for` instead.
  for (const std::size_t i : paragraph) changed += swap(styles.paragraph[i].chars, find.family, find_style, to.family, to_style);
  for (const std::size_t i : character) changed += swap(styles.character[i].chars, find.family, find_style, to.family, to_style);
  for (doc::CompositeFont& c : styles.composite_fonts)
    for (doc::CompositeFontEntry& e : c.entries) {
      if (!find.matches(e.family, e.style)) continue;
      // The entry's present style is the fallback, so with no target style a bold entry asks the
      // new family for bold.
      e.style = to.style_for(e.style);
      e.family = to.family;
      ++changed;
    }
  return changed;
}

}  // namespace

// Matches first and changes nothing on a miss. With no `to_style`, only the family is set and any
// style already there stays.
bool swap(doc::CharAttrs& attrs, std::string_view family, std::optional<std::string_view> style,
          std::string_view to_family, std::optional<std::string_view> to_style) {
  const Find find{std::string(family), style ? std::optional<std::string>(*style) : std::nullopt};
  if (!sets_font(attrs, find)) return false;
  attrs.set_font_family(std::string(to_family));
  if (to_style) attrs.set_font_style(std::string(*to_style));
  return true;
}

// Every check and the search for matches come before `Session::edit`, so a refused or fruitless
// call never opens an edit.
CmdResult replace(Session& session, const json::Value& params) {
  const auto bad = [](std::string_view why) { return std::unexpected(EngineError::invalid_params(k_replace, why)); };
  // 1.
  const std::optional<std::string> family = str_param(params, "family");
  if (!family) return bad("missing family");
  const std::optional<std::string> style = str_param(params, "style");
  const std::optional<std::string> to_family = str_param(params, "toFamily");
  if (!to_family) return bad("missing toFamily");
  const std::optional<std::string> to_style = str_param(params, "toStyle");
  // 2.
  auto state = session.doc();
  if (!state) return std::unexpected(state.error());
  const vt::fonts::ScopedFonts view = vt::fonts::FontDb::global().scoped((*state)->doc->font_scope);
  // 3.-5.
  if (blank(*family) || blank(*to_family) || !view.has_family(*to_family))
    return bad("Choose an available replacement font family");
  if (to_style && !view.has_style(*to_family, *to_style)) return bad("Choose an available replacement font style");
  // The style for the trial face: the new style if given, else the one sought, else Regular. A
  // family that offers only a placeholder face for it is refused.
  const std::string wanted = to_style ? *to_style : style ? *style : std::string("Regular");
  const vt::fonts::SharedFace face = view.face(*to_family, wanted);
  if (face->is_placeholder()) return bad("A placeholder font cannot replace document text");
  // 6., 7.
  const Target to{view, face->family(), to_style || style ? std::optional<std::string>(face->style()) : std::nullopt};
  const json::Value* redefine_given = member(params, "redefineStyles");
  // Only a JSON false turns this off; an absent or null value leaves it on.
  const bool redefine_styles = !(redefine_given != nullptr && *redefine_given == json::Value(false));
  const Find find{*family, style};
  // 8. Nothing matching leaves the document (and the undo history) as it was.
  const doc::Document& seen = *(*state)->doc;
  const bool texts = std::ranges::any_of(
      *seen.stories, [&](const auto& entry) { return touches(*entry.second, *seen.styles, find, 0); });
  if (!texts && (!redefine_styles || redefined(*seen.styles, find).empty())) return json::Value{{"changed", 0}};
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    std::uint64_t changed = 0;
    // This handle keeps the styles as they stood at the start, so each story is matched against
    // the same sheet throughout the edit.
    const base::Shared<doc::Styles> styles = d.styles;
    // The ids are gathered first so that `story_mut` is not called while the loop is still walking
    // the story map.
    std::vector<doc::StoryId> ids;
    for (const auto& [id, story] : *d.stories)
      if (touches(*story, *styles, find, 0)) ids.push_back(id);
    for (const doc::StoryId id : ids) changed += replace_in(*d.story_mut(id), *styles, find, to, 0);
    if (redefine_styles) changed += redefine(d, find, to);
    // The sum of formatted ranges, styles and composite entries: 4 ranges, 1 style and 2 entries
    // give 7.
    return json::Value{{"changed", changed}};
  });
}

}  // namespace vt::engine::cmd::fonts
