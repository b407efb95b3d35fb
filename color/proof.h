#pragma once
// Soft proofing: what the screen simulates (a CMYK press, a legacy gamma-1.8 display, an unmanaged
// monitor, two colour-vision deficiencies), the per-colour proof conversion (Cms::proof_srgb) and
// 17³ proof tables for whole pixmaps (Cms::proof_lut) with a process-wide cache of eight.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/json_fwd.h"
#include "color/cms_types.h"
#include "color/lab.h"

namespace vt::color {

class Cms;

struct ProofTarget {
  struct WorkingCmyk { friend bool operator==(const WorkingCmyk&, const WorkingCmyk&) = default; };
  struct Cmyk {
    std::string profile;
    friend bool operator==(const Cmyk&, const Cmyk&) = default;
  };
  struct LegacyMacRgb { friend bool operator==(const LegacyMacRgb&, const LegacyMacRgb&) = default; };
  struct Srgb { friend bool operator==(const Srgb&, const Srgb&) = default; };
  struct MonitorRgb { friend bool operator==(const MonitorRgb&, const MonitorRgb&) = default; };
  struct Protanopia { friend bool operator==(const Protanopia&, const Protanopia&) = default; };
  struct Deuteranopia { friend bool operator==(const Deuteranopia&, const Deuteranopia&) = default; };

  std::variant<WorkingCmyk, Cmyk, LegacyMacRgb, Srgb, MonitorRgb, Protanopia, Deuteranopia> value;

  /// "workingCmyk", "cmyk:" and the name, "legacyMacRgb", "srgb", "monitorRgb", "protanopia", ...
  [[nodiscard]] std::string id() const;
  /// The short names and a few others ("cmyk", "sRGB", "macRgb", "monitor"); case matters.
  [[nodiscard]] static std::optional<ProofTarget> parse(std::string_view text);

  friend bool operator==(const ProofTarget&, const ProofTarget&) = default;
};

/// {"kind": .., "profile": ..} (the profile for "cmyk" only), or the array [kind, content].
void write_json(base::json::Out&, const ProofTarget&);
base::json::Status read_json(const base::json::Value&, ProofTarget&);

struct ProofSetup {
  ProofTarget target;
  Intent intent = Intent::relative_colorimetric;
  bool simulate_paper = false;
  /// Carried with the setup; proofing does not read it.
  std::optional<std::vector<std::string>> separations;
  friend bool operator==(const ProofSetup&, const ProofSetup&) = default;
};

/// {"target", "intent", "simulatePaper"[, "separations"]}; target and intent required.
void write_json(base::json::Out&, const ProofSetup&);
base::json::Status read_json(const base::json::Value&, ProofSetup&);

/// 17³ proofed sRGB triples, blue fastest; immutable once built.
class ProofLut {
 public:
  static constexpr std::size_t points = 17;

  [[nodiscard]] static ProofLut build(const Cms& state, const ProofSetup& setup);
  /// Trilinear interpolation of a clamped sRGB triple.
  [[nodiscard]] Float3 apply(const Float3& srgb) const;
  [[nodiscard]] std::array<std::uint8_t, 3> apply8(std::uint8_t r, std::uint8_t g, std::uint8_t b) const;
  [[nodiscard]] const std::vector<Float3>& entries() const { return entries_; }

 private:
  std::vector<Float3> entries_;
};

/// The number of tables the proof cache holds (for tests and diagnostics).
[[nodiscard]] std::size_t proof_lut_count();

}  // namespace vt::color
