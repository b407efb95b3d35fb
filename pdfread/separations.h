#pragma once
// The renderer's side of the separations: which spot inks a page's content names, and up to three
// inks of the page drawn together as film (plates). Colours that are not spot colorants reach a
// colour filter that answers each drawn ink's film; the CMYK conversion behind it is the caller's.
//
// Discovery walks every object the page draws, whatever its size on the page, so that a hairline or
// a dot of a spot ink is found at any resolution.

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pdfread/raster.h"

namespace vt::pdf::separations {

/// A spot colorant met, with its alternate colour at full tint (none when the alternate is a space
/// the filter is not shown).
struct SpotSeen {
  /// The name's bytes, escapes already undone by the reader.
  std::string_view name;
  std::optional<raster::ColorSpaceSeen::Kind> kind;
  std::span<const float> alternate;
};

/// One ink of a plate render.
struct PlateInk {
  /// 0 … 3 for Cyan, Magenta, Yellow, Black; none for the spot `spot`.
  std::optional<std::uint8_t> process;
  std::string spot;
};

/// The most inks one render draws (as the red, green and blue of its film).
inline constexpr std::size_t k_inks_per_render = 3;

struct PlateRequest {
  /// The inks drawn together, 1 … k_inks_per_render.
  std::vector<PlateInk> inks;
  /// The spots drawn on plates of their own; other spots print through their alternates.
  std::vector<std::string> separated;
  /// Honour the PDF's overprint settings; without it every object knocks out what lies below.
  bool overprint = true;
  /// Draw the non-separable blend modes as Normal, as spot inks blend.
  bool normal_nonseparable = false;
};

/// The plates of one render: per ink of the request, `width` × `height` bytes from 0 (no ink) to
/// 255 (full ink).
struct Plane {
  std::vector<std::vector<std::uint8_t>> values;
  std::uint32_t width = 0, height = 0;
  /// An overprinting object painted some of the inks and left others: the plates hold only when
  /// each ink is drawn alone.
  bool split = false;
};

/// Draws the inks together on white, `colors` answering each ink's film (red, green, blue) for the
/// colours it is shown. Cyan, Magenta and Yellow drawn together blend the non-separable modes as
/// one colour. A spot not among `separated`, a process number past 3, or no ink or more than
/// k_inks_per_render is refused (internal).
[[nodiscard]] std::expected<Plane, raster::Error> plate(const read::Document& doc, std::uint32_t page,
                                                        raster::ColorFilter& colors, const PlateRequest& request,
                                                        const raster::RasterSettings& settings,
                                                        std::shared_ptr<const read::Cancel> cancel = {});

/// What discovery found beside the spots.
struct Discovered {
  /// For each request given, whether its render would come back `split`.
  std::vector<bool> split;
  /// Some object of a Separation or DeviceN space is painted with overprint.
  bool overprinted_colorants = false;
  /// The process inks Cyan, Magenta, Yellow and Black some object may put ink on: Gray inks Black,
  /// DeviceCMYK its channels above 0, other spaces (converted) any of them, All every ink.
  std::array<bool, 4> process_inked{};
  /// Some object paints the colorant All.
  bool all_inked = false;
  /// The spot colorants painted with a tint above 0.
  std::set<std::string, std::less<>> spots_inked;
  /// A group blends in Difference, Exclusion or a non-separable mode, which can make ink where no
  /// colour has any.
  bool ink_from_blend = false;
};

/// Runs the page's content, drawing nothing, and reports every spot colorant of its colours, images
/// and shadings (a space may be reported more than once). The colour filter is asked about the
/// page's spaces as in a render. `requests` may hold plate renders of process inks, whose `split`
/// it answers beforehand; a request `plate` refuses is refused here too.
[[nodiscard]] std::expected<Discovered, raster::Error> discover(const read::Document& doc, std::uint32_t page,
                                                               raster::ColorFilter& colors,
                                                               const std::function<void(const SpotSeen&)>& on_spot,
                                                               const std::vector<PlateRequest>& requests = {},
                                                               std::shared_ptr<const read::Cancel> cancel = {});

/// One output-intent dictionary: whether its S is GTS_PDFX, and the bytes of its string entries
/// OutputConditionIdentifier, OutputCondition, RegistryName and Info (none when missing or not a
/// string).
struct IntentEntry {
  bool pdfx = false;
  std::array<std::optional<std::string>, 4> texts;
};

/// The page's OutputIntents dictionaries, else the catalog's, the first `max`, in file order.
[[nodiscard]] std::vector<IntentEntry> output_intents(const read::Document& doc, std::uint32_t page, std::size_t max);
/// The decoded DestOutputProfile of entry `index` of that list; none when it is no stream, cannot
/// be decoded or is longer than `limit` bytes (reading stops one byte past it).
[[nodiscard]] std::optional<std::vector<std::uint8_t>> intent_profile(const read::Document& doc, std::uint32_t page,
                                                                      std::size_t max, std::size_t index,
                                                                      std::size_t limit);

}  // namespace vt::pdf::separations
