/*
 * Exports a reflowable EPUB and holds the parts the fixed-layout export uses as well: identifier,
 * time stamp, contents title, package document and archive writing. export_epub turns the document
 * into one XHTML body, cuts it into chapters, finds which chapter holds each element id, and uses
 * that map for links between chapters and for the navigation. It then lists the files in manifest
 * and spine and gathers them as package entries. The entries borrow their bytes, so the strings
 * and options behind them must stay alive and unchanged until write_package returns.
 */
#include "epub/package.h"

#include <fmt/format.h>

#include "doc/document.h"
#include "doc/timestamps.h"
#include "epub/ascii_internal.h"
#include "epub/chapters.h"
#include "epub/markup.h"
#include "epub/stylesheet.h"
#include "format/zip_writer.h"

namespace vt::epub {
namespace {

// The path named here must match the one write_package gives the package document.
constexpr std::string_view k_container =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles><rootfile "
    "full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/></rootfiles></container>\n";
// No line feed at the end: the EPUB container format wants exactly these bytes.
constexpr std::string_view k_mimetype = "application/epub+zip";

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// FNV-1a over the bytes, with the arithmetic wrapping at 64 bits. The basis is a parameter so that
// the same text can give two different hashes.
std::uint64_t fnv1a(std::string_view text, std::uint64_t basis) {
  std::uint64_t h = basis;
  for (const char c : text) {
    h ^= static_cast<std::uint8_t>(c);
    h *= 0x100000001b3ULL;
  }
  return h;
}

// Title and body go in as markup, so the title must already be escaped.
std::string chapter_document(std::string_view language, std::string_view title, std::string_view body) {
  return fmt::format(
      "{} xml:lang=\"{}\" lang=\"{}\">\n<head><meta charset=\"utf-8\"/><title>{}</title><link rel=\"stylesheet\" "
      "type=\"text/css\" href=\"style.css\"/></head>\n<body>\n{}</body>\n</html>\n",
      k_xhtml_root, language, language, title, body);
}

/// Every element id of the chapter: the text after each ' id="' up to the next quote.
void map_anchors(std::string_view chapter, const std::string& file, AnchorMap& anchors) {
  // The leading blank keeps attributes that merely end in id, such as data-id, from matching.
  constexpr std::string_view open = " id=\"";
  for (std::size_t at = chapter.find(open); at != std::string_view::npos; at = chapter.find(open, at + 1)) {
    const std::size_t from = at + open.size();
    const std::size_t end = chapter.find('"', from);
    if (end == std::string_view::npos) break;
    // emplace keeps an existing entry, so of two equal ids the one in the earlier chapter stays
    // the target.
    anchors.emplace(std::string(chapter.substr(from, end - from)), file);
  }
}

bool is_jpeg(std::span<const std::uint8_t> b) { return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF; }

}  // namespace

bool blank_option(std::string_view text) {
  return text.find_first_not_of(" \t\n\r\f\v") == std::string_view::npos;
}

std::string identifier(const doc::Document& doc, const std::optional<std::string>& book_identifier,
                       std::string_view title) {
  if (book_identifier && !blank_option(*book_identifier)) return *book_identifier;
  // Title and creation time alone feed the hashes, so exporting a document again after edits keeps
  // its identifier as long as both stay the same.
  const std::string name = fmt::format("{}\n{}", title, doc.created);
  const std::uint64_t h1 = fnv1a(name, 0xcbf29ce484222325ULL);
  // The first basis with its two 32-bit halves swapped.
  const std::uint64_t h2 = fnv1a(name, 0x84222325cbf29ce4ULL);
  // Lays the hashes out as a UUID with version digit 5 and variant bits 10. With h1 =
  // 0x0123456789abcdef and h2 = 0xfedcba9876543210 the result ends in
  // 01234567-89ab-5def-bedc-ba9876543210.
  return fmt::format("urn:uuid:{:08x}-{:04x}-{:04x}-{:04x}-{:012x}", h1 >> 32, (h1 & 0xffffffffULL) >> 16,
                     (h1 & 0xfffULL) | 0x5000, ((h2 >> 48) & 0x3fffULL) | 0x8000, h2 & 0xffffffffffffULL);
}

std::string modified(std::int64_t created, std::int64_t modified_time, std::optional<std::int64_t> override_time) {
  std::int64_t t = 0;
  // An override is taken whatever its value, also 0 or negative, while the document's own times
  // count only when positive. The last resort is a fixed date rather than the clock, so equal
  // input gives equal output.
  if (override_time)
    t = *override_time;
  else if (modified_time > 0)
    t = modified_time;
  else if (created > 0)
    t = created;
  else
    return "2026-01-01T00:00:00Z";
  const doc::time::UtcParts p = doc::time::utc_parts(t);
  const std::uint32_t s = p.seconds_of_day;
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", p.date.year, p.date.month, p.date.day, s / 3600,
                     s / 60 % 60, s % 60);
}

