#pragma once
// The error every fallible operation of the colour engine returns, and the check of caller
// buffers. An error owns its message and carries nothing else: no byte position, no cause.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace vt::cms {

enum class CmsErrorKind : std::uint8_t {
  truncated,         ///< data ends too early (profile parser only)
  bad_signature,     ///< no 'acsp' signature (profile parser only)
  invalid,           ///< malformed content
  unsupported,       ///< outside the supported subset of ICC
  invalid_argument,  ///< argument and shape checks
};

struct CmsError {
  CmsErrorKind kind = CmsErrorKind::invalid;
  std::string message;  ///< empty for truncated and bad_signature

  static CmsError truncated() { return {CmsErrorKind::truncated, {}}; }
  static CmsError bad_signature() { return {CmsErrorKind::bad_signature, {}}; }
  static CmsError invalid(std::string m) { return {CmsErrorKind::invalid, std::move(m)}; }
  static CmsError unsupported(std::string m) { return {CmsErrorKind::unsupported, std::move(m)}; }
  static CmsError invalid_argument(std::string m) { return {CmsErrorKind::invalid_argument, std::move(m)}; }

  /// The text users see, e.g. "invalid ICC profile: curve too long".
  [[nodiscard]] std::string display() const;
  /// The member's name, with the message quoted in parentheses when it has one: Invalid("x").
  [[nodiscard]] std::string debug() const;

  friend bool operator==(const CmsError&, const CmsError&) = default;
};

template <class T>
using CmsResult = std::expected<T, CmsError>;
using CmsStatus = std::expected<void, CmsError>;

/// Succeeds when a buffer named `name` holding `has` values has at least `needed`; otherwise
/// invalid_argument "{name} has {has} values, {needed} needed".
[[nodiscard]] CmsStatus check_len(std::string_view name, std::size_t has, std::size_t needed);

}  // namespace vt::cms

/// Evaluates an expression giving a std::expected and returns its error from the enclosing
/// function when it failed; otherwise yields nothing. The one place where engine errors propagate.
#define VT_CMS_TRY(expr)                                          \
  do {                                                            \
    if (auto vt_cms_try_result_ = (expr); !vt_cms_try_result_)    \
      return std::unexpected(std::move(vt_cms_try_result_.error())); \
  } while (false)
