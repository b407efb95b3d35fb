#pragma once
// Semantic versions (2.0.0) as releases, asset names and bundles write them. `parse` reads the
// strict form and a few common variants ("v1.2", "1.2.0~rc1-3") and nothing looser; a text longer
// than `k_max_version_bytes` is refused before it is read.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt::update::version {

inline constexpr std::size_t k_max_version_bytes = 64;

struct Version {
  std::uint64_t major = 0, minor = 0, patch = 0;
  /// The dot-separated identifiers after "-"; empty for a release.
  std::vector<std::string> pre;
  /// The dot-separated identifiers after "+"; never take part in precedence.
  std::vector<std::string> build;

  /// The standard text form, such as "1.2.3-beta.2+5".
  [[nodiscard]] std::string text() const;
  /// Equal in every part, build metadata included.
  friend bool operator==(const Version&, const Version&) = default;
};

/// The strict Semantic Versioning 2.0.0 form and nothing else: no "v", no white space, no leading
/// zeros in numbers, numbers that fit 64 bits.
[[nodiscard]] std::optional<Version> parse_strict(std::string_view text);
/// The version a tag, file name or bundle names: white space trimmed, one "v" or "V" dropped, then
/// 1 to 64 bytes read strictly, after turning a "~" pre-release into "-" and dropping a packaging
/// revision, or as "major.minor" with ".0" added.
[[nodiscard]] std::optional<Version> parse(std::string_view text);

/// Precedence by Semantic Versioning 2.0.0: build metadata ignored.
[[nodiscard]] std::strong_ordering precedence(const Version& a, const Version& b);
/// A pre-release whose first identifier is none of alpha, beta, rc and nightly (any case).
[[nodiscard]] bool is_local_build(const Version& v);
/// Whether `candidate` is an update over `current`: by number alone when `current` is a local
/// build, else by precedence.
[[nodiscard]] bool offers_update(const Version& candidate, const Version& current);

}  // namespace vt::update::version
