/*
 * Turns an exported PDF into the delivered PDF/X-1a file with a transparency flattener passed in
 * as a callable. `flatten_x1a` drives the rest: it limits the resolution, runs the flattener,
 * turns its report into a failure or warnings, and reads the result's byte layout. `finish` then
 * only works out which object bodies change or go; `Layout::write` applies that, and the checks
 * run on the written bytes. `finish` finds objects through the parsed `content::File` and takes
 * their text from the `Layout`, so both must come from the same buffer.
 */
#include "pdf/pdfx1a.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "base/utf8.h"
#include "pdf/pdfx4_bytes.h"
#include "pdf/transitions.h"
#include "pdf/x1a_checks.h"

namespace vt::pdf::pdfx1a {

namespace flat = prepress::flatten;

// [SECTION] output intents

std::string Intent::version() const {
  // A profile that was never decoded gives the same answer as one too short to have byte 8. The
  // byte is a `std::uint8_t`, which fmt prints as a number: 4 gives "ICC v4".
  if (!profile || profile->size() < 9) return "unreadable";
  return fmt::format("ICC v{}", (*profile)[8]);
}

namespace {

/// A text entry decoded to UTF-8 and trimmed; none when absent or empty.
std::optional<std::string> text_entry(QPDFObjectHandle dict, const char* key) {
  QPDFObjectHandle value = dict.getKey(key);
  if (!value.isString()) return std::nullopt;
  std::string text(pdfx::trim(base::utf8::sanitize(value.getUTF8Value())));
  // An entry that trims to nothing counts as absent, so a caller's fallback from one key to
  // another applies to it too.
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace

std::vector<Intent> pdfx_intents(content::File& file) {
  std::vector<Intent> out;
  QPDFObjectHandle intents = file.qpdf().getRoot().getKey("/OutputIntents");
  if (!intents.isArray()) return out;
  for (int i = 0; i < intents.getArrayNItems(); ++i) {
    QPDFObjectHandle dict = intents.getArrayItem(i);
    if (!dict.isDictionary() || !dict.getKey("/S").isNameAndEquals("/GTS_PDFX")) continue;
    Intent intent;
    if (dict.isIndirect()) intent.indirect = std::uint64_t(dict.getObjectID());
    // The entry as written, not resolved: whether it is a reference.
    QPDFObjectHandle profile = dict.getKey("/DestOutputProfile");
    // Kept apart from `profile_reference` so that `finish` can tell an intent without a profile
    // entry, which it skips, from one whose entry is no reference, which it can't take out when
    // the condition is registered.
    intent.has_profile_key = dict.hasKey("/DestOutputProfile");
    if (profile.isIndirect()) intent.profile_reference = std::uint64_t(profile.getObjectID());
    const auto condition = text_entry(dict, "/OutputCondition");
    const auto identifier = text_entry(dict, "/OutputConditionIdentifier");
    intent.name = condition ? *condition : identifier ? *identifier : "?";
    if (profile.isStream()) {
      // A stream that can't be decoded leaves `profile` empty; `finish` then refuses the intent as
      // "unreadable" unless its condition is registered.
      if (auto data = content::File::stream_data(profile)) intent.profile.emplace(data->begin(), data->end());
      QPDFObjectHandle n = profile.getDict().getKey("/N");
      if (n.isInteger()) intent.components = n.getIntValue();
    }
    std::string registry = text_entry(dict, "/RegistryName").value_or("");
    while (registry.ends_with('/')) registry.pop_back();
    // The identifier is tested for presence before it is compared: an intent without one is not
    // registered, whatever its registry says.
    intent.registered = registry == pdfx::kIccRegistry && identifier && *identifier != "Custom";
    out.push_back(std::move(intent));
  }
  return out;
}

// [SECTION] identification

std::expected<Updates, std::string> finish(const Layout& layout, std::span<const std::uint8_t> pdf,
                                           content::File& file) {
  // All or nothing: an error return drops the replacements gathered so far, so the caller gets
  // either the whole set of changes or a text.
  const std::string unreadable = "the flattened file couldn't be read to add the PDF/X-1a identification";
  Updates out;
  // 1.
  const auto info = transitions::int_after(layout.trailer, "/Info");
  if (!info) return std::unexpected(unreadable);
  const auto info_body = layout.body(pdf, *info);
  if (!info_body) return std::unexpected(unreadable);
  // The last ">>" closes the information dictionary itself; a nested dictionary's comes earlier.
  // `<</Title(A)>>` becomes `<</Title(A)/GTS_PDFXConformance(PDF/X-1a:2003)>>`, and whatever
  // followed the ">>" is kept.
  const auto close = info_body->rfind(">>");
  if (close == std::string_view::npos) return std::unexpected(unreadable);
  out.replaced[*info] = fmt::format("{}/GTS_PDFXConformance({}){}", info_body->substr(0, close), kConformance,
                                    info_body->substr(close));
  // 2. A metadata stream that can't take the identification stays as it is.
  QPDFObjectHandle metadata = file.qpdf().getRoot().getKey("/Metadata");
  if (metadata.isIndirect()) {
    const auto number = std::uint64_t(metadata.getObjectID());
    if (const auto body = layout.body(pdf, number))
      if (auto xmp = xmp_with_conformance(*body)) out.replaced[number] = std::move(*xmp);
  }
  // 3.
  for (const Intent& intent : pdfx_intents(file)) {
    if (!intent.has_profile_key) continue;
    if (!intent.registered) {
      // A v2 profile may stay embedded, so this intent needs no change. The size is tested before
      // byte 8 is read.
      if (intent.profile && intent.profile->size() > 8 && (*intent.profile)[8] == 2) continue;
      return std::unexpected(fmt::format("the output intent's profile `{}` is {}, and PDF/X-1a (PDF 1.4) allows only "
                                         "ICC v2 profiles: choose a CMYK working space with an ICC v2 profile, or "
                                         "Coated FOGRA39",
                                         intent.name, intent.version()));
    }
    // A registered printing condition needs no profile in PDF/X-1a:2003: it is named by the registry.
    if (!intent.profile_reference) return std::unexpected(unreadable);
    // A direct intent is written inside its array, and a direct array inside the catalog.
    std::optional<std::uint64_t> holder = intent.indirect;
    // The text to edit lies in the nearest indirect object around the intent. With a direct intent
    // in an array that is object 12, the holder is 12; with a direct array in a catalog that is
    // object 3, it is 3.
    if (!holder) {
      QPDFObjectHandle root = file.qpdf().getRoot();
      QPDFObjectHandle intents = root.getKey("/OutputIntents");
      const QPDFObjectHandle& owner = intents.isIndirect() ? intents : root;
      if (owner.isIndirect()) holder = std::uint64_t(owner.getObjectID());
    }
    if (!holder) return std::unexpected(unreadable);
    std::string body;
    // An earlier intent may already have changed this holder. Starting again from the old text
    // would bring back the entry removed for that one, so the changed body comes first.
    if (const auto it = out.replaced.find(*holder); it != out.replaced.end()) {
      body = it->second;
    } else if (const auto old = layout.body(pdf, *holder)) {
      body = std::string(*old);
    } else {
      return std::unexpected(unreadable);
    }
    const std::string entry = fmt::format("/DestOutputProfile {} 0 R", *intent.profile_reference);
    // The match is exact, with single spaces and generation 0; an entry written differently is a
    // failure. When two intents in one holder share a profile, the first pass erases the first
    // entry and the second pass finds the other.
    const auto at = body.find(entry);
    if (at == std::string::npos) return std::unexpected(unreadable);
    body.erase(at, entry.size());
    out.replaced[*holder] = std::move(body);
    // Pushed once for each entry erased, so repeated numbers are meant: the count below depends on
    // them.
    out.deleted.push_back(*intent.profile_reference);
  }
  // 4. A profile something else still refers to is kept.
  std::vector<std::uint64_t> kept;
  // References are counted in the old bytes, which still hold the erased entries. Profile 9 erased
  // from two intents is deleted when the file has exactly two references to it; a third one
  // elsewhere makes the counts differ and the profile stays. `kept` collects the deletions that
  // stand, each number once.
  for (const std::uint64_t n : out.deleted) {
    if (std::ranges::find(kept, n) != kept.end()) continue;
    if (references(pdf, n) == std::size_t(std::ranges::count(out.deleted, n))) kept.push_back(n);
  }
  out.deleted = std::move(kept);
  return out;
}

// [SECTION] the flattening

float flatten_resolution(float ppi) {
  // Tested before the clamp, which has no useful answer for NaN. An infinite value takes the
  // default as well, not the nearest limit, while 20 becomes 36 and 5000 becomes 2400.
  if (!std::isfinite(ppi)) return kDefaultResolution;
  return std::clamp(ppi, kMinResolution, kMaxResolution);
}

flat::FlattenDocumentOptions flatten_options(float resolution) {
  flat::FlattenDocumentOptions o;
  o.producer = "Pellam Layout";
  o.pdfx_version = std::string(kVersion);
  // The same value goes into both resolution settings; change them together, since the warnings
  // quote a single figure for the file.
  o.resolution = resolution;
  o.read.resolution = resolution;
  o.read.fallback = flat::Fallback{};
  o.read.annotations = false;
  // PDF/X-1a:2003 is a file of PDF 1.4.
  o.version = 0;
  return o;
}

namespace {

// The one place that adds the prefix, so the texts handed to it, such as the errors of `finish`,
// must come without it.
PdfError failure(std::string text) { return PdfError(PdfErrorKind::writer, 0, "PDF/X-1a: " + std::move(text)); }

/// The texts of the pages with images the flattener couldn't read.
std::vector<std::string> unread_images(const flat::FlattenDocumentReport& report,
                                       std::span<const std::pair<std::string, std::vector<std::string>>> graphics) {
  std::vector<std::string> out;
  for (const auto& [index, page] : report.pages) {
    const std::size_t count = page.reading.unreadable_images;
    if (count == 0) continue;
    std::string named;
    // `index` counts from 0 and may lie past `graphics`; the page is then reported with its count
    // alone.
    if (index < graphics.size() && !graphics[index].second.empty()) {
      const auto& names = graphics[index].second;
      std::string list;
      // These are the graphics placed on the page, not the ones that failed, because the report
      // gives only a number. Seven graphics give five names and then the ellipsis.
      for (std::size_t i = 0; i < std::min(names.size(), kGraphicsNamed); ++i) list += (i ? ", " : "") + names[i];
      named = fmt::format(" (graphics on it: {}{})", list, names.size() > kGraphicsNamed ? ", \u2026" : "");
    }
    out.push_back(fmt::format("{} on page {}{}", count == 1 ? std::string("1 image") : fmt::format("{} images", count),
                              index + 1, named));
  }
  return out;
}

}  // namespace

std::vector<std::string> rasterised_frames(std::span<const pipeline::PageFrame> frames,
                                           std::span<const ::vt::geom::Rect> text) {
  std::vector<std::string> out;
  // A frame is listed once however many areas overlap it.
  for (const auto& frame : frames)
    if (std::ranges::any_of(text, [&](const ::vt::geom::Rect& r) { return !r.intersect(frame.box).is_empty(); }))
      out.push_back(frame.label);
  return out;
}

// Warnings are appended as the steps go, so those of earlier steps stay in `warnings` even when a
// later step fails and no file is returned.
std::expected<std::vector<std::uint8_t>, PdfError> flatten_x1a(
    std::span<const std::uint8_t> pdf, std::span<const std::pair<std::string, std::vector<std::string>>> graphics,
    pipeline::Warnings& warnings, float ppi, const Flatten& flatten,
    std::span<const std::vector<pipeline::PageFrame>> frames) {
  // 1.-2.
  const float resolution = flatten_resolution(ppi);
  auto flattened = flatten(pdf, flatten_options(resolution));
  if (!flattened)
    return std::unexpected(failure(fmt::format("the transparency flattener failed: {}", flattened.error().text())));
  const flat::FlattenDocumentReport& report = flattened->report;
  // A reference into `flattened`, like `report`. The offsets of the layout read below hold for
  // these bytes only, so `finish` and `write` must both be given them.
  const std::vector<std::uint8_t>& bytes = flattened->pdf;
  // 3.
  if (const auto unread = unread_images(report, graphics); !unread.empty())
    return std::unexpected(failure(fmt::format("the transparency flattener couldn't read {}, and a PDF/X file can't "
                                               "leave images out: replace the graphic, or export without PDF/X-1a",
                                               fmt::join(unread, "; "))));
  // 4.
  if (const std::size_t regions = report.complex_groups + report.complex_regions; regions > 0) {
    const std::string lower =
        report.lowest_resolution ? fmt::format(", some below {:.0f} ppi (lowest {:.0f} ppi)", resolution,
                                               *report.lowest_resolution)
                                 : std::string();
    warnings.append(fmt::format("PDF/X-1a: transparency flattened: {} region(s) rasterized at {:.0f} ppi{}", regions,
                                resolution, lower));
  }
  // A frame whose text is now pixels can't be searched, copied or edited in the file.
  for (const auto& [index, page] : report.pages) {
    // `frames` is empty by default and may be shorter than the report; pages without an entry get
    // no warning about their text.
    if (index >= frames.size() || page.rasterised_text.empty()) continue;
    for (const auto& label : rasterised_frames(frames[index], page.rasterised_text))
      warnings.append(fmt::format("PDF/X-1a: {} on page {}: its text was rasterized with the transparency over it "
                                  "and is no longer text",
                                  label, index + 1));
  }
  if (report.dropped_tints > 0)
    warnings.append(fmt::format("PDF/X-1a: the document has more spot inks than the flattener can separate: {} "
                                "tint(s) in the inks past its limit were dropped and won't print",
                                report.dropped_tints));
  if (!report.intent_mismatch.empty()) {
    std::vector<std::size_t> shown;
    for (const std::size_t page : report.intent_mismatch) shown.push_back(page + 1);
    warnings.append(fmt::format("PDF/X-1a: {} {} {} another output intent than the first page; the file declares the "
                                "first page's",
                                shown.size() == 1 ? "page" : "pages", fmt::join(shown, ", "),
                                shown.size() == 1 ? "has" : "have"));
  }
  // The layout, the identification and the rewriting.
  const std::string unreadable = "the flattened file couldn't be read to add the PDF/X-1a identification";
  const auto layout = Layout::read(bytes);
  if (!layout) return std::unexpected(failure(unreadable));
  // Starts out as the error, so a file that doesn't open needs no branch of its own. qpdf reports
  // faults by exception, hence the `try` around both opening and `finish`.
  std::expected<Updates, std::string> updates = std::unexpected(unreadable);
  try {
    if (auto file = content::File::open(bytes)) updates = finish(*layout, bytes, *file);
  } catch (const std::exception&) {
    updates = std::unexpected(unreadable);
  }
  if (!updates) return std::unexpected(failure(std::move(updates.error())));
  auto written = layout->write(bytes, updates->replaced, updates->deleted);
  if (!written) return std::unexpected(failure(unreadable));
  // The checks.
  auto found = checks(*written);
  // The checks see the rewritten bytes, so they cover the new table and the identification too. An
  // error withholds the file; a warning goes along with it.
  if (!found.errors.empty())
    return std::unexpected(failure(fmt::format("after flattening, {}", fmt::join(found.errors, "; "))));
  for (auto& w : found.warnings) warnings.append("PDF/X-1a: " + w);
  return std::move(*written);
}

}  // namespace vt::pdf::pdfx1a
