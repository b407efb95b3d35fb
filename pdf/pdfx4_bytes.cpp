/*
 * Completes a finished PDF by appending bytes rather than rewriting it. make_pdfx4 follows the
 * trailer to the catalog and on to the metadata object, has xmp_stream split that object, inserts
 * the new properties, has with_length correct the dictionary, then writes the object, a
 * cross-reference section and a trailer after a copy of the input. The remaining functions stand
 * apart from that path: one judges the header's version and one formats page lists for findings.
 */
#include "pdf/pdfx4_bytes.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/ascii.h"
#include "base/utf8.h"
#include "pdf/export/metadata.h"
#include "pdf/limits.h"
#include "pdf/transitions.h"

namespace vt::pdf::pdfx {

namespace tr = transitions;

std::string xmp_date(std::optional<std::int64_t> seconds) {
  // The clamp also keeps the year within the four digits that the format below pads to.
  const std::int64_t s = std::clamp<std::int64_t>(seconds.value_or(0), metadata::kFirstSecond, metadata::kLastSecond);
  const auto d = metadata::civil(s);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", d.year, d.month, d.day, d.hour, d.minute, d.second);
}

namespace {

bool is_space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
using base::ascii_digit;

}  // namespace

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

std::optional<std::string> with_length(std::string_view dict, std::size_t length) {
  const auto key = dict.find("/Length");
  if (key == std::string_view::npos) return std::nullopt;
  std::size_t at = key + 7;
  while (at < dict.size() && is_space(dict[at])) ++at;
  const std::size_t digits = at;
  while (at < dict.size() && ascii_digit(dict[at])) ++at;
  // A key followed by anything but a digit has no number to replace.
  if (at == digits) return std::nullopt;
  // "/Length 12 0 R" is a reference: replacing its object number would point elsewhere.
  std::size_t next = at;
  while (next < dict.size() && is_space(dict[next])) ++next;
  std::size_t gen = next;
  while (gen < dict.size() && ascii_digit(dict[gen])) ++gen;
  if (gen > next) {
    while (gen < dict.size() && is_space(dict[gen])) ++gen;
    if (gen < dict.size() && dict[gen] == 'R') return std::nullopt;
  }
  // Only the digits change: "<</Length 12/Type/Metadata>>" with 300 becomes "<</Length
  // 300/Type/Metadata>>".
  return fmt::format("{}/Length {}{}", dict.substr(0, key), length, dict.substr(at));
}

std::optional<XmpStream> xmp_stream(std::string_view body) {
  const auto keyword = body.find("stream");
  const auto end = body.rfind("endstream");
  if (keyword == std::string_view::npos || end == std::string_view::npos) return std::nullopt;
  std::size_t data = keyword + 6;
  while (data < body.size() && (body[data] == '\r' || body[data] == '\n')) ++data;
  // With "endstream" alone, the first search matches the "stream" inside it, so data lies past end
  // and the body is refused here.
  if (end < data) return std::nullopt;
  // The dictionary stays a view into the caller's bytes, while the XMP is an owned string that can
  // be edited.
  XmpStream out{body.substr(0, keyword), base::utf8::sanitize(body.substr(data, end - data))};
  while (!out.xmp.empty() && is_space(out.xmp.back())) out.xmp.pop_back();
  return out;
}

std::optional<std::vector<std::uint8_t>> make_pdfx4(std::span<const std::uint8_t> pdf,
                                                    std::optional<std::int64_t> created) {
  const std::string_view bytes(reinterpret_cast<const char*>(pdf.data()), pdf.size());
  // 1.
  const auto trailer = tr::last_trailer(bytes);
  if (!trailer) return std::nullopt;
  // 2.
  const auto catalog = tr::object(bytes, trailer->root);
  if (!catalog) return std::nullopt;
  const auto number = tr::int_after(bytes.substr(catalog->start, catalog->end - catalog->start), "/Metadata");
  if (!number) return std::nullopt;
  const auto meta = tr::object(bytes, *number);
  if (!meta) return std::nullopt;
  // 3.
  auto stream = xmp_stream(bytes.substr(meta->start, meta->end - meta->start));
  if (!stream) return std::nullopt;
  std::string& xmp = stream->xmp;
  const std::string_view dict = stream->dict;
  // 4.
  const auto close = xmp.find("</rdf:RDF>");
  // The properties go in as plain text, so the stream data must be unfiltered.
  if (dict.find("/Filter") != std::string_view::npos || close == std::string::npos) return std::nullopt;
  // 5-6.
  xmp.insert(close, fmt::format("<rdf:Description rdf:about=\"\" xmlns:xmp=\"{}\" xmlns:xmpMM=\"{}\">"
                                "<xmp:MetadataDate>{}</xmp:MetadataDate><xmpMM:VersionID>1</xmpMM:VersionID>"
                                "</rdf:Description>",
                                kXmpNamespace, kXmpMmNamespace, xmp_date(created)));
  // 7.
  const auto new_dict = with_length(dict, xmp.size());
  if (!new_dict) return std::nullopt;
  // 8.
  std::vector<std::uint8_t> out(pdf.begin(), pdf.end());
  auto append = [&](std::string_view s) { out.insert(out.end(), s.begin(), s.end()); };
  if (out.empty() || out.back() != '\n') out.push_back('\n');
  // Taken after the possible line end, so it points exactly at the object's number.
  const std::size_t offset = out.size();
  // Reusing the object number makes this copy supersede the old one, and the catalog's reference
  // and the trailer's /Size stay valid.
  append(fmt::format("{} 0 obj\n{}\nstream\n", *number, trim(*new_dict)));
  append(xmp);
  append("\nendstream\nendobj\n");
  // 9.
  const std::size_t xref = out.size();
  // A cross-reference entry must be exactly 20 bytes, which the two-byte line end completes.
  append(fmt::format("xref\n{} 1\n{:010} 00000 n\r\n", *number, offset));
  // /Prev leads to the earlier cross-reference section, where readers find the other objects.
  append(fmt::format("trailer\n<</Size {}/Root {} 0 R{}{}/Prev {}>>\nstartxref\n{}\n%%EOF\n", trailer->size,
                     trailer->root, trailer->info, trailer->id, trailer->startxref, xref));
  return out;
}

std::optional<std::string> version_finding(std::span<const std::uint8_t> pdf) {
  const std::string_view text(reinterpret_cast<const char*>(pdf.data()), pdf.size());
  // The size test guards text[7]; the cast makes bytes above 127 compare as greater than '6'
  // instead of negative.
  if (!text.starts_with("%PDF-1.") || text.size() < 8 || static_cast<unsigned char>(text[7]) > '6')
    return "the PDF version must be 1.6 or lower";
  return std::nullopt;
}

PageList page_list(std::span<const std::uint32_t> pages) {
  PageList out;
  // An empty list also gets the "s", with no numbers.
  if (pages.size() != 1) out.plural.push_back('s');
  for (std::size_t i = 0; i < std::min(pages.size(), limits::kPagesNamed); ++i)
    out.numbers += fmt::format("{}{}", i ? ", " : "", pages[i]);
  if (pages.size() > limits::kPagesNamed) out.numbers += ", \u2026";
  return out;
}

}  // namespace vt::pdf::pdfx
