#pragma once
// Writers of small documents for the writer's tests, and the byte invariants of a written file.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/ascii.h"
#include "pdf/write/write.h"

namespace vt::test_pdf {

inline pdf::write::Metadata sample_metadata() {
  pdf::write::Metadata m;
  m.creator = "Vellumtrove";
  m.producer = "Vellumtrove PDF";
  m.authors = {"Ann Author", "Bo Byline"};
  m.keywords = {"alpha", "beta"};
  m.title = "A title";
  m.description = "A description";
  m.created = pdf::write::DateTime{2026, 12, 19, 10, 30, 5};
  return m;
}

/// Two pages with trim and bleed boxes, RGB and grey content, and a printable link on the first.
inline pdf::write::Writer two_pages(pdf::write::Settings settings = {},
                                    pdf::write::Metadata metadata = sample_metadata()) {
  auto w = pdf::write::Writer::create(std::move(settings), std::move(metadata));
  for (int i = 0; i < 2; ++i) {
    pdf::write::PageBoxes boxes{
        .width = 612, .height = 792, .trim = geom::Rect{9, 9, 603, 783}, .bleed = geom::Rect{0, 0, 612, 792}};
    auto page = w.add_page(boxes);
    if (!page) throw std::runtime_error(page.error().text());
    w.set_content(*page, i == 0 ? "1 0 0 rg 10 10 100 100 re f\n" : "0.5 g 20 20 50 50 re f\n");
  }
  auto annot = QPDFObjectHandle::newDictionary();
  annot.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
  annot.replaceKey("/Subtype", QPDFObjectHandle::newName("/Link"));
  annot.replaceKey("/Rect", QPDFObjectHandle::parse("[10 10 110 110]"));
  annot.replaceKey("/F", QPDFObjectHandle::newInteger(4));
  annot.replaceKey("/Border", QPDFObjectHandle::parse("[0 0 0]"));
  auto annots = QPDFObjectHandle::newArray();
  annots.appendItem(w.graph().makeIndirectObject(annot));
  w.page(0).replaceKey("/Annots", annots);
  return w;
}

struct ObjectText {
  int number = 0;
  std::size_t offset = 0;
  std::string body;
};

/// The objects of a file written by our serialiser, as the xref table finds them.
inline std::vector<ObjectText> objects_of(const std::string& pdf) {
  std::vector<ObjectText> out;
  // Objects follow one another from the header's end to the xref table.
  std::size_t at = pdf.find('\n', pdf.find('\n') + 1) + 1;
  while (at < pdf.size() && pdf[at] >= '1' && pdf[at] <= '9') {
    std::size_t digits = at;
    while (digits < pdf.size() && pdf[digits] >= '0' && pdf[digits] <= '9') ++digits;
    if (pdf.compare(digits, 7, " 0 obj\n") != 0) break;
    std::size_t body = digits + 7;
    std::size_t end = pdf.find("\nendobj\n", body);
    if (end == std::string::npos) break;
    out.push_back({std::stoi(pdf.substr(at, digits - at)), at, pdf.substr(body, end - body)});
    at = end + 8;
  }
  return out;
}

/// Every byte invariant the writer keeps; empty when all hold, else the first broken one. A file
/// written out as it goes (`written_out`) holds its objects out of number order.
inline std::string broken_invariant(const std::string& pdf, bool written_out = false) {
  // 1. Header and binary comment.
  if (!pdf.starts_with("%PDF-1.") || pdf.size() < 15 || pdf[8] != '\n' || pdf[9] != '%') return "header";
  for (int i = 10; i < 14; ++i) {
    if (static_cast<unsigned char>(pdf[i]) < 0x80) return "binary comment";
  }
  if (pdf[14] != '\n') return "binary comment line";
  // 2. Objects numbered 1..N in order (or, written out, each once), each at the offset its xref
  // entry gives, generation 0.
  auto objects = objects_of(pdf);
  if (written_out) {
    std::sort(objects.begin(), objects.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
  }
  if (objects.empty()) return "no objects";
  if (pdf.find(" 1 obj") != std::string::npos || pdf.find(" 0 R") == std::string::npos) return "generation";
  auto xref = pdf.rfind("\nxref\n");
  if (xref == std::string::npos) return "classic xref table";
  auto size_line = fmt::format("\nxref\n0 {}\n0000000000 65535 f \n", objects.size() + 1);
  if (pdf.compare(xref, size_line.size(), size_line) != 0) return "xref subsection";
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (objects[i].number != int(i) + 1) return "object order";
    auto entry = fmt::format("{:010} 00000 n \n", objects[i].offset);
    if (pdf.compare(xref + size_line.size() + 20 * i, 20, entry) != 0)
      return fmt::format("xref entry {}", i + 1);
  }
  auto trailer = pdf.find("trailer\n<<", xref);
  if (trailer == std::string::npos) return "trailer";
  auto hex32 = [&](std::size_t at) {
    if (at + 34 > pdf.size() || pdf[at] != '<' || pdf[at + 33] != '>') return false;
    for (std::size_t i = at + 1; i < at + 33; ++i) {
      if (base::ascii_hex_value(pdf[i]) < 0 || base::ascii_upper(pdf[i]) != pdf[i]) return false;
    }
    return true;
  };
  auto id = pdf.find("/ID[", trailer);
  if (id == std::string::npos || !hex32(id + 4) || !hex32(id + 38) || pdf[id + 72] != ']') return "/ID";
  if (!pdf.ends_with(fmt::format(">>\nstartxref\n{}\n%%EOF\n", xref + 1))) return "startxref";
  if (pdf.find("/ObjStm") != std::string::npos || pdf.find("/Type/XRef") != std::string::npos)
    return "object streams";
  int first_page = 0;
  for (const auto& o : objects) {
    const auto& b = o.body;
    // 3. Streams: a direct length that ends exactly at the end-of-line before endstream.
    if (auto s = b.find(">>stream\n"); s != std::string::npos) {
      std::string dict = b.substr(0, s + 2);
      auto l = dict.find("/Length ");
      if (l == std::string::npos) return fmt::format("length of {}", o.number);
      std::size_t digits = l + 8, n = 0;
      while (base::ascii_digit(dict[digits]))
        n = n * 10 + std::size_t(dict[digits++] - '0');
      if (digits == l + 8 || (dict[digits] != '/' && dict[digits] != '>'))
        return fmt::format("direct length {}", o.number);
      std::size_t data = s + 9;
      if (b.size() != data + n + 10 || b.compare(data + n, 10, "\nendstream") != 0) {
        return fmt::format("endstream of {}", o.number);
      }
      if (dict.find("/Type/Metadata") != std::string::npos) {
        if (dict.find("/Filter") != std::string::npos) return "metadata filter";
        auto packet = b.substr(data, n);
        if (packet.find("xmp:MetadataDate") != std::string::npos ||
            packet.find("xmpMM:VersionID") != std::string::npos) {
          return "metadata date or version id";
        }
      }
      continue;
    }
    // 4. Page dictionaries.
    if (auto t = b.find("/Type/Page"); t != std::string::npos && t + 10 < b.size() && b[t + 10] != 's') {
      if (b[t + 10] != '/' && b[t + 10] != '>') return fmt::format("/Type/Page of {}", o.number);
      if (!b.starts_with("<<") || !b.ends_with(">>")) return fmt::format("page body of {}", o.number);
      if (auto a = b.find("/Annots"); a != std::string::npos && b[a + 7] != '[') return "inline /Annots";
      for (auto key : {"/Group", "/Trans", "/Dur"}) {
        if (b.find(key) != std::string::npos) return fmt::format("page holds {}", key);
      }
      if (first_page == 0) first_page = o.number;
    }
    if (b.find("/Type/Catalog") != std::string::npos) {
      for (auto key : {"/PageMode", "/PageLayout", "/OpenAction", "/AcroForm"}) {
        if (b.find(key) != std::string::npos) return fmt::format("catalog holds {}", key);
      }
    }
  }
  // 5. The flat page tree, /Kids[ then the first page.
  if (first_page == 0) return "no page";
  bool kids = false;
  for (const auto& o : objects) {
    if (o.body.find("/Type/Pages") != std::string::npos) {
      kids = o.body.find(fmt::format("/Kids[{} 0 R", first_page)) != std::string::npos;
      if (o.body.find("/Kids[") == std::string::npos || o.body.find("/Parent") != std::string::npos)
        return "flat tree";
    }
  }
  if (!kids) return "/Kids[ and the first page";
  // 6. Compact dictionaries: no blank after a key's name before another name or a delimiter.
  for (const auto& o : objects) {
    if (!o.body.starts_with("<<")) continue;
    auto dict = o.body.substr(0, o.body.find(">>stream\n"));
    int depth = 0;  // inside a literal string
    for (std::size_t i = 1; i + 1 < dict.size(); ++i) {
      if (dict[i] == '\\' && depth > 0) {
        ++i;
        continue;
      }
      if (dict[i] == '(') ++depth;
      if (dict[i] == ')' && depth > 0) --depth;
      if (depth == 0 && dict[i] == ' ' && std::strchr("/<[(", dict[i + 1]) != nullptr &&
          base::ascii_letter(dict[i - 1])) {
        return fmt::format("compact dictionary {}", o.number);
      }
    }
  }
  return {};
}

}  // namespace vt::test_pdf
