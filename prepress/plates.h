#pragma once
// The separations of one PDF page: one 8-bit plate per printing ink (the four process inks and up
// to 32 spot inks the page uses), at one resolution, simulated against the printing condition of
// the PDF's output intent or else a fallback profile.
//
// Inks are found by a pass over the page's content that draws nothing and meets every object
// whatever its size, then the plates are rendered as film, up to three inks a render (Cyan,
// Magenta and Yellow together, so that the non-separable blend modes mix them as one colour).
// Runs on the caller's thread with no state shared beyond the conversions' once-built transforms
// and the spot log's mutex.

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pdfread/raster.h"
#include "pdfread/read.h"
#include "prepress/conversion.h"
#include "prepress/coverage.h"
#include "prepress/ink.h"

namespace vt::prepress {

inline constexpr std::size_t k_max_plates = 36;
inline constexpr std::size_t k_max_spot_log = 128;
inline constexpr double k_pixel_budget = 4'000'000;
inline constexpr double k_max_plate_side = 8192;
inline constexpr std::size_t k_max_output_intents = 16;
inline constexpr std::size_t k_max_profile_bytes = 16'777'216;
/// The longest output-intent text kept, in characters.
inline constexpr std::size_t k_max_intent_text = 160;

struct FallbackProfile {
  enum class Kind : std::uint8_t { fogra39, icc, none };
  Kind kind = Kind::fogra39;
  std::shared_ptr<const std::vector<std::uint8_t>> icc;
};

struct PlateOptions {
  FallbackProfile fallback;
  /// Objects painted with overprint leave the plates of inks they do not use untouched.
  bool overprint = true;
};

/// Which CMYK conversion the plates were rendered with.
struct Conversion {
  enum class Kind : std::uint8_t { output_intent, fallback, device_formulas };
  Kind kind = Kind::device_formulas;
  std::string name;
  std::optional<std::string> identifier;
  friend bool operator==(const Conversion&, const Conversion&) = default;
};

struct Plates {
  /// Process inks, then one spot per spot plate, in plate order.
  InkSet inks;
  /// Spot names that got no plate of their own, as reported.
  std::vector<std::string> unseparated;
  /// One plane per ink in id order, width × height bytes, 0 no ink … 255 full ink.
  std::vector<std::vector<std::uint8_t>> planes;
  Conversion conversion;
  /// The conversion itself, none for device formulas.
  std::shared_ptr<const CmsConversion> cms;
  std::uint32_t width = 0, height = 0;
  float dpi = 0;

  [[nodiscard]] Planes view() const { return {planes, width, height}; }
};

struct PlatesError {
  enum class Kind : std::uint8_t { open, page_missing, bad_resolution, fallback, render };
  Kind kind = Kind::render;
  pdf::read::OpenError open;
  std::uint32_t page = 0;
  ProfileError profile;
  pdf::raster::Error render;
  [[nodiscard]] std::string text() const;
};

/// The spots the discovery pass met, with their sRGB at full tint: at most k_max_spot_log, each
/// once, in report order. Shared between the renderer's threads.
class SpotLog {
 public:
  void report(std::string_view name, const std::array<std::uint8_t, 3>& srgb);
  [[nodiscard]] std::vector<std::pair<std::string, std::array<std::uint8_t, 3>>> take();

 private:
  std::mutex mutex_;
  std::set<std::string, std::less<>> seen_;
  std::vector<std::pair<std::string, std::array<std::uint8_t, 3>>> list_;
};

struct IntentProfile {
  std::vector<std::uint8_t> icc;
  std::optional<std::string> identifier, condition, registry, info;
};

/// The plates of page `page` (from 0) at `dpi` pixels per inch (lowered to stay within about four
/// million pixels and 8192 a side).
[[nodiscard]] std::expected<Plates, PlatesError> plates(std::span<const std::uint8_t> pdf, std::uint32_t page,
                                                        float dpi, const PlateOptions& options);

/// The conversion of the first usable output intent (GTS_PDFX first) and its Conversion.
[[nodiscard]] std::optional<std::pair<std::shared_ptr<const CmsConversion>, Conversion>> output_intent(
    const pdf::read::Document& doc, std::uint32_t page);
/// The profile of the first usable output intent (the built-in FOGRA39 bytes count as usable).
[[nodiscard]] std::optional<IntentProfile> output_intent_profile(const pdf::read::Document& doc, std::uint32_t page);
/// The fallback's conversion (none for device formulas) and Conversion.
[[nodiscard]] std::expected<std::pair<std::shared_ptr<const CmsConversion>, Conversion>, ProfileError> fallback(
    const FallbackProfile& profile);

/// A PDF text string as UTF-8: UTF-16BE after FE FF, UTF-8 after EF BB BF, else PDFDocEncoding;
/// control characters dropped and white space trimmed. No length cap.
[[nodiscard]] std::string pdf_text(std::string_view bytes);
/// pdf_text cut to its first k_max_intent_text characters (before trimming its end); none when empty.
[[nodiscard]] std::optional<std::string> intent_text(const std::optional<std::string>& bytes);

/// The scale in pixels per point for a page of w × h points at `dpi`.
[[nodiscard]] float plate_scale(float w, float h, float dpi);

}  // namespace vt::prepress
