/*
 * Builds a fixed-layout EPUB from pages that are already rendered: each becomes an XHTML document
 * showing its PNG, with its text in a transparent layer above. One loop over the pages grows the
 * page documents, manifest, spine and link list in step, so a single page number n ties together
 * file names, ids and links. A second loop turns documents and images into package entries, which
 * borrow their bytes until write_package has run. Metadata, package document and archive come from
 * helpers the reflowable export uses too.
 */
#include "epub/fixed.h"

#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "doc/document.h"
#include "epub/markup.h"

namespace vt::epub {
namespace {

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Escaping comes first: done after the replacement, it would turn the inserted break tags into
// visible text. A page text of two lines, each ended by its line feed, gives two breaks, one after
// each line.
std::string with_breaks(std::string_view text) {
  const std::string escaped = story_markup(text);
  std::string out;
  out.reserve(escaped.size());
  for (const char c : escaped) {
    if (c == '\n')
      out += "<br/>";
    else
      out += c;
  }
  return out;
}

}  // namespace

std::uint32_t page_pixels(double points) {
  const double r = std::round(points);
  // Written as a negated comparison so that NaN, for which the comparison is false, also gives 1.
  // 0.4 rounds to 0 and gives 1, 612.5 gives 613; the bound on the next line keeps the cast within
  // the range of the type, as a larger value would be undefined behaviour.
  if (!(r >= 1)) return 1;
  if (r >= 4294967295.0) return 4294967295u;
  return static_cast<std::uint32_t>(r);
}

std::expected<doc::Bytes, EpubError> export_fixed_epub(const doc::Document& doc, std::span<const FixedPage> pages,
                                                       const EpubOptions& options) {
  // Also guards the reading of pages[0] further down.
  if (pages.empty()) return std::unexpected(EpubError(std::string(k_no_pages)));
  // 1.
  const std::string title = options.title ? *options.title : doc.metadata_title();
  const std::string id = identifier(doc, options.book_identifier, title);
  const std::string when = modified(doc.created, doc.modified, options.modified_at);
  const std::string language = language_tag(options.language);
  const std::string escaped_title = xml_text(title);
  // 2.
  std::string manifest = "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>\n";
  std::string spine, items;
  // 3.
  std::vector<std::string> documents;
  documents.reserve(pages.size());
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const std::size_t n = i + 1;
    const std::uint32_t w = page_pixels(pages[i].width), h = page_pixels(pages[i].height);
    documents.push_back(fmt::format(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" "
        "xml:lang=\"{0}\" lang=\"{0}\">\n"
        "<head><meta charset=\"utf-8\"/><meta name=\"viewport\" content=\"width={1}, height={2}\"/><title>{3} — "
        "{4}</title>\n"
        "<style>body{{margin:0;width:{1}px;height:{2}px;position:relative}} "
        "img{{position:absolute;left:0;top:0;width:{1}px;height:{2}px}} "
        ".t{{position:absolute;left:0;top:0;width:{1}px;color:transparent;font-size:1px;overflow:hidden}}</style></head>\n"
        "<body><img src=\"pages/p{4}.png\" alt=\"\"/><div class=\"t\">{5}</div></body>\n</html>\n",
        language, w, h, escaped_title, n, with_breaks(pages[i].text)));
    manifest += fmt::format("<item id=\"page{0}\" href=\"page{0}.xhtml\" media-type=\"application/xhtml+xml\"/>\n", n);
    manifest += fmt::format("<item id=\"pimg{0}\" href=\"pages/p{0}.png\" media-type=\"image/png\"{1}/>\n", n,
                            i == 0 ? " properties=\"cover-image\"" : "");
    spine += fmt::format("<itemref idref=\"page{}\"/>\n", n);
    items += fmt::format("<li><a href=\"page{0}.xhtml\">{0}</a></li>", n);
  }
  std::vector<PackageEntry> entries;
  entries.reserve(2 * pages.size());
  // Runs after all documents are built: the entries point into those strings, and a vector that
  // still grew could move them. The PNGs are marked as stored, being compressed already.
  for (std::size_t i = 0; i < pages.size(); ++i) {
    entries.push_back({fmt::format("OEBPS/page{}.xhtml", i + 1), bytes_of(documents[i]), false});
    entries.push_back({fmt::format("OEBPS/pages/p{}.png", i + 1), pages[i].png, true});
  }
  // 4.
  const std::uint32_t rw = page_pixels(pages[0].width), rh = page_pixels(pages[0].height);
  // 5. A reading system needs exactly one table of contents; the page list repeats its links.
  const std::string nav = fmt::format(
      "{} xml:lang=\"{}\">\n<head><meta charset=\"utf-8\"/><title>{}</title></head>\n"
      "<body><nav epub:type=\"toc\" id=\"toc\"><h1>{}</h1><ol>{}</ol></nav>"
      "<nav epub:type=\"page-list\"><h1>Pages</h1><ol>{}</ol></nav></body>\n</html>\n",
      k_xhtml_root, language, escaped_title, xml_text(contents_title(options.language)), items, items);
  // 6.
  const std::string extra = fmt::format(
      "\n<meta property=\"rendition:layout\">pre-paginated</meta>\n<meta property=\"rendition:spread\">auto</meta>\n"
      "<meta name=\"original-resolution\" content=\"{}x{}\"/>",
      rw, rh);
  const std::optional<std::string> author = options.author ? options.author : doc.metadata_author();
  // package_opf escapes identifier, title and author itself, so it gets the raw title;
  // escaped_title would come out escaped twice.
  const std::string opf =
      package_opf(language, " prefix=\"rendition: http://www.idpf.org/vocab/rendition/#\"", id, title, author, when,
                  extra, manifest, spine);
  // 7.
  return write_package(opf, nav, entries);
}

}  // namespace vt::epub
