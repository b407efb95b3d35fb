// Table-of-contents styles (class 0x11605) and custom stroke styles (dashed 0x5A43, striped
// 0xB016), each read in one pass over the class table and returned in uid order. Nothing here
// fails the document: a style that cannot be read is left out with a warning.
#include <algorithm>

#include <fmt/format.h>

#include "indd/document.h"

namespace vt::indd::model {

namespace {

// Scans the class table for two kinds of style and decodes each match into a value of its own. For
// a table of contents, toc_styles passes one cursor through toc_head and then toc_entries, so the
// head must consume exactly the right number of bytes for the entries to start in the right place.
// Stroke styles are instead checked against an exact chunk size before their values are read.
constexpr std::uint32_t k_toc_class = 0x11605;
constexpr std::uint32_t k_toc_record = 0x11605;
constexpr std::uint32_t k_dashed_class = 0x5A43;
constexpr std::uint32_t k_dashed_name = 0x5A48;
constexpr std::uint32_t k_dashed_data = 0x5A4F;
constexpr std::uint32_t k_striped_class = 0xB016;
constexpr std::uint32_t k_striped_name = 0xB023;
constexpr std::uint32_t k_striped_data = 0xB002;
// The fewest bytes one TOC entry takes: two empty names, the numbers and two empty unit counts.
constexpr std::size_t k_min_toc_entry = 40;
// Limits only the memory reserved up front; the vectors can still grow past it.
constexpr std::size_t k_toc_reserve = 1024;

// Evaluates expr once, returns its error from the enclosing function or lambda, and otherwise
// declares out with the moved value. It expands to several statements, so it needs a braced block
// and a name not yet used in that scope.
#define VT_TOC_TRY(out, expr)                                      \
  auto out##_result = (expr);                                      \
  if (!out##_result) return std::unexpected(out##_result.error()); \
  auto out = std::move(*out##_result)

/// Items 1 to 8 of the record: names, switches, title and as many options as the version stores.
Result<style::TocStyle> toc_head(object::Cursor& c, std::uint32_t uid, std::size_t options) {
  style::TocStyle s;
  s.uid = uid;
  VT_TOC_TRY(name, c.name());
  s.name = std::move(name.text);
  s.builtin = name.builtin;
  // Values that are not kept are still read, because each read moves the cursor to the field after
  // it.
  VT_TOC_TRY(unused, c.u16());
  VT_TOC_TRY(book, c.u16());
  VT_TOC_TRY(bookmarks, c.u32());
  VT_TOC_TRY(title_style, c.u32());
  VT_TOC_TRY(title, c.name());
  VT_TOC_TRY(other, c.name());
  // Only the value 1 turns a switch on; 2, for example, reads as false.
  s.include_book_documents = book == 1;
  s.create_bookmarks = bookmarks == 1;
  s.title_style = title_style;
  s.title = std::move(title.text);
  (void)unused;
  (void)other;
  // A record that ends early gives fewer options instead of an error.
  while (s.options.size() < options && c.remaining() >= 2) {
    VT_TOC_TRY(v, c.u16());
    s.options.push_back(v);
  }
  return s;
}

Result<std::string> unit_text(object::Cursor& c) {
  VT_TOC_TRY(n, c.u32());
  // Compares units with bytes, so it is a coarse limit: with 10 bytes left a count of 11 is
  // refused here, while 8 goes on to segments, which can still fail.
  if (n > c.remaining()) return std::unexpected(Error::corrupt(fmt::format("text of {} units", n)));
  return c.segments(n);
}

}  // namespace

namespace style {

Result<std::vector<TocEntry>> toc_entries(object::Cursor& c) {
  VT_TOC_TRY(count, c.u16());
  // With 100 bytes left, 100 / 40 allows two entries, so a count of 3 is refused before anything
  // is allocated.
  if (count > c.remaining() / k_min_toc_entry) return std::unexpected(Error::corrupt(fmt::format("{} TOC entries", count)));
  std::vector<TocEntry> out;
  out.reserve(std::min<std::size_t>(count, k_toc_reserve));
  for (std::uint16_t i = 0; i < count; ++i) {
    TocEntry t;
    VT_TOC_TRY(name, c.name());
    t.name = std::move(name.text);
    t.builtin = name.builtin;
    VT_TOC_TRY(other, c.name());
    (void)other;
    VT_TOC_TRY(format, c.u32());
    VT_TOC_TRY(level, c.u16());
    VT_TOC_TRY(unused1, c.u16());
    VT_TOC_TRY(position, c.u16());
    VT_TOC_TRY(page_style, c.u32());
    VT_TOC_TRY(separator, unit_text(c));
    VT_TOC_TRY(separator_style, c.u32());
    VT_TOC_TRY(unused2, c.u16());
    VT_TOC_TRY(unused3, unit_text(c));
    VT_TOC_TRY(unused4, c.u16());
    (void)unused1, (void)unused2, (void)unused3, (void)unused4;
    t.format_style = format;
    t.level = level;
    t.page_number_position = position;
    t.page_number_style = page_style;
    t.separator = std::move(separator);
    t.separator_style = separator_style;
    out.push_back(std::move(t));
  }
  // Leftover bytes reject the entire list, since they mean the count or an earlier field was read
  // from the wrong place.
  if (c.remaining() != 0) return std::unexpected(Error::corrupt("TOC entries do not fill the chunk"));
  return out;
}

}  // namespace style

namespace reader {

std::vector<style::TocStyle> Reader::toc_styles(std::uint32_t major_version) {
  // Version 8 gives two options, 9 to 12 three, and 13 onwards four. One option too many or too
  // few would shift the start of the entries by two bytes.
  const std::size_t options = major_version <= 8 ? 2 : major_version <= 12 ? 3 : 4;
  std::vector<style::TocStyle> out;
  for (const database::ClassEntry& entry : db().classes()) {
    if (entry.class_id != k_toc_class) continue;
    auto c = chunk(entry.uid, k_toc_record);
    // A style with no record is passed over silently; a record that could not be fetched gets the
    // warning below.
    if (c && !*c) continue;
    if (!c) {
      warn(fmt::format("TOC style {} left out: {}", entry.uid, c.error().text()));
      continue;
    }
    object::Cursor cur((*c)->data, encoding());
    auto s = toc_head(cur, entry.uid, options);
    if (!s) {
      warn(fmt::format("TOC style {} left out: {}", entry.uid, s.error().text()));
      continue;
    }
    // Fewer than two bytes cannot hold the entry count, so the style is kept with no entries. A
    // list that fails to decode costs only the entries, not the head already read.
    if (cur.remaining() >= 2) {
      if (auto entries = style::toc_entries(cur))
        s->entries = std::move(*entries);
      else
        warn(fmt::format("TOC style {}: entries left out", entry.uid));
    }
    out.push_back(std::move(*s));
  }
  // The sort is stable, so entries with equal uids stay in class table order.
  std::ranges::stable_sort(out, {}, &style::TocStyle::uid);
  return out;
}

std::vector<style::StrokeStyle> Reader::stroke_styles() {
  std::vector<style::StrokeStyle> out;
  for (const database::ClassEntry& entry : db().classes()) {
    const bool dashed = entry.class_id == k_dashed_class;
    if (!dashed && entry.class_id != k_striped_class) continue;
    // Failures inside the lambda come out as nullopt, so one warning at the call covers them all.
    auto read = [&]() -> std::optional<style::StrokeStyle> {
      auto name = chunk(entry.uid, dashed ? k_dashed_name : k_striped_name);
      auto data = chunk(entry.uid, dashed ? k_dashed_data : k_striped_data);
      if (!name || !*name || !data || !*data) return std::nullopt;
      style::StrokeStyle s;
      s.uid = entry.uid;
      s.dashed = dashed;
      object::Cursor n((*name)->data, encoding());
      auto text = n.name();
      if (!text) return std::nullopt;
      s.name = std::move(text->text);
      object::Cursor d((*data)->data, encoding());
      auto count = d.u32();
      if (!count) return std::nullopt;
      // Checked before any value is read, so the count is bounded by the chunk.
      const std::uint64_t values = dashed ? std::uint64_t{*count} : 2 * std::uint64_t{*count};
      // A dashed count is a number of values, a striped one a number of pairs. The fixed part is
      // the 4-byte count, plus 2 + 4 trailing bytes when dashed: a count of 3 needs 8 * 3 + 10 =
      // 34 bytes dashed and 8 * 6 + 4 = 52 striped. The 64-bit arithmetic keeps the doubling of a
      // u32 from wrapping.
      const std::uint64_t want = dashed ? 8 * values + 10 : 8 * values + 4;
      // The exact match is what allows the reads below to be dereferenced without a check.
      if ((*data)->data.size() != want) return std::nullopt;
      s.values.reserve(std::min<std::uint64_t>(values, k_toc_reserve));
      for (std::uint64_t i = 0; i < values; ++i) s.values.push_back(*d.f64());
      if (dashed) {
        s.corner_adjustment = *d.u16();
        s.end_cap = *d.u32();
      }
      return s;
    };
    if (auto s = read())
      out.push_back(std::move(*s));
    else
      warn(fmt::format("stroke style {} left out", entry.uid));
  }
  std::ranges::stable_sort(out, {}, &style::StrokeStyle::uid);
  return out;
}

}  // namespace reader

}  // namespace vt::indd::model

#undef VT_TOC_TRY
