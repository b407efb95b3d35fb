/*
 * Gathers what a page needs before it is written anew: its print condition, its boxes and the
 * document's information. Colors::get tries the page's output intent, then an ICC fallback, then
 * the built-in FOGRA39, and caches the setup under the intent's profile bytes. page_settings moves
 * the source's boxes into the new page, and metadata copies the Info entries with dates in UTC. An
 * unusable box or Info is left out, while unreadable page colour or the lack of any usable profile
 * is an error.
 */
#include "prepress/flatten/setup.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>
#include <utility>

#include <fmt/format.h>

namespace vt::prepress::flatten {

namespace {

namespace pwrite = ::vt::pdf::write;
using ::vt::geom::Rect;

FlattenDocumentError page_error(FlattenDocumentError::Kind kind, std::uint32_t page, std::string_view text) {
  return FlattenDocumentError::on_page(kind, page, text);
}

struct Printing {
  std::shared_ptr<const CmsConversion> conversion;
  pwrite::Settings settings;
  FallbackProfile profile;
};

/// The built-in FOGRA39 intent, made once per process; none when the writer refused it.
const std::optional<Printing>& builtin() {
  // A local static is initialised once even when several threads arrive together. An empty result
  // is kept too, so a refused intent is not tried again.
  static const std::optional<Printing> made = []() -> std::optional<Printing> {
    const auto bytes = CmsConversion::fogra39_bytes();
    pwrite::PrintSettings print;
    print.profile.assign(bytes.begin(), bytes.end());
    print.identifier = "FOGRA39";
    print.condition = "Coated FOGRA39 (ISO 12647-2:2004)";
    print.registry = std::string(k_icc_registry);
    print.info = "Coated FOGRA39 (ISO 12647-2:2004)";
    auto settings = pwrite::guard([&]() { return pwrite::print::settings(print); });
    if (!settings) return std::nullopt;
    return Printing{std::make_shared<const CmsConversion>(CmsConversion::fogra39()), std::move(*settings), {}};
  }();
  return made;
}

std::optional<Printing> from_profile(const std::vector<std::uint8_t>& icc, std::string identifier,
                                     std::optional<std::string> condition, std::optional<std::string> registry,
                                     std::optional<std::string> info) {
  const auto fogra = CmsConversion::fogra39_bytes();
  // Bytes equal to the built-in profile take its ready setup; the identifier, condition, registry
  // and info passed in are then not used.
  if (std::ranges::equal(icc, fogra)) return builtin();
  auto conversion = CmsConversion::from_bytes(icc);
  if (!conversion) return std::nullopt;
  pwrite::PrintSettings print{icc, std::move(identifier), std::move(condition), std::move(registry), std::move(info)};
  auto settings = pwrite::guard([&]() { return pwrite::print::settings(print); });
  if (!settings) return std::nullopt;
  FallbackProfile profile{FallbackProfile::Kind::icc, std::make_shared<const std::vector<std::uint8_t>>(icc)};
  return Printing{std::make_shared<const CmsConversion>(std::move(*conversion)), std::move(*settings),
                  std::move(profile)};
}

/// Days from 1970-01-01 to the civil date.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March so that the leap day comes last, and January and February belong
  // to the year before. For 1970-01-01 that gives year 1969, era 4, year 369 of the era and day
  // 306, which add up to 719468 and leave 0.
  y -= m <= 2;
  // Integer division truncates towards zero, so 399 is taken off first to round negative years
  // down; January of year 0 arrives here as -1.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + std::int64_t(doe) - 719468;
}

/// A PDF date ("D:YYYYMMDDHHmmSSOHH'mm'", every part after the year optional) in UTC, each part
/// clamped to the writer's range; none without a year.
std::optional<pwrite::DateTime> pdf_date(std::string_view text) {
  if (text.starts_with("D:")) text.remove_prefix(2);
  std::size_t at = 0;
  // Moves `at` only once all n digits are read, so after a failure an offset sign can still be
  // found at the same place.
  const auto digits = [&](std::size_t n) -> std::optional<int> {
    if (at + n > text.size()) return std::nullopt;
    int v = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const char c = text[at + i];
      if (c < '0' || c > '9') return std::nullopt;
      v = v * 10 + (c - '0');
    }
    at += n;
    return v;
  };
  const auto year = digits(4);
  if (!year) return std::nullopt;
  int parts[5] = {1, 1, 0, 0, 0};
  // The first missing part ends the loop and the rest keep their defaults: "D:2024" becomes
  // midnight on 1 January 2024.
  for (int& part : parts) {
    const auto v = digits(2);
    if (!v) break;
    part = *v;
  }
  const int month = std::clamp(parts[0], 1, 12), day = std::clamp(parts[1], 1, 31);
  const int hour = std::min(parts[2], 23), minute = std::min(parts[3], 59), second = std::min(parts[4], 59);
  int offset = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    const int sign = text[at] == '-' ? -1 : 1;
    ++at;
    const int oh = std::min(digits(2).value_or(0), 23);
    if (at < text.size() && text[at] == '\'') ++at;
    const int om = std::min(digits(2).value_or(0), 59);
    offset = sign * (oh * 3600 + om * 60);
  }
  const std::int64_t local = days_from_civil(std::min(*year, 9999), unsigned(month), unsigned(day)) * 86400 +
                             hour * 3600 + minute * 60 + second;
  // The offset is how far local time runs ahead of UTC, so it is subtracted: 00:30 on 1 January
  // 2024 at +01'00' is 23:30 on 31 December 2023.
  return pwrite::DateTime::from_unix(local - offset);
}

}  // namespace

