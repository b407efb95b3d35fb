// Any bytes through `xml_text`, `xml_attr` and `story_markup` give markup that libxml2 reads as
// well-formed inside an element and inside attributes of either quote, and the element's text and
// the attribute values read back as the input less what the escaping drops.

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "epub/markup.h"

namespace {

/// What a reader gives back for escaped text: line ends normalised, and in an attribute value
/// tab, line feed and carriage return read as blanks.
std::string normalised(std::string_view escaped, bool attribute) {
  std::string out;
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    const char c = escaped[i];
    if (c == '&') {
      const std::size_t end = escaped.find(';', i);
      const std::string_view entity = escaped.substr(i, end - i + 1);
      out += entity == "&lt;" ? "<" : entity == "&gt;" ? ">" : entity == "&amp;" ? "&" : entity == "&quot;" ? "\""
             : entity == "&apos;" ? "'" : "\xC2\xAD";
      i = end;
    } else if (c == '\r') {
      if (i + 1 < escaped.size() && escaped[i + 1] == '\n') ++i;
      out += attribute ? ' ' : '\n';
    } else if (attribute && (c == '\t' || c == '\n')) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

std::string text_of(xmlNode* node) {
  std::string out;
  for (xmlNode* n = node->children; n; n = n->next)
    if (n->type == XML_TEXT_NODE && n->content) out += reinterpret_cast<const char*>(n->content);
  return out;
}

std::string attr_of(xmlNode* node, const char* name) {
  xmlChar* v = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  if (!v) std::abort();
  std::string out(reinterpret_cast<const char*>(v));
  xmlFree(v);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  xmlInitParser();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string text = vt::epub::xml_text(input), attr = vt::epub::xml_attr(input);
  const std::string doc = "<r a=\"" + attr + "\" b='" + attr + "'>" + text + "<s>" + vt::epub::story_markup(input) +
                          "</s></r>";
  xmlDoc* parsed = xmlReadMemory(doc.data(), static_cast<int>(doc.size()), "markup.xml", "UTF-8",
                                 XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
  if (!parsed) std::abort();
  xmlNode* root = xmlDocGetRootElement(parsed);
  if (text_of(root) != normalised(text, false)) std::abort();
  if (attr_of(root, "a") != normalised(attr, true) || attr_of(root, "b") != normalised(attr, true)) std::abort();
  xmlFreeDoc(parsed);
  return 0;
}