// Both exports pass the raw language option, not the checked tag: "de_DE" gives "und" from
// language_tag but still "Inhalt" here. Three-letter codes such as "deu" get the English title.
std::string contents_title(std::string_view language) {
  const std::string_view first = language.substr(0, language.find_first_of("-_"));
  const std::string code = base::ascii_lowered(first);
  if (code.size() == 2) {
    if (code == "nl") return "Inhoud";
    if (code == "de") return "Inhalt";
    if (code == "fr") return "Table des matières";
    if (code == "es" || code == "pt") return "Índice";
    if (code == "it") return "Indice";
    if (code == "ja") return "目次";
    if (code == "zh") return "目录";
  }
  return "Contents";
}

// Identifier, title and author are escaped here; the other arguments are inserted as they come and
// must be finished markup. The prefix brings its own leading blank and the extra metadata its own
// line feed.
std::string package_opf(std::string_view language, std::string_view prefix, std::string_view identifier,
                        std::string_view title, const std::optional<std::string>& author, std::string_view modified,
                        std::string_view extra_metadata, std::string_view manifest, std::string_view spine) {
  const std::string creator = author ? fmt::format("<dc:creator>{}</dc:creator>", xml_text(*author)) : std::string();
  return fmt::format(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" unique-identifier=\"bookid\" "
      "xml:lang=\"{}\"{}>\n"
      "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
      "<dc:identifier id=\"bookid\">{}</dc:identifier>\n"
      "<dc:title>{}</dc:title>\n"
      "<dc:language>{}</dc:language>{}\n"
      "<meta property=\"dcterms:modified\">{}</meta>{}\n"
      "<meta name=\"generator\" content=\"Pellam Layout\"/>\n"
      "</metadata>\n<manifest>\n{}</manifest>\n<spine>\n{}</spine>\n</package>\n",
      language, prefix, xml_text(identifier), xml_text(title), language, creator, modified, extra_metadata, manifest,
      spine);
}

std::expected<doc::Bytes, EpubError> write_package(std::string_view opf, std::string_view nav,
                                                   std::span<const PackageEntry> entries) {
  std::size_t expected = k_mimetype.size() + k_container.size() + opf.size() + nav.size();
  for (const PackageEntry& e : entries) expected += e.data.size() + e.path.size() + 128;
  format::ZipWriter zip(expected);
  const auto add = [&](const std::string& name, std::span<const std::uint8_t> data,
                       bool stored) -> std::expected<void, EpubError> {
    // The writer's flag has the opposite sense of the entry's.
    if (auto added = zip.add(name, data, !stored); !added) return std::unexpected(EpubError(added.error()));
    return {};
  };
  // The EPUB container format requires this entry to be first in the archive and uncompressed.
  if (auto r = add("mimetype", bytes_of(k_mimetype), true); !r) return std::unexpected(r.error());
  if (auto r = add("META-INF/container.xml", bytes_of(k_container), false); !r) return std::unexpected(r.error());
  if (auto r = add("OEBPS/content.opf", bytes_of(opf), false); !r) return std::unexpected(r.error());
  if (auto r = add("OEBPS/nav.xhtml", bytes_of(nav), false); !r) return std::unexpected(r.error());
  // Paths are written as given, so each entry must carry its OEBPS/ prefix itself. The first
  // failure ends the export without a partial archive.
  for (const PackageEntry& e : entries)
    if (auto r = add(e.path, e.data, e.stored); !r) return std::unexpected(r.error());
  auto done = zip.finish();
  if (!done) return std::unexpected(EpubError(done.error()));
  return std::move(*done);
}

