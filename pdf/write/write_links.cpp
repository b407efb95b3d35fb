// Link annotations and the outline, written when the document is finished.

#include "pdf/write/write_links.h"

#include <cstdint>
#include <string>

#include "base/ascii.h"
#include "pdf/write/write.h"
#include "pdf/write/write_internal.h"

namespace vt::pdf::write {

// Turns the link and outline descriptions of a document into PDF objects, and holds two text
// helpers for addresses. The entry point is write_navigation, which needs the complete page list,
// because page targets are indexes into it. It builds each page's annotations through
// link_annotation; outline_entries then recurses through the outline, if there is one, and chains
// its items. Both rely on destination, which does no bounds check, so targets past the last page
// are dropped before it is called. A web address passes through uri_ascii as its action is
// written, while script_scheme only reports and changes nothing.
std::string uri_ascii(std::string_view uri) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(uri.size());
  for (const char ch : uri) {
    // Unsigned, so that bytes from 0x80 up compare and index as 128 to 255. An é in UTF-8 is C3 A9
    // and leaves as %C3%A9; a space leaves as %20.
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c >= 0x7F) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += ch;
    }
  }
  return out;
}

std::optional<std::string> script_scheme(std::string_view uri) {
  std::string scheme;
  bool started = false;
  for (const char ch : uri) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\t' || c == '\n' || c == '\r') continue;
    // Spaces are skipped only before the first kept character. A later one stays in the scheme, so
    // "java script:" matches nothing, while " JavaScript:" is found.
    if (!started && c <= 0x20) continue;
    started = true;
    if (c == ':') break;
    // No scheme is longer than the longest refused one; stop reading early.
    if (scheme.size() > 16) return std::nullopt;
    scheme += base::ascii_lower(char(c));
  }
  for (const std::string_view refused : {"javascript", "vbscript", "data"}) {
    if (scheme == refused) return scheme;
  }
  return std::nullopt;
}

