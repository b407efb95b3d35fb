/*
 * Maps the table-of-contents settings to and from their stored JSON form and builds plain entry
 * rules from a list of styles. Each struct has one record that pairs stored keys with members, and
 * both its write and its read overload go through that record, so the two directions use the same
 * keys.
 */
#include "doc/toc.h"

#include <algorithm>

#include "base/json.h"
#include "doc/stored_form_internal.h"

namespace vt::doc {

namespace json = base::json;

namespace {

constexpr base::EnumName<TocPageNumber> k_page_number_names[] = {
    {TocPageNumber::after, "after"}, {TocPageNumber::before, "before"}, {TocPageNumber::none, "none"}};

// The record is a function-local static: built once, on the first call, and handed out by
// reference after that, so no start-up order between source files matters.
const json::Record<TocEntry>& entry_schema() {
  static const auto s = json::Record<TocEntry>("TocEntry")
                            .field("style", &TocEntry::style, json::required)
                            .field("level", &TocEntry::level)
                            .field("entryStyle", &TocEntry::entry_style, stored::is_absent)
                            .field("pageNumber", &TocEntry::page_number)
                            .field("separator", &TocEntry::separator, stored::is_absent)
                            .field("pageNumberStyle", &TocEntry::page_number_style, stored::is_absent)
                            .field("separatorStyle", &TocEntry::separator_style, stored::is_absent)
                            .field("sort", &TocEntry::sort, json::omit_default);
  return s;
}

const json::Record<Toc>& toc_schema() {
  static const auto s = json::Record<Toc>("Toc")
                            .field("story", &Toc::story, json::required)
                            .field("title", &Toc::title, json::required)
                            .field("entries", &Toc::entries, json::required)
                            .field("pageNumbers", &Toc::page_numbers)
                            .field("titleStyle", &Toc::title_style, stored::is_absent)
                            .field("createBookmarks", &Toc::create_bookmarks, json::omit_default);
  return s;
}

}  // namespace

// The argument's value is ignored; its type alone selects this overload.
std::span<const base::EnumName<TocPageNumber>> enum_names(TocPageNumber) { return k_page_number_names; }

TocEntry TocEntry::make(std::string style, std::uint8_t level) {
  TocEntry e;
  e.style = std::move(style);
  e.level = level;
  return e;
}

std::vector<TocEntry> TocEntry::for_styles(std::span<const std::string> styles) {
  std::vector<TocEntry> r;
  r.reserve(styles.size());
  // The cap comes before the narrowing cast. Indexes 0, 8 and 9 give levels 1, 9 and 9; index 256
  // would wrap round to level 1 if 257 were cast first.
  for (std::size_t i = 0; i < styles.size(); ++i)
    r.push_back(make(styles[i], static_cast<std::uint8_t>(std::min<std::size_t>(i + 1, 9))));
  return r;
}

void write_json(json::Out& o, const TocEntry& v) { entry_schema().write(o, v); }
json::Status read_json(const json::Value& v, TocEntry& out) { return entry_schema().read(v, out); }
void write_json(json::Out& o, const Toc& v) { toc_schema().write(o, v); }
json::Status read_json(const json::Value& v, Toc& out) { return toc_schema().read(v, out); }

}  // namespace vt::doc
