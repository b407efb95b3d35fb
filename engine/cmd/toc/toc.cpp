/*
 * Builds a table of contents from paragraphs in chosen styles and can regenerate it later.
 * Requests are read into rules, one per source style. `collect` then composes the stories and
 * finds the matching paragraphs with their pages, `sort_entries` reorders them, and `write` puts
 * them into the table's own story as text, styles and bookmarks within one session edit. The rules
 * and options are stored in the document's `toc` record, which is all an update needs to run
 * again. The listing command shares the reading, collecting and sorting steps but stops before
 * anything is written.
 */
#include "engine/cmd/toc/toc.h"

#include "base/json.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "compose/caret.h"
#include "compose/entry.h"
#include "compose/vars.h"
#include "doc/document.h"
#include "doc/hyperlink.h"
#include "doc/index_build.h"
#include "doc/item.h"
#include "doc/page.h"
#include "doc/styles.h"
#include "doc/toc.h"
#include "base/utf8.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/toc/generated.h"
#include "engine/cmd/rows.h"
#include "engine/session.h"

namespace vt::engine::cmd::toc {
namespace {

namespace json = base::json;

constexpr std::size_t k_max_rules = 64;
// This limit and the separator's count UTF-8 characters, not bytes, so a 256-character name in a
// multi-byte script still passes.
constexpr std::size_t k_max_style_name = 256;
constexpr std::size_t k_max_separator = 64;
constexpr std::string_view k_title_style = "TOC Title";

// `ensure_styles` creates styles under this name and `write` assigns them, so both must go through
// here; level 2 gives "TOC Level 2".
std::string level_style(std::uint8_t level) { return fmt::format("TOC Level {}", level); }

std::optional<std::string> opt_str(const json::Value& v, std::string_view key) { return str_param(v, key); }

// An absent name passes, so optional styles can be tested without checking them first.
bool too_long(const std::optional<std::string>& name) {
  return name && base::utf8::count_chars(*name) > k_max_style_name;
}

// Reads one rule and brings it to a normal form: a value that only restates a default is stored as
// absent, so later code has a single case to handle. Unknown styles are not detected here, since
// no document is at hand.
std::expected<doc::TocEntry, EngineError> read_rule(std::string_view id, const json::Value& v) {
  std::optional<std::string> style = opt_str(v, "style");
  if (!style) return std::unexpected(bad(id, "every entry needs a `style`"));
  const json::Value* level_v = member(v, "level");
  std::int64_t level = 1;
  // A missing level means 1, but a level of another type, such as the string "2", is refused
  // instead of converted.
  if (level_v != nullptr && level_v->is_number_integer()) level = level_v->get<std::int64_t>();
  else if (level_v != nullptr) return std::unexpected(bad(id, fmt::format("level of `{}` is not 1–9", *style)));
  // The range has to be checked on the wide integer, because the cast to `std::uint8_t` below
  // would turn 257 into 1.
  if (level < 1 || level > 9) return std::unexpected(bad(id, fmt::format("level {} of `{}` is not 1–9", level, *style)));
  doc::TocEntry e = doc::TocEntry::make(std::move(*style), std::uint8_t(level));
  e.entry_style = opt_str(v, "entryStyle");
  e.separator = opt_str(v, "separator");
  e.page_number_style = opt_str(v, "pageNumberStyle");
  e.separator_style = opt_str(v, "separatorStyle");
  if (too_long(e.style) || too_long(e.entry_style) || too_long(e.page_number_style) || too_long(e.separator_style))
    return std::unexpected(bad(id, fmt::format("style names are at most {} characters", k_max_style_name)));
  // The length is measured on the separator as given, before `outside_text` drops characters from
  // it.
  if (e.separator && base::utf8::count_chars(*e.separator) > k_max_separator)
    return std::unexpected(bad(id, fmt::format("the separator is at most {} characters", k_max_separator)));
  if (e.separator) e.separator = generated::outside_text(*e.separator);
  // An empty name counts as not given, so the entries fall back to the built-in style of their
  // level.
  if (e.entry_style && e.entry_style->empty()) e.entry_style.reset();
  // `write` puts a tab where no separator is set, so a lone tab is stored as absent. An empty
  // separator is different: it is kept, and nothing then stands between text and number.
  if (e.separator && *e.separator == "\t") e.separator.reset();
  // Both spellings of "no character style" become absent; otherwise `check_styles` would look them
  // up by name.
  for (std::optional<std::string>* o : {&e.page_number_style, &e.separator_style})
    if (*o && ((*o)->empty() || **o == "[None]")) o->reset();
  if (const std::optional<std::string> p = opt_str(v, "pageNumber")) {
    if (*p == "after") e.page_number = doc::TocPageNumber::after;
    else if (*p == "before") e.page_number = doc::TocPageNumber::before;
    else if (*p == "none") e.page_number = doc::TocPageNumber::none;
    else return std::unexpected(bad(id, "`pageNumber` must be after, before or none"));
  }
  e.sort = bool_or(v, "sort", false);
  return e;
}

/// The rules from "entries" or, without it, one per name of "styles"; failures carry
/// "toc.generate", whichever command reads them.
std::expected<std::vector<doc::TocEntry>, EngineError> read_rules(const json::Value& params) {
  constexpr std::string_view id = "toc.generate";
  std::vector<doc::TocEntry> rules;
  // When both keys are present `entries` wins, and `styles` is not looked at even if `entries`
  // turns out to be invalid.
  if (const json::Value* entries = member(params, "entries"); entries != nullptr) {
    if (!entries->is_array()) return std::unexpected(bad(id, "`entries` must be an array"));
    if (entries->size() > k_max_rules) return std::unexpected(bad(id, fmt::format("at most {} entries", k_max_rules)));
    for (const json::Value& v : *entries) {
      auto rule = read_rule(id, v);
      if (!rule) return std::unexpected(std::move(rule.error()));
      rules.push_back(std::move(*rule));
    }
  } else if (const json::Value* styles = member(params, "styles"); styles != nullptr && styles->is_array()) {
    if (styles->size() > k_max_rules) return std::unexpected(bad(id, fmt::format("at most {} styles", k_max_rules)));
    for (std::size_t i = 0; i < styles->size(); ++i) {
      // A skipped value still uses up its place, because the level comes from the position in the
      // array: ["A", 5, "B"] gives A level 1 and B level 3. From the ninth name on the level stays
      // 9.
      if (!(*styles)[i].is_string()) continue;
      doc::TocEntry e = doc::TocEntry::make((*styles)[i].get<std::string>(), std::uint8_t(std::min<std::size_t>(i + 1, 9)));
      if (too_long(e.style))
        return std::unexpected(bad(id, fmt::format("style names are at most {} characters", k_max_style_name)));
      rules.push_back(std::move(e));
    }
  } else {
    return std::unexpected(bad(id, "give `entries` or `styles`"));
  }
  // The list can be empty, for instance from an empty array. `generate` refuses that, while
  // `entries` answers with an empty list.
  return rules;
}

// One paragraph that goes into the table. `rule` is an index into the `entries` of the same
// `doc::Toc` that was passed to `collect`, so that list must not be reordered while these are in
// use.
struct Found {
  std::uint64_t page = 0;
  compose::vars::PositionKey key;
  doc::StoryId story;
  std::size_t position = 0;
  std::size_t rule = 0;
  std::string text;
  // Reading order: page first, then the place on the page. Story id and byte position settle ties,
  // so the result does not depend on the order in which the stories are visited.
  auto order() const { return std::tie(page, key, story.value, position); }
};

/// Each story holding a paragraph of a rule's style is composed once; paragraphs in overset text,
/// on parent spreads or holding only marks give no entry.
std::vector<Found> collect(const doc::Document& d, const doc::Toc& toc) {
  std::vector<Found> found;
  for (const auto& [id, story] : *d.stories) {
    // The table must not list itself, which could happen when an entry style is also a source
    // style.
    if (id == toc.story) continue;
    std::optional<compose::ComposedStory> composed;
    const std::vector<doc::ByteRange> ranges = story->para_ranges();
    for (std::size_t i = 0; i < story->para_count() && i < ranges.size(); ++i) {
      const std::string& style = story->para_format(i).style;
      // The first rule naming the style wins, so a second rule for the same style has no effect.
      const auto rule = std::ranges::find(toc.entries, style, &doc::TocEntry::style);
      if (rule == toc.entries.end()) continue;
      std::string text = compose::vars::clean(story->para_text(i));
      if (text.empty()) continue;
      // Composition waits until a paragraph has matched and has text, so stories without entries
      // are not composed at all.
      if (!composed) composed = compose::compose_story(d, id, {});
      // The paragraph's first byte decides its page, so a heading that breaks across two pages is
      // listed on the one where it starts.
      const std::size_t at = ranges[i].start;
      if (!compose::vars::page_of(d, *composed, at, compose::index_caret)) continue;
      const auto p = compose::vars::place(d, *composed, at, compose::index_caret);
      if (!p) continue;
      found.push_back({p->page, p->key, id, at, std::size_t(rule - toc.entries.begin()), std::move(text)});
    }
  }
  std::ranges::sort(found, [](const Found& a, const Found& b) { return a.order() < b.order(); });
  return found;
}

/// One entry with the entries under it, the entries under it already sorted.
using Group = std::vector<Found>;

/// Moves the groups of sorted rules among the positions they hold, by the full lower case of their
/// first text, then that text; the groups under each are sorted first.
std::vector<Found> sort_groups(std::vector<Found> list, const doc::Toc& toc) {
  // Sorting works on the tree implied by the levels, though the list stays flat. A group is a head
  // followed by the deeper entries up to the next one at its level or above: levels 1, 2, 2, 1
  // make the groups {1, 2, 2} and {1}.
  const auto level = [&](const Found& f) { return toc.entries[f.rule].level; };
  std::vector<Group> groups;
  for (Found& f : list) {
    // The comparison is with the group's head, not with the previous entry. With levels 2, 1 the
    // leading 2 has no parent and so heads a group of its own.
    if (!groups.empty() && level(f) > level(groups.back().front())) groups.back().push_back(std::move(f));
    else groups.push_back({std::move(f)});
  }
  for (Group& g : groups) {
    // A head with at most one entry under it has nothing to reorder.
    if (g.size() < 3) continue;
    // The head is left out of the recursive call, so each call gets a shorter list and the
    // recursion ends. The head itself stays in front and is kept by the `resize` below.
    Group rest = sort_groups(Group(std::make_move_iterator(g.begin() + 1), std::make_move_iterator(g.end())), toc);
    g.resize(1);
    std::ranges::move(rest, std::back_inserter(g));
  }
  // `at` holds the slots of the groups whose head's rule sorts, and `keys` the same groups by
  // text. With "pear" (sorted), "Intro" (unsorted) and "Apple" (sorted), `at` is {0, 2} and the
  // sorted keys name groups 2 and 0, giving Apple, Intro, pear.
  std::vector<std::size_t> at;
  std::vector<std::pair<std::string, std::size_t>> keys;  // lower-case text, group
  for (std::size_t i = 0; i < groups.size(); ++i) {
    if (!toc.entries[groups[i].front().rule].sort) continue;
    at.push_back(i);
    keys.emplace_back(doc::index::lower_case(groups[i].front().text), i);
  }
  // Being stable, the sort leaves entries with identical text in reading order. The comparison
  // reads the text from `groups`, so no group may be moved out before it is done.
  std::ranges::stable_sort(keys, [&](const auto& a, const auto& b) {
    return std::tie(a.first, groups[a.second].front().text) < std::tie(b.first, groups[b.second].front().text);
  });
  std::vector<Group> placed(groups.size());
  for (std::size_t i = 0; i < groups.size(); ++i)
    if (!toc.entries[groups[i].front().rule].sort) placed[i] = std::move(groups[i]);
  // The k-th group in alphabetical order goes to the k-th slot held by a sorting group; unsorted
  // groups already sit in their own slots.
  for (std::size_t k = 0; k < at.size(); ++k) placed[at[k]] = std::move(groups[keys[k].second]);
  std::vector<Found> out;
  out.reserve(list.size());
  for (Group& g : placed) std::ranges::move(g, std::back_inserter(out));
  return out;
}

// Without a sorting rule the reading order from `collect` is final, and the grouping is skipped.
void sort_entries(std::vector<Found>& found, const doc::Toc& toc) {
  if (std::ranges::none_of(toc.entries, &doc::TocEntry::sort)) return;
  found = sort_groups(std::move(found), toc);
}

/// The built-in styles the document lacks, added after its own; existing ones are left as they are.
void ensure_styles(doc::Document& d, std::uint8_t levels, double width) {
  // The width becomes a tab position, so a non-finite or very narrow one is replaced by 36.
  const double w = std::isfinite(width) ? std::max(width, 36.0) : 36.0;
  const auto add = [&](std::string name, const auto& set) {
    // The tab position is therefore fixed when the style is created; a later run with another
    // frame width does not move it.
    if (d.styles->para(name) != nullptr) return;
    doc::ParagraphStyle s;
    s.name = std::move(name);
    s.based_on = "[Basic Paragraph]";
    set(s);
    d.styles_mut().paragraph.push_back(std::move(s));
  };
  add(std::string(k_title_style), [](doc::ParagraphStyle& s) {
    s.para.set_space_after(12.0);
    s.chars.set_size(16.0);
  });
  // Each level up to the deepest gets a style, even one no rule uses. Level 1 has indent 0 and 4
  // before it; level 3 has indent 24 and none before it.
  for (std::uint8_t n = 1; n <= std::max<std::uint8_t>(levels, 1); ++n) {
    add(level_style(n), [&](doc::ParagraphStyle& s) {
      s.para.set_left_indent((n - 1) * 12.0).set_space_before(n == 1 ? 4.0 : 0.0);
      s.para.set_tabs(doc::TabStops{doc::TabStop{w, doc::TabAlign::right, ". ", ""}});
    });
  }
}

/// Bookmarks nested by level; a level deeper than any open one hangs under the last opened.
std::vector<doc::Bookmark> bookmarks(const std::vector<Found>& found, const doc::Toc& toc) {
  std::vector<doc::Bookmark> roots;
  // Each open bookmark is remembered by its indices from the root, not by a pointer, because
  // adding to a `children` vector can move its elements. For levels 1, 2, 3, 2 the paths are {0},
  // {0,0}, {0,0,0} and {0,1}.
  std::vector<std::pair<std::uint8_t, std::vector<std::size_t>>> open;  // level, path
  for (const Found& f : found) {
    const std::uint8_t level = toc.entries[f.rule].level;
    while (!open.empty() && open.back().first >= level) open.pop_back();
    std::vector<std::size_t> path = open.empty() ? std::vector<std::size_t>{} : open.back().second;
    std::vector<doc::Bookmark>* list = &roots;
    for (const std::size_t k : path) list = &(*list)[k].children;
    list->push_back(doc::Bookmark{.name = f.text, .page = f.page, .children = {}, .generated_by_toc = true});
    path.push_back(list->size() - 1);
    open.emplace_back(level, std::move(path));
  }
  return roots;
}

/// The width of the frame's text area, or none when the frame is not found.
std::optional<double> text_width(const doc::Document& d, doc::ItemId frame) {
  const std::optional<doc::ItemLoc> loc = d.find(frame);
  const doc::Item* item = loc ? d.item_at(*loc) : nullptr;
  if (item == nullptr) return std::nullopt;
  const geom::Rect area = item->text_area();
  return area.x1 - area.x0;
}

/// The styles the written table names that the document lacks, in rule order; the errors carry
/// "toc.generate" whichever command fills.
std::expected<void, EngineError> check_styles(const doc::Document& d, const doc::Toc& toc) {
  // Call this after `ensure_styles`, so that a rule naming a built-in style such as "TOC Level 1"
  // finds it. Only names given explicitly are checked; the defaults have just been created.
  constexpr std::string_view id = "toc.generate";
  for (const doc::TocEntry& e : toc.entries)
    if (e.entry_style && d.styles->para(*e.entry_style) == nullptr)
      return std::unexpected(bad(id, fmt::format("no paragraph style `{}`", *e.entry_style)));
  if (toc.title_style && d.styles->para(*toc.title_style) == nullptr)
    return std::unexpected(bad(id, fmt::format("no paragraph style `{}`", *toc.title_style)));
  for (const doc::TocEntry& e : toc.entries)
    for (const std::optional<std::string>* name : {&e.page_number_style, &e.separator_style})
      if (*name && d.styles->char_style(**name) == nullptr)
        return std::unexpected(bad(id, fmt::format("no character style `{}`", **name)));
  return {};
}

/// A character style over a byte range of the written text.
struct CharRange {
  std::size_t start = 0, end = 0;
  std::string style;
};

/// Replaces the generated bookmarks by the new ones where the first of them stood (or after the
/// user's when there were none); `create` false only removes them.
void rebuild_bookmarks(doc::Document& d, const std::vector<Found>& found, const doc::Toc& toc, bool create) {
  const auto first = std::ranges::find_if(d.bookmarks, &doc::Bookmark::generated_by_toc);
  // The index stays valid after the erase because no generated bookmark stands before it. For user
  // A, two generated ones and user B it is 1, and the new bookmarks go between A and B. With none
  // generated it equals the size, so they are appended.
  std::size_t at = std::size_t(first - d.bookmarks.begin());
  // Only top-level bookmarks are tested; one nested under a user's bookmark is left alone.
  std::erase_if(d.bookmarks, [](const doc::Bookmark& b) { return b.generated_by_toc; });
  if (!create) return;
  for (doc::Bookmark& b : bookmarks(found, toc))
    d.bookmarks.insert(d.bookmarks.begin() + std::ptrdiff_t(at++), std::move(b));
}

/// Writes the table into its story (a new frame on `page` when it has none), its bookmarks, and
/// the record.
CmdResult write(std::string_view id, Session& session, doc::Toc toc, std::optional<std::size_t> page,
                std::optional<std::array<double, 4>> rect) {
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    std::vector<Found> found = collect(d, toc);
    // From here on `existing` serves only as a flag for whether the table had a story when the
    // edit began; it stays null after a frame has been added.
    const doc::Story* existing = d.story(toc.story);
    if (existing == nullptr) {
      auto area = generated::frame_area(id, d, page.value_or(0), rect);
      if (!area) return std::unexpected(std::move(area.error()));
      doc::ParaFormat first;
      first.style = d.styles->default_paragraph;
      auto added = generated::add_frame(id, d, selection, page.value_or(0), *area, "", first);
      if (!added) return std::unexpected(std::move(added.error()));
      toc.story = *added;
    }
    // Used when no frame can be measured, for example when the table's story flows through none.
    double width = 300;
    if (existing == nullptr) {
      // `add_frame` made the new frame the selection, so the first selected item is the one to
      // measure.
      if (auto w = text_width(d, selection.items.front())) width = *w;
    } else {
      const compose::ComposedStory own = compose::compose_story(d, toc.story, {});
      if (!own.frames.empty())
        if (auto w = text_width(d, own.frames.front().frame)) width = *w;
    }
    std::uint8_t levels = 0;
    for (const doc::TocEntry& e : toc.entries) levels = std::max(levels, e.level);
    ensure_styles(d, levels, width);
    if (auto checked = check_styles(d, toc); !checked) return std::unexpected(std::move(checked.error()));
    // `sort_entries` must run before the text is built, since paragraphs and bookmarks both follow
    // the order of `found`.
    sort_entries(found, toc);
    std::string all;
    std::vector<std::string> styles;
    // Byte offsets into `all`, noted while the text is built and applied once it is in the story.
    // They stay correct because the whole story is replaced by `all`. "Contents", then "Intro", a
    // tab and "3" puts the number at bytes 15 to 16.
    std::vector<CharRange> ranges;
    const auto append = [&](std::string_view piece, const std::optional<std::string>& style) {
      if (style && !piece.empty()) ranges.push_back({all.size(), all.size() + piece.size(), *style});
      all += piece;
    };
    // An empty title adds neither a paragraph nor a style. `styles` must hold exactly one name per
    // paragraph of `all`, as `set_styles` matches them by index.
    if (!toc.title.empty()) {
      all = toc.title;
      styles.push_back(toc.title_style.value_or(std::string(k_title_style)));
    }
    for (const Found& f : found) {
      const doc::TocEntry& rule = toc.entries[f.rule];
      if (!all.empty()) all += '\n';
      const std::string number = d.page_name(f.page);
      const std::string sep = rule.separator.value_or("\t");
      if (toc.page_numbers && rule.page_number == doc::TocPageNumber::before) {
        append(number, rule.page_number_style);
        append(sep, rule.separator_style);
        all += f.text;
      } else if (toc.page_numbers && rule.page_number == doc::TocPageNumber::after) {
        all += f.text;
        append(sep, rule.separator_style);
        append(number, rule.page_number_style);
      } else {
        // Without a number the separator is left out too.
        all += f.text;
      }
      // The level is raised to at least 1 because an update takes its rules from the document
      // record, which does not pass through `read_rule` here.
      styles.push_back(rule.entry_style.value_or(level_style(std::max<std::uint8_t>(rule.level, 1))));
    }
    doc::Story* s = d.story_mut(toc.story);
    if (s == nullptr) return std::unexpected(EngineError::message(fmt::format("no such story {}", toc.story.value)));
    s->replace(0, s->len(), all);
    // A hand-made override on the first character would otherwise spread over the whole table.
    s->format_chars(0, s->len(), [](doc::CharFormat& f) { f = doc::CharFormat{}; });
    // This has to follow the reset above, which would otherwise wipe these styles out again.
    for (const CharRange& r : ranges) s->format_chars(r.start, r.end, [&](doc::CharFormat& f) { f.style = r.style; });
    generated::set_styles(*s, styles);
    rebuild_bookmarks(d, found, toc, toc.create_bookmarks);
    // The id is copied first because the next line moves `toc` away.
    const doc::StoryId story = toc.story;
    d.toc = std::move(toc);
    return json::Value::object({{"story", story.value}, {"entries", found.size()}});
  });
}

