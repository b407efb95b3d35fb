// The writer's error texts, the cut of a fault's text and the writer configuration.

#include "pdf/frame/write_error.h"

#include <fmt/format.h>

#include "base/utf8.h"

namespace vt::pdf::write {

// The fault is cut before it is stored, so detail stays within kFaultTextChars characters and
// text() only puts a fixed prefix before it.
WriteError WriteError::internal(std::string_view fault) {
  return {WriteErrorKind::internal, cut_fault_text(fault)};
}

std::string WriteError::text() const {
  switch (kind) {
    case WriteErrorKind::configuration:
    case WriteErrorKind::document:
      return detail;
    case WriteErrorKind::internal:
      return fmt::format("PDF export failed internally: {}", detail);
    case WriteErrorKind::font_too_large:
      return fmt::format("font exceeds the {}-byte embedding limit", kMaxFontBytes);
    case WriteErrorKind::font_coordinates:
      return fmt::format("font variation coordinates must be finite and number at most {}",
                         kMaxFontCoordinates);
    case WriteErrorKind::font_alloc:
      return "font data could not be allocated";
    case WriteErrorKind::font_unreadable:
      return "font could not be read for embedding";
    case WriteErrorKind::print_profile:
      return "the print profile is not a readable CMYK ICC profile";
  }
  // Reached only when kind holds a value outside the cases above; the switch has no default.
  return detail;
}

std::string cut_fault_text(std::string_view text) {
  // A malformed sequence counts as one character, as the text's reader will show it.
  std::size_t chars = 0, i = 0;
  // Whole sequences are added to i, so the cut never falls inside a multi-byte character. The
  // limit counts characters, not bytes: the result can be longer than kFaultTextChars bytes. A
  // shorter text is returned whole.
  for (; i < text.size() && chars < kFaultTextChars; ++chars) i += base::utf8::decode(text, i).length;
  return std::string(text.substr(0, i));
}

std::string_view Configuration::version_text() const {
  static constexpr std::string_view kTexts[] = {"1.4", "1.5", "1.6", "1.7", "2.0"};
  // The version code is the index, so the table must keep the order of the codes: 1 gives 1.5, and
  // 5 or more falls back to 1.7.
  return version < std::size(kTexts) ? kTexts[version] : "1.7";
}

std::expected<Configuration, WriteError> configuration(std::uint8_t version_code,
                                                       std::uint8_t validator_code) {
  // Every code up to kVersion20 passes, so this test relies on that constant being the highest
  // known code.
  if (version_code > kVersion20) {
    return std::unexpected(
        WriteError{WriteErrorKind::configuration, fmt::format("unknown PDF version code {}", version_code)});
  }
  if (validator_code != kNoValidator && validator_code != kPdfA2b) {
    return std::unexpected(WriteError{WriteErrorKind::configuration,
                                      fmt::format("unknown conformance validator code {}", validator_code)});
  }
  // Both codes are known by now, and only their combination is refused. PDF/A-2 builds on PDF 1.7,
  // so it has no 2.0 form.
  if (validator_code == kPdfA2b && version_code == kVersion20) {
    return std::unexpected(
        WriteError{WriteErrorKind::configuration, "PDF/A-2b cannot be written as PDF 2.0"});
  }
  return Configuration{version_code, validator_code};
}

}  // namespace vt::pdf::write
