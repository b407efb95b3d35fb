#pragma once
// Colours of the page reader turned into inks of the page's ink set: solid colours into InkColor
// values, colour spaces into ink lists with a channel selection. Spot inks join the set the first
// time they are met and are resolved once per page; a spot the set refuses is left out of every
// colour, each leaving counted.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pdfread/ink_device.h"
#include "prepress/conversion.h"
#include "prepress/ink.h"

namespace vt::prepress::flatten::pdf {

/// Source components are the inks' values, one for one.
struct Identity {
  friend bool operator==(const Identity&, const Identity&) = default;
};
/// One source component repeated for `count` inks (the All colorant).
struct Repeat {
  std::size_t count = 0;
  friend bool operator==(const Repeat&, const Repeat&) = default;
};
/// Only the flagged source components are kept; the others belong to refused inks.
struct Keep {
  std::vector<bool> keep;
  friend bool operator==(const Keep&, const Keep&) = default;
};
using Channels = std::variant<Identity, Repeat, Keep>;

/// The selected values of `samples`, `components` a pixel; a trailing incomplete pixel is dropped
/// under Keep.
[[nodiscard]] std::vector<std::uint8_t> apply(const Channels& channels, std::span<const std::uint8_t> samples,
                                              std::size_t components);
[[nodiscard]] std::vector<float> apply_f32(const Channels& channels, std::span<const float> values,
                                           std::size_t components);

struct GrayInks {  ///< one grey component printing on black
  friend bool operator==(const GrayInks&, const GrayInks&) = default;
};
struct ProcessInks {  ///< cyan, magenta, yellow, black
  std::array<InkId, 4> ids{0, 1, 2, 3};
  friend bool operator==(const ProcessInks&, const ProcessInks&) = default;
};
struct ListedInks {
  std::vector<InkId> ids;
  Channels channels;
  friend bool operator==(const ListedInks&, const ListedInks&) = default;
};
using Inks = std::variant<GrayInks, ProcessInks, ListedInks>;

/// round(clamp(v, 0, 1) × 255), non-finite values as 0.
[[nodiscard]] std::uint8_t to_byte(float v);

/// A colour as the reader hands it over, detached from the interpreter for the conversion.
struct Colour {
  using Kind = ::vt::pdf::read::InkColour::Kind;
  using Alternate = ::vt::pdf::read::InkColour::Alternate;
  Kind kind = Kind::unreadable;
  std::vector<float> values;
  std::vector<std::string_view> colorants;
  /// Asked once per spot and page, on its first meeting.
  std::function<Alternate(std::size_t)> alternate;
};
[[nodiscard]] Colour colour_of(const ::vt::pdf::read::InkColour& c);

/// The page's ink set with its ink cache and the count of dropped tints.
class PageInks {
 public:
  /// `simulation` converts every colour that is no Separation or DeviceN colour to CMYK; without
  /// one the renderer's formulas do.
  PageInks(InkSet set, std::shared_ptr<const CmsConversion> simulation);

  /// None when the colour has no ink form (a space that cannot be read, a conversion that failed).
  [[nodiscard]] std::optional<InkColor> ink_color(const Colour& colour);
  /// The inks of a space of `kind` with these colorants (Gray, RGB and Lab spaces have none).
  [[nodiscard]] std::optional<Inks> space_inks(const Colour& space);
  /// A named colorant's id: the process names answer 0 to 3, a spot is looked up once per page
  /// (its alternate asked only then); none when the set refused it.
  [[nodiscard]] std::optional<InkId> ink_of(std::string_view name, const std::function<Colour::Alternate()>& alternate);

  [[nodiscard]] const InkSet& set() const { return set_; }
  [[nodiscard]] InkSet take_set() { return std::move(set_); }
  [[nodiscard]] std::uint32_t dropped_tints() const { return dropped_; }

 private:
  [[nodiscard]] std::optional<std::array<float, 4>> process(const Colour& colour) const;

  InkSet set_;
  std::shared_ptr<const CmsConversion> simulation_;
  std::map<std::string, std::optional<InkId>, std::less<>> cache_;
  std::uint32_t dropped_ = 0;
};

}  // namespace vt::prepress::flatten::pdf