// The one error returned is that of write_package; images without alternative text and warnings do
// not stop the export but travel with the package.
std::expected<Package, EpubError> export_epub(const doc::Document& doc, const EpubOptions& options) {
  // 1. to 3.
  const std::string title = options.title ? *options.title : doc.metadata_title();
  const std::string id = identifier(doc, options.book_identifier, title);
  const std::string when = modified(doc.created, doc.modified, options.modified_at);
  // 4.
  Body body = body_html(doc, true, options.split, {}, options.to_png);
  // 5.
  const std::string language = language_tag(options.language);
  const std::string escaped_title = xml_text(title);
  // 6.
  const std::vector<std::string> pieces = split_chapters(body.body);
  std::vector<std::string> chapters;
  chapters.reserve(pieces.size());
  for (const std::string& piece : pieces) chapters.push_back(chapter_document(language, escaped_title, piece));
  // 7.
  AnchorMap anchors;
  // All chapters are mapped before any link is rewritten, since a link may point to a later
  // chapter.
  for (std::size_t k = 0; k < chapters.size(); ++k) map_anchors(chapters[k], chapter_file(k), anchors);
  // 8.
  for (std::size_t k = 0; k < chapters.size(); ++k) chapters[k] = link_across_chapters(chapters[k], chapter_file(k), anchors);
  // 9.
  std::string list = nav_list(body.toc, anchors);
  // A navigation list may not be empty in EPUB, so a book without entries gets one link to its
  // first chapter, which exists even when the body has no text.
  if (list.empty()) list = fmt::format("<li><a href=\"content.xhtml\">{}</a></li>", escaped_title);
  // 10.
  const std::string heading = xml_text(options.toc_title && !blank_option(*options.toc_title)
                                           ? *options.toc_title
                                           : contents_title(options.language));
  // 11.
  const std::string nav = fmt::format(
      "{} xml:lang=\"{}\">\n<head><meta charset=\"utf-8\"/><title>{}</title></head>\n"
      "<body><nav epub:type=\"toc\" id=\"toc\"><h1>{}</h1><ol>{}</ol></nav></body>\n</html>\n",
      k_xhtml_root, language, escaped_title, heading, list);
  // 12.
  std::string manifest =
      "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>\n"
      "<item id=\"css\" href=\"style.css\" media-type=\"text/css\"/>\n";
  std::string spine;
  for (std::size_t k = 0; k < chapters.size(); ++k) {
    // Ids follow the file names: k = 0 is "content", k = 1 is "content2" for content2.xhtml.
    const std::string item = k == 0 ? std::string("content") : fmt::format("content{}", k + 1);
    manifest += fmt::format("<item id=\"{}\" href=\"{}\" media-type=\"application/xhtml+xml\"/>\n", item, chapter_file(k));
    spine += fmt::format("<itemref idref=\"{}\"/>\n", item);
  }
  std::size_t n = 0;
  for (const auto& [path, file] : body.assets)
    manifest += fmt::format("<item id=\"img{}\" href=\"{}\" media-type=\"{}\"/>\n", n++, xml_attr(path),
                            xml_attr(file.media_type));
  std::vector<FontFile> font_files;
  // font_files keeps the indices of options.fonts, which the entries below rely on to pair path
  // and data.
  for (std::size_t i = 0; i < options.fonts.size(); ++i) {
    font_files.push_back(font_file(i, options.fonts[i]));
    manifest += fmt::format("<item id=\"font{}\" href=\"{}\" media-type=\"{}\"/>\n", i, xml_attr(font_files[i].path),
                            font_files[i].media_type);
  }
  // The presence test must come first, as the cover is dereferenced after it. A cover without the
  // JPEG signature is named and declared as PNG.
  const bool jpeg_cover = options.cover && is_jpeg(*options.cover);
  const std::string_view cover_path = jpeg_cover ? "images/cover.jpg" : "images/cover.png";
  if (options.cover) {
    manifest += fmt::format("<item id=\"cover-img\" href=\"{}\" media-type=\"{}\" properties=\"cover-image\"/>\n",
                            cover_path, jpeg_cover ? "image/jpeg" : "image/png");
    manifest += "<item id=\"cover\" href=\"cover.xhtml\" media-type=\"application/xhtml+xml\"/>\n";
    // Put in front, so that the cover opens the reading order although the chapters were listed
    // before it.
    spine = "<itemref idref=\"cover\"/>\n" + spine;
  }
  // 13.
  const std::optional<std::string> author = options.author ? options.author : doc.metadata_author();
  const std::string opf = package_opf(language, "", id, title, author, when, "", manifest, spine);
  // 14.
  const std::string css = stylesheet_with(doc, options.generic_families, options.fonts);
  // 15.
  std::vector<PackageEntry> entries;
  entries.push_back({"OEBPS/style.css", bytes_of(css), false});
  for (std::size_t k = 0; k < chapters.size(); ++k)
    entries.push_back({"OEBPS/" + chapter_file(k), bytes_of(chapters[k]), false});
  // Assets are stored uncompressed, unlike the style sheet, chapters and fonts.
  for (const auto& [path, file] : body.assets) entries.push_back({"OEBPS/" + path, *file.bytes, true});
  for (std::size_t i = 0; i < options.fonts.size(); ++i)
    entries.push_back({"OEBPS/" + font_files[i].path, options.fonts[i].data, false});
  // Declared outside the block below, because its entry still points at it when the archive is
  // written.
  std::string cover_page;
  if (options.cover) {
    cover_page = fmt::format(
        "{} xml:lang=\"{}\">\n<head><meta charset=\"utf-8\"/><title>{}</title><style>body{{margin:0;text-align:center}} "
        "img{{max-width:100%;max-height:100vh}}</style></head>\n<body epub:type=\"cover\"><img src=\"{}\" "
        "alt=\"{}\"/></body>\n</html>\n",
        k_xhtml_root, language, escaped_title, cover_path, xml_attr(title));
    entries.push_back({fmt::format("OEBPS/{}", cover_path), *options.cover, true});
    entries.push_back({"OEBPS/cover.xhtml", bytes_of(cover_page), false});
  }
  // 16.
  auto bytes = write_package(opf, nav, entries);
  if (!bytes) return std::unexpected(bytes.error());
  return Package{std::move(*bytes), std::move(body.images_without_alt), std::move(body.warnings)};
}

}  // namespace vt::epub
