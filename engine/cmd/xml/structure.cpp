// The name rule, the reading order and the input reader the family's commands share.

#include "engine/cmd/xml/xml.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include <unicode/uchar.h>

#include "base/ascii.h"
#include "base/json.h"
#include "base/utf8.h"
#include "engine/cmd/readers.h"
#include "engine/io.h"

namespace vt::engine::cmd::xml {
namespace {

using base::ascii_letter;

// XML 1.0 fifth edition, NameStartChar without ":".
bool xml_start(char32_t c) {
  // The gaps between the ranges count: the multiplication sign U+00D7 and the division sign U+00F7
  // fall between them and are refused.
  return ascii_letter(c) || c == U'_' || (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) ||
         (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
         (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) ||
         (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0xEFFFF);
}

// What may follow the first character: the start characters, and digits, hyphen, dot and combining
// marks besides.
bool xml_char(char32_t c) {
  return xml_start(c) || c == U'-' || c == U'.' || (c >= U'0' && c <= U'9') || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

bool alphabetic(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) != 0; }

// Covers digits, letter-like numbers such as Roman numerals, and other number characters of any
// script.
bool numeric(char32_t c) {
  const std::int8_t type = u_charType(static_cast<UChar32>(c));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// An item with its sort key. `page` counts from 0 through the whole document; `top` and `left` are
// in tenths, so tiny differences in position don't decide the order.
struct Walked {
  std::int64_t page = 0;
  std::int64_t top = 0;
  std::int64_t left = 0;
  doc::ItemId id;
};

std::int64_t tenths(double v) {
  // Truncates towards zero: 10.04 and 10.09 both give 100, and such items are then ordered by
  // their left edge.
  const double t = std::trunc(v * 10.0);
  // Bounds far off the pasteboard still order, at the ends.
  if (!(t > -9.0e18)) return std::numeric_limits<std::int64_t>::min();
  // Casting a double outside the integer's range is undefined, so both ends are cut off first. The
  // negated comparison above also catches NaN, which sorts first.
  if (!(t < 9.0e18)) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(t);
}

// Lists a tagged group before its members, and both can be listed. `outer` is the product of the
// enclosing groups' transforms.
void walk(const doc::ItemList& items, const geom::Affine& outer, const doc::Spread& spread, std::int64_t first_page,
          std::vector<Walked>& out) {
  for (const auto& shared : items) {
    const doc::Item& item = *shared;
    if (!item.extras->xml_tag.empty()) {
      const geom::Rect r = item.bounds_under(outer).value_or(geom::Rect{});
      // The horizontal centre decides the page. An item whose centre lies on no page counts to the
      // spread's first one.
      const std::size_t within = spread.page_at_x((r.x0 + r.x1) / 2).value_or(0);
      out.push_back({first_page + static_cast<std::int64_t>(within), tenths(r.y0), tenths(r.x0), item.id});
    }
    // Runs for untagged groups too, since a tagged item may lie inside one.
    if (const doc::Content::Group* group = item.content.group()) walk(group->items, outer * item.xf, spread, first_page, out);
  }
}

}  // namespace

// Stricter than XML outside ASCII: a character must also be a letter or, after the first, a
// number. An Arabic digit may follow but not lead, and a letter with a separate combining acute is
// refused. Within ASCII, `_2nd` passes while `2nd` and `a:b` don't.
bool valid_name(std::string_view name) {
  if (name.empty() || !base::utf8::is_valid(name)) return false;
  bool first = true;
  for (std::size_t at = 0; at < name.size();) {
    const base::utf8::Decoded d = base::utf8::decode(name, at);
    at += d.length;
    const char32_t c = d.code_point;
    if (c < 0x80) {
      const bool ok = first ? ascii_letter(c) || c == U'_'
                            : ascii_letter(c) || (c >= U'0' && c <= U'9') || c == U'-' || c == U'.' || c == U'_';
      if (!ok) return false;
    } else if (first ? !(xml_start(c) && alphabetic(c)) : !(xml_char(c) && (alphabetic(c) || numeric(c)))) {
      return false;
    }
    first = false;
  }
  return true;
}

std::vector<doc::ItemId> tagged(const doc::Document& d) {
  std::vector<Walked> found;
  std::int64_t first_page = 0;
  for (const auto& spread : *d.spreads) {
    walk(spread->items, geom::Affine{}, *spread, first_page, found);
    // Turns page places within a spread into document-wide ones: after spreads of 1 and 2 pages,
    // the next starts at 3.
    first_page += static_cast<std::int64_t>(spread->pages.size());
  }
  // Page first, then top, then left. The sort is stable, so items with equal keys keep the order
  // of the walk.
  std::ranges::stable_sort(found, {}, [](const Walked& w) { return std::tuple(w.page, w.top, w.left); });
  std::vector<doc::ItemId> ids;
  ids.reserve(found.size());
  for (const Walked& w : found) ids.push_back(w.id);
  return ids;
}

std::expected<std::string, EngineError> text_or_path(const base::json::Value& params, std::string_view id) {
  // `text` wins when both are given, and the path is then not even read.
  if (std::optional<std::string> text = str_param(params, "text")) return std::move(*text);
  auto path_read = path_param(params, id);
  if (!path_read) return std::unexpected(std::move(path_read.error()));
  const std::optional<std::string> path = std::move(*path_read);
  if (!path) return std::unexpected(bad(id, "`path` or `text` required"));
  auto bytes = io::read_file(*path, k_max_file_bytes);
  if (!bytes) return std::unexpected(EngineError::message(std::move(bytes.error())));
  std::string text(bytes->begin(), bytes->end());
  // The path is sanitized for the message because a file name need not be valid UTF-8.
  if (!base::utf8::is_valid(text)) return std::unexpected(EngineError::message(base::utf8::sanitize(*path) + ": the file is not UTF-8 text"));
  return text;
}

}  // namespace vt::engine::cmd::xml
