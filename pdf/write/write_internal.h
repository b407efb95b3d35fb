#pragma once
// The writer's parts inside pdf/write: the serialiser, the metadata texts and the PDF/A-2b rules.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/write/write.h"

namespace vt::pdf::write::detail {

/// Serialises everything reachable from `root` and `info` (indirect objects numbered in the
/// order they are first reached), the file identifier an MD5 of the body. Returns the file's
/// bytes and the trailer dictionary it wrote.
struct Serialised {
  std::vector<std::uint8_t> bytes;
  QPDFObjectHandle trailer;
};
[[nodiscard]] Serialised serialise(std::string_view version, QPDFObjectHandle root, QPDFObjectHandle info);

/// The serialiser of `serialise`, for a file written as it goes: each `write` writes an object and
/// what it reaches that has no number yet; an object reached again later is only referred to.
class Serialiser {
 public:
  /// The header written; `reserve` bytes of buffer taken at once.
  Serialiser(std::string_view version, std::size_t reserve);
  ~Serialiser();
  Serialiser(const Serialiser&) = delete;
  Serialiser& operator=(const Serialiser&) = delete;

  /// Numbers `o` (next number; it must have none yet) without writing it: references written
  /// before `finish` carry the number, and `finish` writes it.
  void hold(QPDFObjectHandle o);
  /// Writes `o` and everything it reaches that is not numbered yet, in the order first reached;
  /// returns the objects written.
  [[nodiscard]] std::vector<QPDFObjectHandle> write(QPDFObjectHandle o);
  /// Bytes written so far.
  [[nodiscard]] std::size_t size() const;
  /// Writes `root`, `info` (when not null), the held objects and what they reach, then the
  /// cross-reference table and the trailer, the identifier an MD5 of the body.
  [[nodiscard]] Serialised finish(QPDFObjectHandle root, QPDFObjectHandle info) &&;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

/// Text strings back to UTF-8: UTF-16BE with a byte order mark, else the bytes as Latin-1.
[[nodiscard]] std::string decode_text_string(const std::string& bytes);

/// "D:YYYYMMDDHHmmSS+00'00'" and "YYYY-MM-DDTHH:mm:SS+00:00".
[[nodiscard]] std::string pdf_date(const DateTime& date);
[[nodiscard]] std::string xmp_date(const DateTime& date);
/// A PDF date as written by pdf_date back to the XMP form; none for any other text.
[[nodiscard]] std::optional<std::string> xmp_date_of_pdf(std::string_view pdf);

/// Valid UTF-8 with the characters XML forbids dropped, then escaped for element content and
/// attribute values alike.
[[nodiscard]] std::string xml_escape(std::string_view text);

/// The XMP elements the information entries correspond to; the validator looks for exactly these
/// in the packet.
[[nodiscard]] std::string xmp_title(std::string_view title);
[[nodiscard]] std::string xmp_author(std::string_view authors);
[[nodiscard]] std::string xmp_description(std::string_view description);
[[nodiscard]] std::string xmp_keywords(std::string_view keywords);
[[nodiscard]] std::string xmp_creator_tool(std::string_view creator);
[[nodiscard]] std::string xmp_producer(std::string_view producer);
[[nodiscard]] std::string xmp_create_date(std::string_view date);
[[nodiscard]] std::string xmp_modify_date(std::string_view date);
[[nodiscard]] std::string xmp_trapped(std::string_view value);
[[nodiscard]] std::string xmp_pdfx_version(std::string_view version);
[[nodiscard]] std::string xmp_pdfx_conformance(std::string_view conformance);
inline constexpr std::string_view kXmpPdfaId =
    "<pdfaid:part>2</pdfaid:part><pdfaid:conformance>B</pdfaid:conformance>";

/// The first PDF/A-2b rule the document breaks, as a text naming it; none when it conforms.
[[nodiscard]] std::optional<std::string> pdfa2b_violation(QPDFObjectHandle trailer);

/// Adds the pages' link annotations (`links[i]` on page i, in order) as indirect annotations in
/// an inline /Annots array, and the outline to the catalog when there is one. Destinations point
/// at the top-left corner of their page's media box.
void write_navigation(QPDF& pdf, QPDFObjectHandle root, const std::vector<QPDFObjectHandle>& pages,
                      const std::vector<std::vector<LinkAnnotation>>& links,
                      const std::optional<std::vector<OutlineNode>>& outline);

/// The built-in sRGB profile's bytes.
[[nodiscard]] SharedBytes srgb_profile();

}  // namespace vt::pdf::write::detail
