// The SVG bounds: gzip inflation and the streaming preflight that every document, and every
// embedded SVG image in it, must pass before the parser sees it.
#include "images/svg.h"

#include <libxml/xmlreader.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>

#include "base/ascii.h"
#include "base/base64.h"
#include "base/utf8.h"
#include "images/codec.h"
#include "images/images.h"

namespace vt::images {

namespace {

constexpr std::string_view k_xinclude_2001 = "http://www.w3.org/2001/XInclude";
constexpr std::string_view k_xinclude_2003 = "http://www.w3.org/2003/XInclude";
constexpr std::string_view k_xlink = "http://www.w3.org/1999/xlink";
constexpr std::size_t k_max_families = 256;

std::string_view sv(const xmlChar* s) { return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view{}; }

bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_xml_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_xml_space(s.back())) s.remove_suffix(1);
  return s;
}

/// The prolog, read raw (the pull reader hides the document type's text): true when a document
/// type declaration holds "[" outside quotes.
bool internal_subset(std::string_view t) {
  std::size_t i = 0;
  if (t.starts_with("\xEF\xBB\xBF")) i = 3;
  for (;;) {
    while (i < t.size() && is_xml_space(t[i])) ++i;
    if (t.compare(i, 2, "<?") == 0) {
      const std::size_t e = t.find("?>", i + 2);
      if (e == std::string_view::npos) return false;
      i = e + 2;
    } else if (t.compare(i, 4, "<!--") == 0) {
      const std::size_t e = t.find("-->", i + 4);
      if (e == std::string_view::npos) return false;
      i = e + 3;
    } else if (t.compare(i, 9, "<!DOCTYPE") == 0) {
      char quote = 0;
      for (std::size_t j = i + 9; j < t.size(); ++j) {
        const char c = t[j];
        if (quote) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '[') {
          return true;
        } else if (c == '>') {
          return false;
        }
      }
      return false;
    } else {
      return false;
    }
  }
}

/// Family names of a CSS "font-family" value list (quotes removed, generic families kept).
void add_families(std::string_view list, std::set<std::string>& out) {
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(',', start);
    if (end == std::string_view::npos) end = list.size();
    std::string_view name = trim(list.substr(start, end - start));
    if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') && name.back() == name.front())
      name = name.substr(1, name.size() - 2);
    name = trim(name);
    if (!name.empty() && out.size() < k_max_families) out.emplace(name);
    start = end + 1;
  }
}

/// Every "font-family:" declaration in CSS text (style attributes and style elements).
void css_families(std::string_view css, std::set<std::string>& out) {
  static constexpr std::string_view key = "font-family";
  for (std::size_t at = css.find(key); at != std::string_view::npos; at = css.find(key, at + key.size())) {
    std::size_t i = at + key.size();
    while (i < css.size() && is_xml_space(css[i])) ++i;
    if (i >= css.size() || css[i] != ':') continue;
    const std::size_t end = css.find_first_of(";}!", i + 1);
    add_families(css.substr(i + 1, end == std::string_view::npos ? std::string_view::npos : end - i - 1), out);
  }
}

std::vector<std::uint8_t> percent_decode(std::string_view s) {
  std::vector<std::uint8_t> out;
  out.reserve(s.size());
  constexpr auto hex = base::ascii_hex_value;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
      out.push_back(static_cast<std::uint8_t>(hex(s[i + 1]) * 16 + hex(s[i + 2])));
      i += 2;
    } else {
      out.push_back(static_cast<std::uint8_t>(s[i]));
    }
  }
  return out;
}

bool known_raster(SvgBytesView b) {
  const auto f = codec::guess_format(b);
  return f == codec::Format::png || f == codec::Format::jpeg || f == codec::Format::gif || f == codec::Format::webp;
}

