#pragma once
// The shared values of one PDF export: its options, the PDF standard, page ranges, the export's
// error and its result. Nothing here touches the writer beyond converting its error.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doc/ids.h"
#include "pdfread/write_base.h"

namespace vt::pdf {

struct Marks {
  double weight = 0.25;  ///< line weight, points
  double offset = 6;     ///< distance from the trim, points
  bool crop = false, bleed = false, page_info = false;

  /// True when a mark is on; the weight and offset alone never make it true.
  [[nodiscard]] bool any() const { return crop || bleed || page_info; }
  friend bool operator==(const Marks&, const Marks&) = default;
};

class Standard {
 public:
  enum Kind : std::uint8_t { none = 0, pdf_x4 = 1, pdf_x1a = 2, pdf_a2b = 3 };

  constexpr Standard(Kind kind = none) : kind_(kind) {}  // NOLINT(google-explicit-constructor)
  [[nodiscard]] constexpr Kind kind() const { return kind_; }

  /// Drops every character but ASCII letters and digits, lower-cases, and matches: "" and "none";
  /// "x4", "pdfx4", "pdfx42008", "pdfx42010"; "x1a", "pdfx1a", "pdfx1a2003"; "a2b", "pdfa2b".
  /// None for anything else.
  [[nodiscard]] static std::optional<Standard> parse(std::string_view text);
  [[nodiscard]] constexpr bool is_pdfx() const { return kind_ == pdf_x4 || kind_ == pdf_x1a; }
  /// The writer's version and validator codes for this standard.
  [[nodiscard]] constexpr std::uint8_t version_code() const {
    return kind_ == pdf_x4 || kind_ == pdf_x1a ? write::kVersion16 : write::kVersion17;
  }
  [[nodiscard]] constexpr std::uint8_t validator_code() const {
    return kind_ == pdf_a2b ? write::kPdfA2b : write::kNoValidator;
  }
  friend constexpr bool operator==(Standard, Standard) = default;

 private:
  Kind kind_;
};

/// A prepared coverage mask for one item's drop shadow: width × height bytes, row by row, over
/// `rect` (left, top, right, bottom in spread points).
struct ShadowMask {
  std::shared_ptr<const std::vector<std::uint8_t>> pixels;
  double left = 0, top = 0, right = 0, bottom = 0;
  std::uint32_t width = 0, height = 0;
};
using ShadowMasks = std::map<doc::ItemId, ShadowMask>;

/// An item with its soft effects rendered in printing inks, drawn in the item's place: one
/// channel per ink (process inks first, then spots), 0 no ink … 255 full ink, interleaved pixel by
/// pixel, and the coverage of each pixel, over `rect` (left, top, right, bottom in spread points).
struct InkRaster {
  struct Ink {
    std::string name;
    /// The ink's CMYK equivalent at full tint, 0…255.
    std::array<std::uint8_t, 4> cmyk{};
    friend bool operator==(const Ink&, const Ink&) = default;
  };
  std::vector<Ink> inks;
  std::shared_ptr<const std::vector<std::uint8_t>> samples, alpha;
  double left = 0, top = 0, right = 0, bottom = 0;
  std::uint32_t width = 0, height = 0;
};
using InkRasters = std::map<doc::ItemId, InkRaster>;

struct PdfOptions {
  /// 0-based page indices in the order to export; none exports every page.
  std::optional<std::vector<std::uint32_t>> pages;
  bool spreads = false;
  bool bleed = false;
  Marks marks;
  Standard standard;
  /// Unix seconds written as the creation time instead of the export's.
  std::optional<std::int64_t> created;
  std::optional<std::string> title, author;
  bool compress_images = false;
  bool compress_streams = true;
  bool tagged = false;
  bool media = false;
  std::shared_ptr<const ShadowMasks> shadow_masks = std::make_shared<const ShadowMasks>();
  std::shared_ptr<const InkRasters> ink_rasters = std::make_shared<const InkRasters>();
  float flatten_ppi = 300;
};

enum class PdfErrorKind : std::uint8_t { nothing_to_export, page_does_not_exist, bad_page_range, writer };

struct PdfError {
  PdfErrorKind kind = PdfErrorKind::writer;
  /// The 1-based page of page_does_not_exist.
  std::uint64_t page = 0;
  /// The range text of bad_page_range, the writer error's text of writer.
  std::string detail;

  PdfError() = default;
  PdfError(PdfErrorKind kind, std::uint64_t page, std::string detail)
      : kind(kind), page(page), detail(std::move(detail)) {}
  /// Kind writer, holding the writer error's own text.
  PdfError(const write::WriteError& error)  // NOLINT(google-explicit-constructor)
      : kind(PdfErrorKind::writer), detail(error.text()) {}

  /// "nothing to export (no pages selected)", "page {} does not exist", "bad page range `{}`",
  /// "PDF writer error: {}".
  [[nodiscard]] std::string text() const;
  friend bool operator==(const PdfError&, const PdfError&) = default;
};

struct ExportReport {
  std::vector<std::uint8_t> pdf;
  /// In the order they first arose, each text once.
  std::vector<std::string> warnings;
  std::uint32_t page_count = 0;
};

/// 1-based ranges ("all", "", "1-3, 5", "-4", "7-") to 0-based page indices in order of first
/// mention, each once. bad_page_range holding the whole text for a malformed part, a 0 or a
/// reversed range; page_does_not_exist for the first page past `page_count`.
[[nodiscard]] std::expected<std::vector<std::uint32_t>, PdfError> parse_page_range(std::string_view text,
                                                                                   std::uint32_t page_count);

}  // namespace vt::pdf