bool same_profile(const FallbackProfile& a, const FallbackProfile& b) {
  if (a.kind != b.kind) return false;
  if (a.kind != FallbackProfile::Kind::icc) return true;
  // A missing profile equals only another missing one. Otherwise the bytes decide, so separate
  // copies of one profile match.
  if (!a.icc || !b.icc) return a.icc == b.icc;
  return *a.icc == *b.icc;
}

std::expected<std::shared_ptr<const PageColor>, FlattenDocumentError> Colors::get(std::uint32_t page) {
  // Pages whose intents carry the same profile share one setup.
  auto intent = output_intent_profile(*source_, page);
  // Pages without an intent have the key none and share one entry as well. The bytes are copied
  // because the intent is still needed below.
  std::optional<std::vector<std::uint8_t>> k;
  if (intent) k = intent->icc;
  if (auto found = cache_.find(k); found != cache_.end()) return found->second;
  auto reading = pdf::read_color(*source_, page, fallback_);
  if (!reading) return std::unexpected(page_error(FlattenDocumentError::Kind::read, page, reading.error().text()));
  std::optional<Printing> printing;
  if (intent)
    printing = from_profile(intent->icc, intent->identifier.value_or("Custom"), intent->condition, intent->registry,
                            intent->info ? intent->info : intent->condition);
  // An intent whose profile cannot be used is no error by itself; the search goes on here and ends
  // at the built-in.
  if (!printing && fallback_.kind == FallbackProfile::Kind::icc && fallback_.icc)
    printing = from_profile(*fallback_.icc, "Custom", std::nullopt, std::nullopt, "Custom CMYK printing condition");
  if (!printing) printing = builtin();
  if (!printing)
    return std::unexpected(
        page_error(FlattenDocumentError::Kind::write, page, "the print profile is not a readable CMYK ICC profile"));
  auto color = std::make_shared<const PageColor>(
      PageColor{printing->conversion, printing->profile, printing->settings, std::move(*reading)});
  // Reached only with a complete setup, so a failure is not cached and a later call tries again.
  cache_[std::move(k)] = color;
  return color;
}

std::optional<pwrite::PageBoxes> page_settings(const ::vt::pdf::read::PageInfo& page, const Rect& rect) {
  if (!std::isfinite(rect.x0) || !std::isfinite(rect.y0) || !std::isfinite(rect.x1) || !std::isfinite(rect.y1))
    return std::nullopt;
  const float w = float(rect.x1 - rect.x0), h = float(rect.y1 - rect.y0);
  // !(w > 0) also rejects a NaN. A finite double can still be too large for a float, hence the
  // second test for finite sides.
  if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h) || w > pwrite::kMaxPageSide ||
      h > pwrite::kMaxPageSide)
    return std::nullopt;
  const auto mapped = [&](const std::optional<Rect>& box) -> std::optional<Rect> {
    if (!box) return std::nullopt;
    const Rect b = page.ctm.transform_rect_bbox(*box);
    const Rect cut{std::max(b.x0, rect.x0), std::max(b.y0, rect.y0), std::min(b.x1, rect.x1), std::min(b.y1, rect.y1)};
    if (!std::isfinite(cut.x0) || !std::isfinite(cut.y0) || !std::isfinite(cut.x1) || !std::isfinite(cut.y1) ||
        !(cut.x1 - cut.x0 > 0) || !(cut.y1 - cut.y0 > 0))
      return std::nullopt;
    // Boxes are measured from the rect's corner and rounded through float like the page size, so a
    // box filling the page gets the page's exact numbers. With a rect from 10 to 110, a box from
    // 20 to 130 is cut at 110 and becomes 10 to 100.
    return Rect{double(float(cut.x0 - rect.x0)), double(float(cut.y0 - rect.y0)), double(float(cut.x1 - rect.x0)),
                double(float(cut.y1 - rect.y0))};
  };
  return pwrite::PageBoxes{double(w), double(h), mapped(page.trim), mapped(page.bleed), mapped(page.art)};
}

pwrite::Metadata metadata(std::span<const std::uint8_t> source, std::string_view producer) {
  pwrite::Metadata out;
  out.producer = std::string(producer);
  // The source is the export's own file, already opened once; an Info the library cannot read
  // leaves the information empty rather than failing the run.
  try {
    QPDF qpdf;
    qpdf.setSuppressWarnings(true);
    // qpdf reads from this buffer without taking a copy, so the bytes must outlive the QPDF
    // object.
    qpdf.processMemoryFile("source", reinterpret_cast<const char*>(source.data()), source.size());
    QPDFObjectHandle info = qpdf.getTrailer().getKey("/Info");
    if (!info.isDictionary()) return out;
    const auto text = [&](const char* key) -> std::optional<std::string> {
      QPDFObjectHandle v = info.getKey(key);
      if (!v.isString()) return std::nullopt;
      std::string decoded = pdf_text(v.getStringValue());
      if (decoded.empty()) return std::nullopt;
      return decoded;
    };
    out.title = text("/Title");
    if (auto author = text("/Author")) out.authors.push_back(std::move(*author));
    if (auto creator = text("/Creator")) out.creator = std::move(*creator);
    if (auto keywords = text("/Keywords")) out.keywords.push_back(std::move(*keywords));
    out.description = text("/Subject");
    const auto date = [&](const char* key) -> std::optional<pwrite::DateTime> {
      QPDFObjectHandle v = info.getKey(key);
      if (!v.isString()) return std::nullopt;
      return pdf_date(v.getStringValue());
    };
    out.created = date("/CreationDate");
    out.modified = date("/ModDate");
  } catch (const std::exception&) {
    // An exception can come after some fields of `out` are filled, so a fresh object with the
    // producer alone is returned.
    pwrite::Metadata bare;
    bare.producer = std::string(producer);
    return bare;
  }
  return out;
}

}  // namespace vt::prepress::flatten