/// A data URL of an image: true when the parser may have it. Embedded SVG, and anything else that
/// could be taken for SVG, goes through the same checks one level deeper; what those documents
/// name and write is added to `report` so that their fonts are there too.
bool data_url_allowed(std::string_view url, int nesting, SvgPreflight& report) {
  const std::size_t comma = url.find(',');
  if (comma == std::string_view::npos) return false;
  const std::string meta = base::ascii_lowered(url.substr(5, comma - 5));
  const bool base64 = meta.ends_with(";base64");
  std::string media(trim(meta.substr(0, meta.find(';'))));
  if (media.empty()) media = "text/plain";
  const std::string_view payload = url.substr(comma + 1);
  const std::vector<std::uint8_t> bytes = base64 ? base::base64_decode(payload) : percent_decode(payload);
  // librsvg hands SVG to its own loader by media type, and sniffs text/plain; gdk-pixbuf's SVG
  // loader could take SVG under other names, so bytes that look like SVG or gzip are checked too.
  const bool gz = bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B;
  const bool check = media == "image/svg+xml" || (media == "text/plain" && !known_raster(bytes)) || gz || is_svg(bytes);
  if (!check) return true;
  if (nesting + 1 > k_svg_max_nesting) return false;
  const auto inner = svg_data(bytes);
  if (!inner) return false;
  report.embedded_bytes += inner->bytes().size();
  if (report.embedded_bytes > k_svg_max_bytes) return false;
  SvgPreflight sub = svg_preflight_report(inner->bytes(), nesting + 1);
  report.embedded_bytes += sub.embedded_bytes;
  report.embedded_events += sub.events + sub.embedded_events;
  if (report.embedded_bytes > k_svg_max_bytes || report.embedded_events > k_svg_max_events) return false;
  // The inner document cannot be rewritten (it is encoded inside this one): any image it leaves
  // out leaves it out.
  if (!sub.ok || !sub.left_out.empty()) return false;
  for (const auto& f : sub.families)
    if (report.families.size() < k_max_families) report.families.insert(f);
  for (const char32_t c : sub.characters)
    if (report.characters.size() < k_svg_max_characters) report.characters.insert(c);
  return true;
}

void silent(void*, xmlError*) {}

/// The same test in the preflight and in the rewrite, so that both count the same references.
bool is_data_href(std::string_view name, std::string_view ns, std::string_view value) {
  return name == "href" && (ns.empty() || ns == k_xlink) && base::ascii_istarts_with(trim(value), "data:");
}

bool is_image(std::string_view local) { return local == "image" || local == "feImage"; }

void empty_references(xmlNode* node, const std::vector<std::size_t>& left_out, std::size_t& counter) {
  for (; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    if (is_image(sv(node->name))) {
      for (xmlAttr* a = node->properties; a; a = a->next) {
        xmlChar* v = xmlNodeGetContent(reinterpret_cast<xmlNode*>(a));
        const bool data = is_data_href(sv(a->name), a->ns ? sv(a->ns->href) : std::string_view{}, sv(v));
        xmlFree(v);
        if (!data) continue;
        if (std::ranges::binary_search(left_out, counter)) xmlNodeSetContent(reinterpret_cast<xmlNode*>(a), nullptr);
        ++counter;
      }
    }
    empty_references(node->children, left_out, counter);
  }
}

}  // namespace

std::optional<SvgData> svg_data(SvgBytesView data) {
  if (data.size() > k_svg_max_bytes) return std::nullopt;
  if (data.size() < 2 || data[0] != 0x1F || data[1] != 0x8B) return SvgData(data);
  z_stream z{};
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return std::nullopt;
  std::unique_ptr<z_stream, decltype(&inflateEnd)> guard(&z, inflateEnd);
  std::vector<std::uint8_t> out;
  std::uint8_t chunk[65536];
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  for (;;) {
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    const int rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) return std::nullopt;
    const std::size_t got = sizeof chunk - z.avail_out;
    // At most one byte past the limit is ever kept: that byte is the refusal.
    if (out.size() + got > k_svg_max_bytes) return std::nullopt;
    out.insert(out.end(), chunk, chunk + got);
    if (rc == Z_STREAM_END) break;
    if (got == 0 && z.avail_in == 0) return std::nullopt;  // truncated stream
  }
  return SvgData(std::move(out));
}

