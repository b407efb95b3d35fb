#pragma once
// The printing inks shared by the flattener, the PDF export's spot colours and the separation
// previews: the four process inks and the spot inks of one set, each with a small id, aliases (a
// spot printing on another ink's plate), spots printing as process, colours as tints of inks, and
// the PDF colour an ink colour is written as.
//
// Ids from outside are answered, never trusted: an id not in the set gives false or none. Every walk
// along the alias chain stops after as many steps as the set holds inks, and the chain never loops.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace vt::prepress {

enum class Process : std::uint8_t { cyan = 0, magenta = 1, yellow = 2, black = 3 };
/// "Cyan", "Magenta", "Yellow", "Black".
[[nodiscard]] std::string_view process_name(Process p);

struct CmykSpot {
  std::array<float, 4> cmyk{};
  friend bool operator==(const CmykSpot&, const CmykSpot&) = default;
};
/// CIE L*, a*, b* relative to D50.
struct LabSpot {
  float l = 0, a = 0, b = 0;
  friend bool operator==(const LabSpot&, const LabSpot&) = default;
};
using SpotColor = std::variant<CmykSpot, LabSpot>;

struct Spot {
  std::string name;  ///< normalised (normalize_name)
  SpotColor color;
  friend bool operator==(const Spot&, const Spot&) = default;
};

using Ink = std::variant<Process, Spot>;
using InkId = std::uint16_t;

/// The largest number of inks of one set.
inline constexpr std::size_t kMaxInks = 65'536;
/// The most colorants of one DeviceN colour the writer takes.
inline constexpr std::size_t kMaxDeviceNColorants = 32;

/// A CMYK conversion from D50 XYZ; none when it refuses.
class CmykConversion {
 public:
  virtual ~CmykConversion() = default;
  [[nodiscard]] virtual std::optional<std::array<float, 4>> from_pcs_xyz(
      const std::array<float, 3>& xyz) const = 0;
};

/// A colour in inks: tints of inks (the same ink may come more than once), the registration colour
/// (one tint on every ink), or nothing at all.
struct Tints {
  std::vector<std::pair<InkId, float>> tints;
  friend bool operator==(const Tints&, const Tints&) = default;
};
struct All {
  float tint = 1;
  friend bool operator==(const All&, const All&) = default;
};
struct NoInk {
  friend bool operator==(const NoInk&, const NoInk&) = default;
};
using InkColor = std::variant<Tints, All, NoInk>;

/// The PDF colours an ink colour is written as, with 8-bit components.
struct PdfCmyk {
  std::array<std::uint8_t, 4> cmyk{};
  friend bool operator==(const PdfCmyk&, const PdfCmyk&) = default;
};
enum class SpecialColorant : std::uint8_t { all, none };
struct PdfSeparation {
  std::variant<std::string, SpecialColorant> colorant;
  std::array<std::uint8_t, 4> alternate{};
  std::uint8_t tint = 0;
  friend bool operator==(const PdfSeparation&, const PdfSeparation&) = default;
};
struct SpotColorant {
  std::string name;
  std::array<std::uint8_t, 4> alternate{};
  friend bool operator==(const SpotColorant&, const SpotColorant&) = default;
};
struct PdfDeviceN {
  std::vector<std::variant<Process, SpotColorant>> colorants;
  std::vector<std::uint8_t> values;
  friend bool operator==(const PdfDeviceN&, const PdfDeviceN&) = default;
};
using PdfColor = std::variant<PdfCmyk, PdfSeparation, PdfDeviceN>;

class InkSet {
 public:
  /// The four process inks, no aliases, nothing printing as process.
  InkSet();

  /// Every spot prints as process when set.
  bool all_to_process = false;

  /// The inks in id order.
  [[nodiscard]] std::span<const Ink> inks() const { return inks_; }
  [[nodiscard]] const std::map<InkId, InkId>& aliases() const { return aliases_; }
  [[nodiscard]] const std::set<InkId>& to_process() const { return to_process_; }

  /// A process ink answers its id; a spot has its name normalised, then add_decoded.
  std::optional<InkId> add(const Ink& ink);
  /// Refuses "None" and "All"; a known name answers its id (the first colour wins); a full set
  /// answers none.
  std::optional<InkId> add_decoded(Spot spot);
  [[nodiscard]] std::optional<InkId> lookup(std::string_view name) const;
  /// "Cyan" … "Black" (case-sensitive), else the spot of exactly that name.
  [[nodiscard]] std::optional<InkId> lookup_decoded(std::string_view name) const;

  /// Spot `from` prints on the plate of `to`; false, changing nothing, for a process or unknown
  /// `from`, an unknown `to`, or a loop. `from == to` removes the alias.
  bool alias(InkId from, InkId to);
  [[nodiscard]] std::optional<InkId> alias_of(InkId id) const;
  /// The ink on whose plate `id` prints; none for a spot printing as process or an unknown id.
  [[nodiscard]] std::optional<InkId> plate_of(InkId id) const;
  /// Adds a spot to or removes it from the spots printing as process; false for anything else.
  bool set_to_process(InkId id, bool on);

  /// The CMYK of a spot at full strength, each 0..1; none for a process or unknown id, or a Lab
  /// spot that neither the conversion nor its sRGB appearance can give.
  [[nodiscard]] std::optional<std::array<float, 4>> spot_cmyk(InkId id,
                                                              const CmykConversion& conversion) const;
  /// The colour onto plates: aliases followed, repeated inks merged, spots printing as process
  /// turned into process tints.
  [[nodiscard]] InkColor resolve(const InkColor& color, const CmykConversion& conversion) const;

 private:
  [[nodiscard]] bool has(InkId id) const { return id < inks_.size(); }
  [[nodiscard]] bool is_spot(InkId id) const { return has(id) && id > 3; }
  [[nodiscard]] InkId chain_end(InkId id) const;
  [[nodiscard]] bool prints_as_process(InkId id) const;

  std::vector<Ink> inks_;
  /// Spot names to ids, so that filling a set costs n log n rather than n² name comparisons.
  std::map<std::string, InkId, std::less<>> spot_ids_;
  std::map<InkId, InkId> aliases_;
  std::set<InkId> to_process_;
};

/// None when the colour has no inks, names an ink outside the set, or a spot without a name or a
/// CMYK equivalent, or a DeviceN of more than kMaxDeviceNColorants colorants.
[[nodiscard]] std::optional<PdfColor> to_pdf_color(const InkColor& color, const InkSet& set,
                                                   const CmykConversion& conversion);

/// One leading "/" dropped and "#xx" escapes decoded; invalid UTF-8 becomes U+FFFD.
[[nodiscard]] std::string normalize_name(std::string_view name);
/// As normalize_name, but a UTF-8 name without "#" comes back as a view of itself (less its "/"),
/// without allocating; otherwise the decoded text is put in `storage` and viewed there.
[[nodiscard]] std::string_view normalize_name(std::string_view name, std::string& storage);

/// 0..1 to 0..255, halves away from zero; a non-finite value gives 0.
[[nodiscard]] std::uint8_t byte(float value);

}  // namespace vt::prepress
