#pragma once
// The part of the writer that needs no PDF object library: its error and fault barrier, the writer
// configuration, dates and document information. What only reports a writer error or prepares a
// writer's input (and the frame itself) builds without qpdf.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace vt::pdf::write {

/// A contained fault's message is cut to this many characters.
inline constexpr std::size_t kFaultTextChars = 1024;
/// Font data beyond this many bytes is not embedded.
inline constexpr std::uint64_t kMaxFontBytes = 536'870'912;
/// At most this many variation coordinates of a font.
inline constexpr std::size_t kMaxFontCoordinates = 256;

enum class WriteErrorKind : std::uint8_t {
  configuration,
  document,
  internal,
  font_too_large,
  font_coordinates,
  font_alloc,
  font_unreadable,
  print_profile,
};

struct WriteError {
  WriteErrorKind kind = WriteErrorKind::internal;
  /// The writer's own description for configuration and document, the fault's text for internal.
  std::string detail;

  [[nodiscard]] static WriteError internal(std::string_view fault);
  /// configuration and document: the description alone; internal: "PDF export failed internally:
  /// {}"; the font and profile kinds their fixed texts.
  [[nodiscard]] std::string text() const;
  friend bool operator==(const WriteError&, const WriteError&) = default;
};

/// The first kFaultTextChars characters of a UTF-8 text, never cutting inside a character.
[[nodiscard]] std::string cut_fault_text(std::string_view text);
/// The text of a fault without one.
inline constexpr std::string_view kFaultWithoutText = "the fault carried no message";

/// Runs `work` (returning std::expected<T, E>, E constructible from WriteError) and returns its
/// result; a fault escaping it becomes E of an internal WriteError with the fault's message.
template <class Work>
auto guard(Work&& work) -> std::invoke_result_t<Work> {
  using Result = std::invoke_result_t<Work>;
  using Error = typename Result::error_type;
  auto contained = [](std::string_view text) {
    return Result(std::unexpect, Error(WriteError::internal(text)));
  };
  try {
    return std::forward<Work>(work)();
  } catch (const std::exception& e) {
    return contained(e.what());
  } catch (const std::string& s) {
    return contained(s);
  } catch (const char* s) {
    return contained(s ? std::string_view(s) : kFaultWithoutText);
  } catch (...) {
    return contained(kFaultWithoutText);
  }
}

/// PDF version codes: 0 = 1.4, 1 = 1.5, 2 = 1.6, 3 = 1.7, 4 = 2.0.
inline constexpr std::uint8_t kVersion16 = 2, kVersion17 = 3, kVersion20 = 4;
/// Conformance validator codes.
inline constexpr std::uint8_t kNoValidator = 255, kPdfA2b = 3;

struct Configuration {
  std::uint8_t version = kVersion17;
  std::uint8_t validator = kNoValidator;

  /// "1.4" … "2.0".
  [[nodiscard]] std::string_view version_text() const;
  [[nodiscard]] bool pdfa2b() const { return validator == kPdfA2b; }
  friend bool operator==(const Configuration&, const Configuration&) = default;
};

/// Refuses an unknown version or validator code and PDF/A-2b at version 2.0 (configuration).
[[nodiscard]] std::expected<Configuration, WriteError> configuration(std::uint8_t version_code,
                                                                     std::uint8_t validator_code);

/// A UTC date and time.
struct DateTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;

  /// Unix seconds to UTC; none outside the years 0 to 9999.
  [[nodiscard]] static std::optional<DateTime> from_unix(std::int64_t seconds);
  [[nodiscard]] bool valid() const;
  friend bool operator==(const DateTime&, const DateTime&) = default;
};

struct Metadata {
  std::string creator, producer;
  std::vector<std::string> authors, keywords;
  std::optional<std::string> title, description;
  std::optional<DateTime> created, modified;
};

}  // namespace vt::pdf::write