// Checks the request against the active document before the edit starts, then hands `write` a
// complete record.
CmdResult generate(Session& session, const json::Value& params) {
  constexpr std::string_view k_id = "toc.generate";
  auto rules = read_rules(params);
  if (!rules) return std::unexpected(std::move(rules.error()));
  if (rules->empty()) return std::unexpected(bad(k_id, "no entries"));
  doc::Toc toc;
  // A missing title becomes "Contents", while an explicit empty string stays empty and gives a
  // table without a title.
  toc.title = str_param(params, "title").value_or("Contents");
  if (base::utf8::count_chars(toc.title) > 1024) return std::unexpected(bad(k_id, "the title is at most 1024 characters"));
  toc.title = generated::outside_text(toc.title);
  toc.title_style = str_param(params, "titleStyle");
  if (toc.title_style && toc.title_style->empty()) toc.title_style.reset();
  if (too_long(toc.title_style))
    return std::unexpected(bad(k_id, fmt::format("style names are at most {} characters", k_max_style_name)));
  toc.entries = std::move(*rules);
  // Only a literal false switches these options off; a missing or non-boolean value counts as
  // true. `createBookmarks` below is stricter and refuses a non-boolean.
  const auto not_false = [&](std::string_view key) {
    const json::Value* v = member(params, key);
    return v == nullptr || !v->is_boolean() || v->get<bool>();
  };
  toc.page_numbers = not_false("pageNumbers");
  const bool replace = not_false("replace");
  const DocState* state = session.active();
  if (state == nullptr) return std::unexpected(EngineError::no_active_document());
  if (const json::Value* b = member(params, "createBookmarks")) {
    if (!b->is_boolean()) return std::unexpected(bad(k_id, "createBookmarks must be a boolean"));
    toc.create_bookmarks = b->get<bool>();
  } else {
    toc.create_bookmarks = state->doc->toc && state->doc->toc->create_bookmarks;
  }
  const std::optional<std::array<double, 4>> rect = rect_param(params, "rect");
  if (auto checked = generated::check_rect(k_id, rect); !checked) return std::unexpected(std::move(checked.error()));
  const std::optional<std::uint64_t> p = id_param(params, "page");
  // Turns the 1-based page into an index; a missing page or 0 means the first page.
  const std::size_t page = p && *p >= 1 ? std::size_t(*p - 1) : 0;
  // A source style the document lacks is reported here, where the `entries` command would just
  // find no paragraphs for it.
  for (const doc::TocEntry& e : toc.entries)
    if (state->doc->styles->para(e.style) == nullptr)
      return std::unexpected(bad(k_id, fmt::format("no paragraph style `{}`", e.style)));
  const bool in_place = replace && state->doc->toc && state->doc->story(state->doc->toc->story) != nullptr;
  // The largest id stands for "no story yet": `write` finds no story under it and adds a frame.
  // With `replace` false the old table's story keeps its text and is scanned like any other, while
  // the document's record moves on to the new table.
  toc.story = in_place ? state->doc->toc->story : doc::StoryId{std::numeric_limits<std::uint64_t>::max()};
  return write(k_id, session, std::move(toc), page, rect);
}

