#pragma once
// What the PDF/X file tests read of a finished file, taken from its parsed objects rather than
// its bytes: the document information, the XMP and every string a user wrote (a title, a
// bookmark, a link, a layer name) are written uncompressed, so a search of the bytes let a title
// such as "How /Encrypt works" raise a finding, or one holding "/S/GTS_PDFX" hide one.
//
// qpdf fails by exceptions; they pass through to the checks, which report the file as unreadable.

#include <optional>
#include <string>
#include <string_view>

#include "pdf/content_walk.h"

namespace vt::pdf::file_tests {

struct Facts {
  /// The catalog's /OutputIntents hold a dictionary whose /S is the name GTS_PDFX.
  bool pdfx_intent = false;
  /// One of those has a /DestOutputProfile.
  bool intent_profile = false;
  /// The trailer has /Encrypt.
  bool encrypted = false;
  /// An image XObject has /Interpolate true.
  bool interpolated_image = false;
  /// A page of the page tree has no /TrimBox.
  bool page_without_trim = false;
  /// A dictionary anywhere in the file has /Subtype /Type3.
  bool type3_font = false;
  /// The catalog's metadata stream decoded; empty without one or when it can't be decoded.
  std::string xmp;
};

[[nodiscard]] Facts read(content::File& file);

/// The document information's entry as text when it is a string; none otherwise.
[[nodiscard]] std::optional<std::string> info_string(content::File& file, std::string_view key);
/// The document information's entry when it is a name, without its slash; none otherwise.
[[nodiscard]] std::optional<std::string> info_name(content::File& file, std::string_view key);

}  // namespace vt::pdf::file_tests
