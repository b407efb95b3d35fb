#pragma once
// Small PDF/X-4 files written as text, in the compact form of our writer: a catalog with a GTS_PDFX
// output intent, the information and XMP naming PDF/X-4, and pages whose content, resources and
// boxes a test chooses. Objects from kExtra on are the test's own.

#include <string>
#include <vector>

#include <fmt/format.h>

#include "pdfread/tests/pdf_fixtures.h"

namespace vt::test_pdfx4 {

inline constexpr int kExtra = 6;

struct Page {
  Page(std::string content = "", std::string resources = "<<>>", bool trim = true, std::string entries = "")
      : content(std::move(content)), resources(std::move(resources)), trim(trim), entries(std::move(entries)) {}
  std::string content;
  std::string resources;
  bool trim;
  /// More entries of the page dictionary.
  std::string entries;
};

struct File {
  std::string version = "1.6";
  bool intent = true, profile = true;
  int components = 4;
  bool info_version = true, xmp_version = true, dated = false;
  std::vector<Page> pages{Page{}};
  /// Objects kExtra, kExtra + 1, …
  std::vector<std::string> extra;
  /// More entries of the document information, and more XMP inside its description.
  std::string info, xmp;
};

inline std::string xmp(const File& f) {
  std::string description = f.xmp_version ? "<pdfxid:GTS_PDFXVersion>PDF/X-4</pdfxid:GTS_PDFXVersion>" : "";
  description += f.xmp;
  if (f.dated)
    description += "<xmp:MetadataDate>2023-11-14T22:13:20Z</xmp:MetadataDate><xmpMM:VersionID>1</xmpMM:VersionID>";
  return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
         "<rdf:Description rdf:about=\"\" xmlns:pdfxid=\"http://www.npes.org/pdfx/ns/id/\" "
         "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\">" +
         description + "</rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";
}

inline std::string file(const File& f) {
  test_pdf::Builder b;
  std::string intents;
  if (f.intent)
    intents = fmt::format("/OutputIntents[<</Type/OutputIntent/S/GTS_PDFX/OutputConditionIdentifier(FOGRA39){}>>]",
                          f.profile ? "/DestOutputProfile 5 0 R" : "");
  b.add(fmt::format("<</Type/Catalog/Pages 2 0 R/Metadata 4 0 R{}>>", intents));
  b.add("");
  b.add(fmt::format("<</Producer(test){}{}>>", f.info_version ? "/GTS_PDFXVersion(PDF/X-4)" : "", f.info));
  b.add_stream("/Type/Metadata/Subtype/XML", xmp(f));
  b.add_stream(fmt::format("/N {}", f.components), "not a profile");
  for (const auto& e : f.extra) b.add(e);
  std::string kids;
  for (const auto& p : f.pages) {
    const int content = b.add_stream("", p.content);
    const int page = b.add(fmt::format("<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]{}/Contents {} 0 R/Resources {}{}>>",
                                       p.trim ? "/TrimBox[0 0 100 100]" : "", content, p.resources, p.entries));
    kids += fmt::format("{}{} 0 R", kids.empty() ? "" : " ", page);
  }
  b.set(2, fmt::format("<</Type/Pages/Kids[{}]/Count {}>>", kids, f.pages.size()));
  std::string out = b.build(1, "/Info 3 0 R/ID[<0102><0102>]");
  out.replace(5, 3, f.version);
  return out;
}

inline std::vector<std::uint8_t> bytes(const File& f) { return test_pdf::to_bytes(file(f)); }

/// A form XObject stream with its content and resources.
inline std::string form(const std::string& content, const std::string& resources = "",
                        const std::string& entries = "") {
  return fmt::format("<</Type/XObject/Subtype/Form/BBox[0 0 100 100]{}{}/Length {}>>\nstream\n{}\nendstream",
                     resources.empty() ? "" : "/Resources " + resources, entries, content.size(), content);
}

}  // namespace vt::test_pdfx4