// Runs `write` on a copy of the stored record. Page and rectangle are not needed because the story
// is known to exist.
CmdResult update(Session& session, const json::Value&) {
  constexpr std::string_view k_id = "toc.update";
  const DocState* state = session.active();
  if (state == nullptr) return std::unexpected(EngineError::no_active_document());
  if (!state->doc->toc || state->doc->story(state->doc->toc->story) == nullptr)
    return std::unexpected(bad(k_id, "no table of contents"));
  return write(k_id, session, *state->doc->toc, std::nullopt, std::nullopt);
}

// Previews what generating would list, using the same collecting and sorting but no edit. Title,
// numbering and bookmark options are not read.
CmdResult entries(Session& session, const json::Value& params) {
  auto rules = read_rules(params);
  if (!rules) return std::unexpected(std::move(rules.error()));
  const DocState* state = session.active();
  if (state == nullptr) return std::unexpected(EngineError::no_active_document());
  const doc::Document& d = *state->doc;
  doc::Toc toc;
  toc.entries = std::move(*rules);
  // No story holds this list; the document's table is left out as generating would leave it out.
  toc.story = d.toc ? d.toc->story : doc::StoryId{std::numeric_limits<std::uint64_t>::max()};
  std::vector<Found> found = collect(d, toc);
  sort_entries(found, toc);
  json::Value out = json::Value::array();
  for (const Found& f : found)
    out.push_back(json::Value::object({{"level", toc.entries[f.rule].level}, {"text", f.text}, {"page", d.page_name(f.page)}}));
  return out;
}

}  // namespace