namespace {

// Takes the fourth number of the page's own /MediaBox, the upper edge, which is the height for a
// box starting at y 0. Without a four-entry array the result is 0, not an error.
double page_height(QPDFObjectHandle page) {
  auto box = page.getKey("/MediaBox");
  return box.isArray() && box.getArrayNItems() == 4 ? box.getArrayItem(3).getNumericValue() : 0;
}

/// [page /XYZ 0 height null]: the page's top-left corner, zoom unchanged.
QPDFObjectHandle destination(const std::vector<QPDFObjectHandle>& pages, std::size_t page) {
  auto d = QPDFObjectHandle::newArray();
  d.appendItem(pages[page]);
  d.appendItem(name("XYZ"));
  d.appendItem(QPDFObjectHandle::newInteger(0));
  d.appendItem(real(page_height(pages[page])));
  d.appendItem(QPDFObjectHandle::newNull());
  return d;
}

// One outline level as its parent needs it. Both handles stay null when no entry was written,
// which callers test before they set /First and /Last.
struct Entries {
  QPDFObjectHandle first = QPDFObjectHandle::newNull(), last = QPDFObjectHandle::newNull();
  /// The entries below, every level open.
  std::int64_t count = 0;
};

// Each call returns the sum over its level and all levels below. For A with two children followed
// by a childless B, the call for A's children returns 2, A gets /Count 2, and the top level
// returns (1 + 2) + 1 = 4.
Entries outline_entries(QPDF& pdf, QPDFObjectHandle parent, const std::vector<OutlineNode>& nodes,
                        const std::vector<QPDFObjectHandle>& pages) {
  Entries out;
  for (const auto& node : nodes) {
    // Skips the whole branch: the children of an entry without a valid page are not written
    // either.
    if (node.page >= pages.size()) continue;
    // Indirect from the start, because siblings and children refer to the item through /Prev,
    // /Next and /Parent.
    auto item = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    item.replaceKey("/Title", text_string(node.title));
    item.replaceKey("/Parent", parent);
    item.replaceKey("/Dest", destination(pages, node.page));
    if (out.last.isNull()) {
      out.first = item;
    } else {
      out.last.replaceKey("/Next", item);
      item.replaceKey("/Prev", out.last);
    }
    out.last = item;
    Entries below = outline_entries(pdf, item, node.children, pages);
    if (!below.first.isNull()) {
      item.replaceKey("/First", below.first);
      item.replaceKey("/Last", below.last);
      item.replaceKey("/Count", QPDFObjectHandle::newInteger(below.count));
    }
    out.count += 1 + below.count;
  }
  return out;
}

QPDFObjectHandle link_annotation(QPDF& pdf, const LinkAnnotation& link, const std::vector<QPDFObjectHandle>& pages,
                                 double height) {
  auto a = QPDFObjectHandle::newDictionary();
  a.replaceKey("/Type", name("Annot"));
  a.replaceKey("/Subtype", name("Link"));
  // PDF space runs upwards from the page's bottom-left corner.
  auto rect = QPDFObjectHandle::newArray();
  // Flipping swaps the order of top and bottom. With height 842, top 100 and bottom 120, the
  // rectangle runs from y 722 up to y 742, lower edge first.
  for (double v : {double(link.left), height - double(link.bottom), double(link.right), height - double(link.top)})
    rect.appendItem(real(v));
  a.replaceKey("/Rect", rect);
  // Printable, as PDF/A requires of every annotation; links never draw a border of their own.
  a.replaceKey("/F", QPDFObjectHandle::newInteger(4));
  a.replaceKey("/Border", QPDFObjectHandle::parse("[0 0 0]"));
  if (!link.alt.empty()) a.replaceKey("/Contents", text_string(link.alt));
  if (const auto* uri = std::get_if<UriTarget>(&link.target)) {
    auto action = QPDFObjectHandle::newDictionary();
    action.replaceKey("/S", name("URI"));
    action.replaceKey("/URI", QPDFObjectHandle::newString(uri_ascii(uri->uri)));
    a.replaceKey("/A", action);
  } else {
    a.replaceKey("/Dest", destination(pages, std::get<PageTarget>(link.target).page));
  }
  return pdf.makeIndirectObject(a);
}

}  // namespace

namespace detail {

void write_navigation(QPDF& pdf, QPDFObjectHandle root, const std::vector<QPDFObjectHandle>& pages,
                      const std::vector<std::vector<LinkAnnotation>>& links,
                      const std::optional<std::vector<OutlineNode>>& outline) {
  for (std::size_t i = 0; i < links.size() && i < pages.size(); ++i) {
    auto annots = QPDFObjectHandle::newArray();
    const double height = page_height(pages[i]);
    for (const auto& link : links[i]) {
      const auto* to = std::get_if<PageTarget>(&link.target);
      // The target must be checked before link_annotation, which would index past the end of the
      // page list.
      if (to && to->page >= pages.size()) continue;
      annots.appendItem(link_annotation(pdf, link, pages, height));
    }
    // Inline: the form-field update appends its own annotations to this array.
    if (annots.getArrayNItems() > 0) QPDFObjectHandle(pages[i]).replaceKey("/Annots", annots);
  }
  if (!outline) return;
  auto top = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
  top.replaceKey("/Type", name("Outlines"));
  Entries entries = outline_entries(pdf, top, *outline, pages);
  // When every entry was dropped, the catalog still gets an /Outlines dictionary, with /Count 0
  // and neither /First nor /Last.
  if (!entries.first.isNull()) {
    top.replaceKey("/First", entries.first);
    top.replaceKey("/Last", entries.last);
  }
  top.replaceKey("/Count", QPDFObjectHandle::newInteger(entries.count));
  root.replaceKey("/Outlines", top);
}

}  // namespace detail

}  // namespace vt::pdf::write
