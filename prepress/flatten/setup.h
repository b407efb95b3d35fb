#pragma once
// The settings of a flattened output: the colour setup of each page's output intent (shared by the
// pages that use it), the print settings that declare it, each output page's size and boxes, and
// the output's document information taken from the source.

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "geom/rect.h"
#include "pdf/write/write.h"
#include "pdfread/read.h"
#include "prepress/conversion.h"
#include "prepress/flatten/document.h"
#include "prepress/flatten/pdf/reader.h"
#include "prepress/plates.h"

namespace vt::prepress::flatten {

/// The registry PDF/X output intents name.
inline constexpr std::string_view k_icc_registry = "http://www.color.org";

/// The colour setup of one output intent.
struct PageColor {
  std::shared_ptr<const CmsConversion> conversion;
  /// The setup's profile, as the region rasteriser separates against it.
  FallbackProfile profile;
  /// The output intent the writer declares, with the PDF/X texts left for the driver.
  ::vt::pdf::write::Settings settings;
  /// How the page reader reads pages of this intent.
  pdf::ColorSetup reading;
};

/// True when both name the same profile (the built-in one, or the same ICC bytes).
[[nodiscard]] bool same_profile(const FallbackProfile& a, const FallbackProfile& b);

/// One run's colour setups, one per distinct output intent profile (and one for pages without).
class Colors {
 public:
  Colors(const ::vt::pdf::read::Document& source, FallbackProfile fallback)
      : source_(&source), fallback_(std::move(fallback)) {}
  [[nodiscard]] std::expected<std::shared_ptr<const PageColor>, FlattenDocumentError> get(std::uint32_t page);

 private:
  const ::vt::pdf::read::Document* source_;
  FallbackProfile fallback_;
  std::map<std::optional<std::vector<std::uint8_t>>, std::shared_ptr<const PageColor>> cache_;
};

/// The output page over `rect` of the page's rendered space (y down): its size and its trim, bleed
/// and art boxes relative to the rectangle's corner; none for a size the writer refuses.
[[nodiscard]] std::optional<::vt::pdf::write::PageBoxes> page_settings(const ::vt::pdf::read::PageInfo& page,
                                                                        const ::vt::geom::Rect& rect);

/// The output's document information: the source's title, author, subject, keywords, creator and
/// dates, with `producer`.
[[nodiscard]] ::vt::pdf::write::Metadata metadata(std::span<const std::uint8_t> source, std::string_view producer);

}  // namespace vt::prepress::flatten
