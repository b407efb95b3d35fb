#pragma once
// The parts of PDF/X-1a production that read the flattened file as text, without a PDF parser:
// its object layout from its one classic cross-reference section, the file written again with
// objects replaced or removed and a fresh cross-reference table, the XMP identification, the
// references to an object, and the header's version.
//
// They rely on the flattener's output contract: one classic cross-reference section, a trailer
// without /Prev and /XRefStm, and every object written as "N 0 obj" … "endobj" in offset order.
// A file that breaks it gives no layout, and the export fails.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vt::pdf::pdfx1a {

inline constexpr std::string_view kVersion = "PDF/X-1:2003";
inline constexpr std::string_view kConformance = "PDF/X-1a:2003";
/// The namespace of the PDF/X identification schema that PDF/X-1a:2003 names.
inline constexpr std::string_view kPdfxNamespace = "http://ns.adobe.com/pdfx/1.3/";

/// The object layout of a PDF with one classic cross-reference section.
struct Layout {
  struct Object {
    std::uint64_t number = 0;
    /// From the object's "N 0 obj" to the next object's start (the last one to `xref`).
    std::size_t start = 0, end = 0;
  };
  /// Sorted by start.
  std::vector<Object> objects;
  /// Between "trailer" and "startxref", trimmed.
  std::string trailer;
  std::size_t xref = 0;
  std::uint64_t size = 0;

  /// None when the file breaks the contract: no startxref, an offset past it, no trailer before
  /// it, /Prev or /XRefStm or no /Size above 0 in the trailer, a section that isn't "xref" and valid
  /// UTF-8, an in-use entry with a bad offset, a generation other than 00000, a number at or past
  /// /Size or met twice, a /Size past twice the highest number plus 16 or past the file's length,
  /// or a range that doesn't begin with its "N 0 obj".
  [[nodiscard]] static std::optional<Layout> read(std::span<const std::uint8_t> pdf);
  /// Between "N 0 obj" and the last "endobj" of the object's range; none for a number not laid
  /// out or a range past the bytes.
  [[nodiscard]] std::optional<std::string_view> body(std::span<const std::uint8_t> pdf, std::uint64_t number) const;
  /// The file with the objects of `replaced` given their new bodies, those of `deleted` left out
  /// (free with generation 1), and a cross-reference table whose free entries form one chain in
  /// increasing order from entry 0. The trailer stays as it was. None when a range is past the
  /// bytes.
  [[nodiscard]] std::optional<std::vector<std::uint8_t>> write(std::span<const std::uint8_t> pdf,
                                                               const std::map<std::uint64_t, std::string>& replaced,
                                                               const std::vector<std::uint64_t>& deleted) const;
};

/// The metadata body with the PDF/X-1a version and conformance in one more rdf:Description; none
/// when its stream is filtered, has no "</rdf:RDF>" or no direct /Length.
[[nodiscard]] std::optional<std::string> xmp_with_conformance(std::string_view body);

/// The references "N 0 R" to object `number`, not preceded by a digit nor followed by a letter or
/// digit.
[[nodiscard]] std::size_t references(std::span<const std::uint8_t> pdf, std::uint64_t number);

/// "the PDF version must be 1.4 or lower" unless the bytes start with "%PDF-1." and a minor
/// version digit of 4 at most. The other file tests read the parsed objects (file_tests.h).
[[nodiscard]] std::optional<std::string> version_warning(std::span<const std::uint8_t> pdf);

}  // namespace vt::pdf::pdfx1a