SvgPreflight svg_preflight_report(SvgBytesView bytes, int nesting) {
  SvgPreflight r;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (bytes.size() > k_svg_max_bytes || !base::utf8::is_valid(text) || internal_subset(text)) return r;
  xmlTextReaderPtr reader = xmlReaderForMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, XML_PARSE_NONET);
  if (!reader) return r;
  std::unique_ptr<xmlTextReader, decltype(&xmlFreeTextReader)> guard(reader, xmlFreeTextReader);
  xmlTextReaderSetStructuredErrorHandler(reader, silent, nullptr);
  int depth = 0;
  bool in_style = false;
  for (;;) {
    const int rc = xmlTextReaderRead(reader);
    if (rc < 0) return r;
    if (rc == 0) break;
    if (++r.events >= k_svg_max_events) return r;
    switch (xmlTextReaderNodeType(reader)) {
      case XML_READER_TYPE_ELEMENT: {
        const bool empty = xmlTextReaderIsEmptyElement(reader) == 1;
        if (empty ? depth >= k_svg_max_depth : depth + 1 > k_svg_max_depth) return r;
        const std::string_view ns = sv(xmlTextReaderConstNamespaceUri(reader));
        if (ns == k_xinclude_2001 || ns == k_xinclude_2003) return r;
        const std::string local(sv(xmlTextReaderConstLocalName(reader)));
        const bool image = is_image(local);
        while (xmlTextReaderMoveToNextAttribute(reader) == 1) {
          const std::string_view name = sv(xmlTextReaderConstLocalName(reader));
          const std::string_view ans = sv(xmlTextReaderConstNamespaceUri(reader));
          const std::string_view value = sv(xmlTextReaderConstValue(reader));
          if (name == "font-family" && ans.empty()) add_families(value, r.families);
          if (name == "style" && ans.empty()) css_families(value, r.families);
          if (!is_data_href(name, ans, value)) continue;
          if (!image) {
            if (local != "a") return r;  // only images load data here; anything else is refused
            continue;
          }
          if (!data_url_allowed(trim(value), nesting, r)) r.left_out.push_back(r.data_images);
          ++r.data_images;
        }
        xmlTextReaderMoveToElement(reader);
        if (!empty) ++depth;
        in_style = !empty && local == "style";
        break;
      }
      case XML_READER_TYPE_END_ELEMENT:
        if (depth == 0) return r;
        --depth;
        in_style = false;
        break;
      case XML_READER_TYPE_TEXT:
      case XML_READER_TYPE_CDATA:
      case XML_READER_TYPE_SIGNIFICANT_WHITESPACE: {
        const std::string_view value = sv(xmlTextReaderConstValue(reader));
        if (in_style) css_families(value, r.families);
        for (std::size_t i = 0; i < value.size();) {
          const auto d = base::utf8::decode(value, i);
          if (d.length == 0) break;
          if (r.characters.size() < k_svg_max_characters) r.characters.insert(d.code_point);
          i += d.length;
        }
        break;
      }
      default: break;  // comments, declarations, processing instructions, entity references
    }
  }
  r.ok = depth == 0;
  return r;
}

bool svg_preflight(SvgBytesView bytes) { return svg_preflight_report(bytes).ok; }

std::optional<std::vector<std::uint8_t>> svg_without(SvgBytesView bytes, const std::vector<std::size_t>& left_out) {
  xmlDocPtr doc = xmlReadMemory(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), nullptr,
                                nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) return std::nullopt;
  std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> guard(doc, xmlFreeDoc);
  std::size_t counter = 0;
  empty_references(xmlDocGetRootElement(doc), left_out, counter);
  xmlChar* out = nullptr;
  int size = 0;
  xmlDocDumpMemory(doc, &out, &size);
  if (!out || size < 0) return std::nullopt;
  std::vector<std::uint8_t> copy(out, out + size);
  xmlFree(out);
  return copy;
}

}  // namespace vt::images
