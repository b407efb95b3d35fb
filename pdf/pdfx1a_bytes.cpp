/*
 * Treats the flattened PDF as raw text. `Layout::read` records where each in-use object starts and
 * ends, and `body` and `write` rely on those offsets, so they need the same bytes that `read` was
 * given. `write` copies the objects in offset order, swapping or dropping some, and builds the new
 * table from the positions it notes on the way. A range runs up to the next object, so bytes
 * between two objects travel with the first. The free functions prepare the XMP body, count
 * references and test the header.
 */
#include "pdf/pdfx1a_bytes.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "base/ascii.h"
#include "base/utf8.h"
#include "pdf/pdfx4_bytes.h"
#include "pdf/transitions.h"

namespace vt::pdf::pdfx1a {

namespace {

std::string_view view(std::span<const std::uint8_t> pdf) {
  return {reinterpret_cast<const char*>(pdf.data()), pdf.size()};
}

// The six white-space characters of PDF. `std::isspace` would not do: it leaves out the null byte
// and takes the vertical tab.
bool is_space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
using base::ascii_digit;

/// White-space-separated tokens, one at a time.
class Tokens {
 public:
  explicit Tokens(std::string_view text) : text_(text) {}
  std::optional<std::string_view> next() {
    while (at_ < text_.size() && is_space(text_[at_])) ++at_;
    // Once the text is used up, each further call gives none again; the table reader counts on
    // that.
    if (at_ == text_.size()) return std::nullopt;
    const std::size_t start = at_;
    while (at_ < text_.size() && !is_space(text_[at_])) ++at_;
    return text_.substr(start, at_ - start);
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

/// Digits only, within 64 bits.
std::optional<std::uint64_t> decimal(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (const char c : s) {
    if (!ascii_digit(c)) return std::nullopt;
    const auto d = std::uint64_t(c - '0');
    // Tested before multiplying, since unsigned arithmetic would wrap silently. With v =
    // 1844674407370955161 a final 5 still fits and gives UINT64_MAX, while a final 6 is refused.
    if (v > (UINT64_MAX - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

}  // namespace

std::optional<Layout> Layout::read(std::span<const std::uint8_t> pdf) {
  const std::string_view bytes = view(pdf);
  Layout out;
  // 1.
  const auto sx = transitions::rfind(bytes, "startxref");
  if (!sx) return std::nullopt;
  // 9 is the length of "startxref", as 7 below is that of "trailer".
  const std::string_view tail = bytes.substr(*sx + 9);
  if (!base::utf8::is_valid(tail)) return std::nullopt;
  auto first = Tokens(tail).next();
  if (!first) return std::nullopt;
  if (first->starts_with('+')) first->remove_prefix(1);
  const auto offset = decimal(*first);
  // An offset past "startxref" is refused here, before it is used to cut the table out of the
  // bytes.
  if (!offset || *offset > *sx) return std::nullopt;
  out.xref = std::size_t(*offset);
  // 2.
  const auto at = transitions::find(bytes, "trailer", out.xref);
  if (!at || *at >= *sx) return std::nullopt;
  out.trailer = std::string(pdfx::trim(base::utf8::sanitize(bytes.substr(*at + 7, *sx - *at - 7))));
  // Either key would point to entries this one table lacks. `write` also puts the trailer back
  // unchanged, so their old offsets would be wrong in the new file.
  if (out.trailer.find("/Prev") != std::string::npos || out.trailer.find("/XRefStm") != std::string::npos)
    return std::nullopt;
  const auto size = transitions::int_after(out.trailer, "/Size");
  // Entry 0 is always written, so a table needs /Size 1 at least.
  if (!size || *size == 0) return std::nullopt;
  out.size = *size;
  // 3.
  const std::string_view section = bytes.substr(out.xref, *at - out.xref);
  if (!base::utf8::is_valid(section)) return std::nullopt;
  Tokens tokens(section);
  if (tokens.next() != std::string_view("xref")) return std::nullopt;
  std::set<std::uint64_t> seen;
  std::uint64_t highest = 0;
  while (auto start_token = tokens.next()) {
    const auto start = decimal(*start_token);
    const auto count_token = tokens.next();
    const auto count = count_token ? decimal(*count_token) : std::nullopt;
    if (!start || !count) return std::nullopt;
    // Every entry is three tokens of the section: a count past them runs out below.
    for (std::uint64_t i = 0; i < *count; ++i) {
      const auto where = tokens.next(), generation = tokens.next(), type = tokens.next();
      // Testing the last of the three is enough: if it is there, the two before it were there too.
      if (!type) return std::nullopt;
      // Free entries are passed over without a look at their offset or generation, because `write`
      // builds the free chain anew.
      if (*type != "n") continue;
      if (*start > UINT64_MAX - i) return std::nullopt;
      const std::uint64_t number = *start + i;
      const auto place = decimal(*where);
      if (!place || *generation != "00000" || number >= out.size || *place >= out.xref) return std::nullopt;
      if (!seen.insert(number).second) return std::nullopt;
      // Bounds /Size after the loop: with 10 as the highest number in use, a /Size up to 36 is
      // accepted.
      highest = std::max(highest, number);
      out.objects.push_back(Object{number, std::size_t(*place), 0});
    }
  }
  // 4. Writing the table back costs twenty bytes a number below /Size: a /Size beyond the file's
  // own length is never a flattener's, and would let a small file ask for an enormous one.
  if (!out.objects.empty() && (highest > (UINT64_MAX - 16) / 2 || out.size > 2 * highest + 16)) return std::nullopt;
  if (out.size > bytes.size()) return std::nullopt;
  // 5.
  std::ranges::sort(out.objects, {}, &Object::start);
  // The table gives only starts, so each end comes from the next start, which needs the sort
  // above. Starts 15 and 80 with the table at 200 give 15 to 80 and 80 to 200. Two numbers with
  // one offset leave an empty range, which fails the header test.
  for (std::size_t i = 0; i < out.objects.size(); ++i) {
    Object& o = out.objects[i];
    o.end = i + 1 < out.objects.size() ? out.objects[i + 1].start : out.xref;
    if (!bytes.substr(o.start, o.end - o.start).starts_with(fmt::format("{} 0 obj", o.number))) return std::nullopt;
  }
  return out;
}

std::optional<std::string_view> Layout::body(std::span<const std::uint8_t> pdf, std::uint64_t number) const {
  const auto it = std::ranges::find(objects, number, &Object::number);
  if (it == objects.end() || it->end > pdf.size() || it->start > it->end) return std::nullopt;
  const std::string_view range = view(pdf).substr(it->start, it->end - it->start);
  const std::size_t from = fmt::formatted_size("{} 0 obj", number);
  // The last "endobj" is taken because a stream's data may contain the word itself.
  const auto end = range.rfind("endobj");
  if (end == std::string_view::npos || end < from) return std::nullopt;
  return range.substr(from, end - from);
}

std::optional<std::vector<std::uint8_t>> Layout::write(std::span<const std::uint8_t> pdf,
                                                       const std::map<std::uint64_t, std::string>& replaced,
                                                       const std::vector<std::uint64_t>& deleted) const {
  const std::string_view bytes = view(pdf);
  if (xref > bytes.size()) return std::nullopt;
  // Every range is checked before anything is copied, as the bytes passed in may not be the ones
  // the layout was read from.
  for (const Object& o : objects)
    if (o.end > bytes.size() || o.start > o.end) return std::nullopt;
  const std::set<std::uint64_t> gone(deleted.begin(), deleted.end());
  std::string out;
  // 1.
  out.append(bytes.substr(0, objects.empty() ? xref : objects.front().start));
  // 2.
  std::map<std::uint64_t, std::size_t> written;
  for (const Object& o : objects) {
    // Deletion comes first: a number in both `deleted` and `replaced` is left out.
    if (gone.contains(o.number)) continue;
    written.emplace(o.number, out.size());
    if (const auto it = replaced.find(o.number); it != replaced.end()) {
      // The body goes in with no separator added, so a replacement must bring its own white space,
      // as the text from `body` does.
      out += fmt::format("{} 0 obj{}endobj\n", o.number, it->second);
    } else {
      out.append(bytes.substr(o.start, o.end - o.start));
    }
  }
  // 3.
  if (out.empty() || out.back() != '\n') out.push_back('\n');
  // Measured after the line break, so that "startxref" points at the word "xref" itself.
  const std::size_t offset = out.size();
  // 4.
  std::vector<std::uint64_t> free;
  for (std::uint64_t n = 1; n < size; ++n)
    if (!written.contains(n)) free.push_back(n);
  // 5.
  out += fmt::format("xref\n0 {}\n{:010} 65535 f\r\n", size, free.empty() ? 0 : free.front());
  // Position in `free` of the next link. With `size` 6 and objects 1, 3 and 4 written, `free` is
  // 2, 5: entry 0 points to 2, entry 2 to 5, and entry 5 ends the chain with 0.
  std::size_t next_free = 0;
  for (std::uint64_t n = 1; n < size; ++n) {
    if (const auto it = written.find(n); it != written.end()) {
      // Each entry must be exactly twenty bytes, line end included, because readers reach an entry
      // by multiplying its number.
      out += fmt::format("{:010} 00000 n\r\n", it->second);
      continue;
    }
    ++next_free;
    const std::uint64_t next = next_free < free.size() ? free[next_free] : 0;
    out += fmt::format("{:010} {} f\r\n", next, gone.contains(n) ? "00001" : "65535");
  }
  // 6.
  out += fmt::format("trailer\n{}\nstartxref\n{}\n%%EOF\n", trailer, offset);
  return std::vector<std::uint8_t>(out.begin(), out.end());
}

std::optional<std::string> xmp_with_conformance(std::string_view body) {
  // 1.
  auto stream = pdfx::xmp_stream(body);
  if (!stream) return std::nullopt;
  // 2.
  const auto close = stream->xmp.find("</rdf:RDF>");
  // A filtered stream holds no plain XML to insert into.
  if (stream->dict.find("/Filter") != std::string_view::npos || close == std::string::npos) return std::nullopt;
  // 3.
  stream->xmp.insert(close, fmt::format("<rdf:Description rdf:about=\"\" xmlns:pdfx=\"{}\">"
                                        "<pdfx:GTS_PDFXVersion>{}</pdfx:GTS_PDFXVersion>"
                                        "<pdfx:GTS_PDFXConformance>{}</pdfx:GTS_PDFXConformance></rdf:Description>",
                                        kPdfxNamespace, kVersion, kConformance));
  // 4.
  const auto dict = pdfx::with_length(stream->dict, stream->xmp.size());
  // The length is that of the XMP after the insertion, so it can't be worked out any earlier.
  if (!dict) return std::nullopt;
  // 5.
  return fmt::format("\n{}\nstream\n{}\nendstream\n", pdfx::trim(*dict), stream->xmp);
}

std::size_t references(std::span<const std::uint8_t> pdf, std::uint64_t number) {
  const std::string_view bytes = view(pdf);
  const std::string needle = fmt::format("{} 0 R", number);
  std::size_t n = 0;
  for (auto at = bytes.find(needle); at != std::string_view::npos; at = bytes.find(needle, at + 1)) {
    const std::size_t after = at + needle.size();
    // For object 12, "112 0 R" fails on the digit before it and "12 0 RG" on the letter after it,
    // while "12 0 R]" counts. A match inside a text string counts too; for `finish` that only
    // means a profile is kept.
    if ((at == 0 || !ascii_digit(bytes[at - 1])) && (after == bytes.size() || !base::ascii_alnum(bytes[after]))) ++n;
  }
  return n;
}

std::optional<std::string> version_warning(std::span<const std::uint8_t> pdf) {
  const std::string_view text = view(pdf);
  // The prefix is seven characters long, so the minor digit is at index 7. The cast makes bytes
  // above 127 compare as greater than '4' instead of negative.
  if (!text.starts_with("%PDF-1.") || text.size() < 8 || static_cast<unsigned char>(text[7]) > '4')
    return "the PDF version must be 1.4 or lower";
  return std::nullopt;
}

}  // namespace vt::pdf::pdfx1a