// The returned text is the reason the command is unavailable, so an empty optional means it can
// run.
std::optional<std::string> has_toc(const Session& session) {
  const DocState* state = session.active();
  if (state == nullptr || !state->doc->toc || state->doc->story(state->doc->toc->story) == nullptr)
    return std::string("the document has no table of contents");
  return std::nullopt;
}

// "toc.update" is tied to `has_toc`, since it needs an existing table; the other two only need a
// document.
std::vector<CommandSpec> specs() {
  return {
      row(std::nullopt, "toc.generate", "Table of Contents…", {"Layout"},
          R"~({entries: [{style, level?: 1 (1-9), entryStyle?: paragraph style of its entries (default "TOC Level n"), pageNumber?: "after"|"before"|"none", separator?: text between entry and number (default a tab), pageNumberStyle?: character style of the page number, separatorStyle?: character style of the separator, sort?: bool (Sort Entries in Alphabetical Order: among their siblings, each with the entries under it)}] | styles: [names] (levels 1, 2, …), title?: "Contents", titleStyle?: paragraph style of the title (default "TOC Title"), pageNumbers?: true, createBookmarks?: bool (generate PDF bookmarks; keeps the existing setting when omitted, which is off for a new table), replace?: true (regenerate the existing table of contents in place; false makes a new frame), page?: 1-based page for a new frame (its margins), rect?: [x0,y0,x1,y1] (spread coords)} → {story, entries})~",
          has_doc, generate, true, true),
      row(std::nullopt, "toc.update", "Update Table of Contents", {"Layout"}, "{} — regenerate the existing table of contents", has_toc, update,
          true, true),
      row(std::nullopt, "toc.entries", "Table of Contents Entries", {}, "{entries | styles} → [{level, text, page}] without changing the document",
          has_doc, entries, false, false),
  };
}

}  // namespace vt::engine::cmd::toc
