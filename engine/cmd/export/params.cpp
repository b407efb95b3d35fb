// The readers of "file.exportPdf"'s parameters: outside input from scripts and the control channel.
// Nothing here draws or writes, so the fuzzing tree builds it without the PDF writer.

#include <charconv>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "base/json.h"
#include "doc/document.h"
#include "engine/cmd/export/pdf.h"
#include "engine/cmd/readers.h"
#include "pdf/export/pipeline.h"

namespace vt::engine::cmd::export_::pdf {
namespace json = base::json;

namespace {

// Only a literal JSON true counts; 1 and "true" read as false, without an error.
bool is_true(const json::Value& params, std::string_view key) {
  const json::Value* v = member(params, key);
  return v && v->is_boolean() && v->get<bool>();
}

/// A page number n with 1 ≤ n ≤ `page_count`, as its 0-based index.
std::optional<std::uint32_t> page_index(const json::Value& v, std::uint32_t page_count) {
  if (!is_index(v)) return std::nullopt;
  // The value is held either as unsigned or as signed, so it is read by its stored kind before
  // widening.
  const std::uint64_t n = v.is_number_unsigned() ? v.get<std::uint64_t>() : std::uint64_t(v.get<std::int64_t>());
  // Checked in 64 bits before narrowing, so 4294967297 is refused instead of wrapping round to
  // page 1. Refusing 0 also keeps n - 1 from wrapping.
  if (n < 1 || n > page_count) return std::nullopt;
  return static_cast<std::uint32_t>(n - 1);
}

// A value of another type is treated like a missing one, which lets callers fall back to their
// default.
std::optional<double> number(const json::Value& params, std::string_view key) {
  const json::Value* v = member(params, key);
  if (!v || !v->is_number()) return std::nullopt;
  return v->get<double>();
}

// True switches on all three marks with the default weight and offset. An object switches on just
// the marks it names as true and may override the two numbers. Any other value leaves the
// defaults. The numbers are not range-checked here; `marks_fit` deals with negative and non-finite
// ones.
std::expected<vt::pdf::Marks, EngineError> marks_param(const json::Value& params) {
  vt::pdf::Marks marks;
  const json::Value* v = member(params, "marks");
  if (!v) return marks;
  if (v->is_boolean() && v->get<bool>()) {
    marks.crop = marks.bleed = marks.page_info = true;
  } else if (v->is_object()) {
    marks.crop = is_true(*v, "crop");
    marks.bleed = is_true(*v, "bleed");
    marks.page_info = is_true(*v, "pageInfo");
    marks.weight = number(*v, "weight").value_or(marks.weight);
    marks.offset = number(*v, "offset").value_or(marks.offset);
  }
  return marks;
}

std::expected<vt::pdf::Standard, EngineError> standard_param(const json::Value& params) {
  const auto text = str_param(params, "standard");
  if (!text) return vt::pdf::Standard{};
  if (const auto standard = vt::pdf::Standard::parse(*text)) return *standard;
  return std::unexpected(bad(k_command, fmt::format("unknown standard `{}` (none, x4, x1a, a2b)", *text)));
}

std::expected<std::optional<std::int64_t>, EngineError> created_param(const json::Value& params) {
  const json::Value* v = member(params, "created");
  if (!v || v->is_null()) return std::nullopt;
  // Values above the signed maximum must not reach the cast, where they would turn negative.
  // 9223372036854775808 fails this test.
  if (v->is_number_unsigned() && v->get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
    return static_cast<std::int64_t>(v->get<std::uint64_t>());
  // The unsigned kind is excluded because an unsigned number also counts as an integer; without
  // that, a value just refused above would be accepted here. Fractions such as 1.5 match neither
  // branch and get the error.
  if (v->is_number_integer() && !v->is_number_unsigned()) return v->get<std::int64_t>();
  return std::unexpected(bad(k_command, "`created`: Unix seconds, an integer"));
}

}  // namespace

// No value means the parameter was absent or null, which differs from a list that is empty: an
// empty array gives an empty list. Page numbers come in 1-based and leave as 0-based indices.
std::expected<std::optional<std::vector<std::uint32_t>>, EngineError> pages_param(std::string_view id,
                                                                                   const json::Value& params,
                                                                                   std::uint32_t page_count) {
  const json::Value* v = member(params, "pages");
  // 1.
  if (!v || v->is_null()) return std::nullopt;
  // 2.
  if (v->is_number()) {
    if (const auto index = page_index(*v, page_count)) return std::vector<std::uint32_t>{*index};
    return std::unexpected(bad(id, fmt::format("bad page {}", shown(*v))));
  }
  // 3.
  if (v->is_string()) {
    auto pages = vt::pdf::parse_page_range(v->get_ref<const std::string&>(), page_count);
    if (!pages) return std::unexpected(bad(id, pages.error().text()));
    return std::move(*pages);
  }
  // 4.
  if (v->is_array()) {
    std::vector<std::uint32_t> out;
    // One flag per page drops repeats while keeping the order of first mention: [3, 1, 3] gives
    // the indices 2, 0. `page_index` has already bounded the index, so the lookup stays within the
    // vector.
    std::vector<bool> seen(page_count, false);
    for (const json::Value& element : *v) {
      const auto index = page_index(element, page_count);
      // A single bad element refuses the whole array, rather than exporting the pages that
      // happened to be good.
      if (!index) return std::unexpected(bad(id, fmt::format("bad page {}", shown(element))));
      if (seen[*index]) continue;
      seen[*index] = true;
      out.push_back(*index);
    }
    return out;
  }
  // 5.
  return std::unexpected(bad(id, fmt::format("bad `pages`: {}", shown(*v))));
}

// No value means flattening is off, while an error means the parameter could not be understood. An
// unknown word, an out-of-range number, an array or an object all fall through to the same final
// error.
std::expected<std::optional<double>, EngineError> flatten_ppi(std::string_view id, const json::Value& params) {
  const json::Value* v = member(params, "flatten");
  // 1.
  if (!v || v->is_null() || (v->is_boolean() && !v->get<bool>())) return std::nullopt;
  // 2.
  if (v->is_boolean()) return 300.0;
  if (v->is_string()) {
    const auto& text = v->get_ref<const std::string&>();
    if (text == "high") return 300.0;
    if (text == "medium") return 150.0;
    if (text == "low") return 72.0;
  }
  // 3.
  if (v->is_number()) {
    const double ppi = v->get<double>();
    // NaN fails both comparisons, so it is refused like any number outside the limits.
    if (ppi >= k_min_flatten_ppi && ppi <= k_max_flatten_ppi) return ppi;
  }
  // 4.
  return std::unexpected(bad(id, "`flatten`: high|medium|low or 36\u20131200 ppi"));
}

// Parameters are read in a fixed order and the first bad one ends the reading, so a call with
// several mistakes reports just one. `flatten` is not part of these options and is read through
// `flatten_ppi`.
std::expected<vt::pdf::PdfOptions, EngineError> options(const json::Value& params, std::uint32_t page_count) {
  vt::pdf::PdfOptions out;
  auto pages = pages_param(k_command, params, page_count);
  if (!pages) return std::unexpected(std::move(pages.error()));
  // Stays without a value when no pages were asked for, keeping that case apart from an empty
  // list.
  out.pages = std::move(*pages);
  out.spreads = is_true(params, "spreads");
  out.bleed = is_true(params, "bleed");
  auto marks = marks_param(params);
  if (!marks) return std::unexpected(std::move(marks.error()));
  out.marks = *marks;
  auto standard = standard_param(params);
  if (!standard) return std::unexpected(std::move(standard.error()));
  out.standard = *standard;
  auto created = created_param(params);
  if (!created) return std::unexpected(std::move(created.error()));
  out.created = *created;
  out.compress_images = is_true(params, "compressImages");
  out.title = str_param(params, "title");
  out.author = str_param(params, "author");
  out.tagged = is_true(params, "tagged");
  out.media = is_true(params, "media");
  return out;
}

// Scans the raw bytes for the first `/Kids[` and reads the number that follows, without parsing
// the PDF. "/Kids[12 0 R" gives 12. A space before the bracket would not match, so this depends on
// how the writer lays out its page tree.
std::optional<std::uint64_t> first_page_ref(std::span<const std::uint8_t> pdf) {
  const std::string_view text(reinterpret_cast<const char*>(pdf.data()), pdf.size());
  constexpr std::string_view kids = "/Kids[";
  const std::size_t at = text.find(kids);
  if (at == std::string_view::npos) return std::nullopt;
  // The writer puts the first page's number right after the bracket; white space before it is
  // skipped all the same.
  std::size_t from = at + kids.size();
  while (from < text.size() && (text[from] == ' ' || text[from] == '\n' || text[from] == '\r' ||
                                text[from] == '\t' || text[from] == '\f' || text[from] == '\v'))
    ++from;
  std::size_t to = from;
  while (to < text.size() && !(text[to] == ' ' || text[to] == '\n' || text[to] == '\r' || text[to] == '\t' ||
                               text[to] == '\f' || text[to] == '\v'))
    ++to;
  std::string_view piece = text.substr(from, to - from);
  // `from_chars` does not accept a leading plus sign, so one is removed first.
  if (piece.starts_with('+')) piece.remove_prefix(1);
  if (piece.empty()) return std::nullopt;
  std::uint64_t n = 0;
  const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), n);
  // The token must be digits to its end and fit 64 bits: "12]" or an overflowing number gives
  // nothing rather than a partial value.
  if (ec != std::errc{} || end != piece.data() + piece.size()) return std::nullopt;
  return n;
}

std::expected<void, EngineError> marks_fit(const doc::Document& doc, const vt::pdf::PdfOptions& options) {
  if (!options.marks.any()) return {};
  // A negative weight counts as 0. NaN or infinity becomes infinity, which fails the size
  // comparison below on whichever sheet is tested first.
  const double weight = std::isfinite(options.marks.weight) ? std::fmax(options.marks.weight, 0.0) : INFINITY;
  const bool offset_finite = std::isfinite(options.marks.offset);
  const auto sheets = vt::pdf::pipeline::sheets(doc, options);
  // An export that fails for its pages says so itself.
  if (!sheets) return {};
  for (const auto& sheet : *sheets) {
    const double reach = weight;
    // Written as negated "fits" tests so that a NaN sheet size is refused too; a plain "greater
    // than" would let it through.
    if (!offset_finite || !(sheet.media.width() + reach <= k_max_page_side) ||
        !(sheet.media.height() + reach <= k_max_page_side))
      return std::unexpected(bad(k_command, "`marks`: weight and offset must leave the page within 200 in"));
  }
  return {};
}

}  // namespace vt::engine::cmd::export_::pdf
