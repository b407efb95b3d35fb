// DTD validation: the XML text read into a tree of element names, attribute names and text flags
// with libxml2's pull reader, then each element checked against its declaration.

#include <climits>
#include <memory>
#include <optional>
#include <unordered_map>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <libxml/xmlreader.h>

#include "base/json.h"
#include "base/utf8.h"
#include "engine/dtd/dtd_internal.h"

namespace vt::engine::dtd {
namespace {

struct Node {
  std::string name;
  std::vector<std::string> attributes;
  std::vector<Node> children;
  bool holds_text = false;
};

/// The reader's last error of error level or worse, for the message of a failed read.
struct ErrorSink {
  std::string message;
  bool fatal = false;
};

#if LIBXML_VERSION >= 21200
void on_error(void* arg, const xmlError* error) {
#else
void on_error(void* arg, xmlErrorPtr error) {
#endif
  auto& sink = *static_cast<ErrorSink*>(arg);
  if (error == nullptr || error->level < XML_ERR_ERROR) return;
  // A fatal error ends the reading; an earlier recoverable one must not stand in for it.
  if (sink.fatal && error->level != XML_ERR_FATAL) return;
  std::string_view text = error->message ? error->message : "unreadable XML";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  sink.message = text;
  sink.fatal = error->level == XML_ERR_FATAL;
}

struct ReaderFree {
  void operator()(xmlTextReaderPtr reader) const { xmlFreeTextReader(reader); }
};

std::string_view as_view(const xmlChar* text) {
  return text ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

bool has_non_blank(std::string_view text) {
  return text.find_first_not_of(" \t\n\r") != std::string_view::npos;
}

Node make_node(xmlTextReaderPtr reader) {
  Node node;
  node.name = as_view(xmlTextReaderConstName(reader));
  if (xmlTextReaderHasAttributes(reader) == 1) {
    while (xmlTextReaderMoveToNextAttribute(reader) == 1)
      node.attributes.emplace_back(as_view(xmlTextReaderConstName(reader)));
    xmlTextReaderMoveToElement(reader);
  }
  return node;
}

/// Where the root element ends, found by a light scan of tags, comments, processing instructions,
/// CDATA sections and the document type declaration, so that the reader is never given what follows
/// (libxml2 parses ahead and would report faults past the root). Exact on well-formed text; on other
/// text the reader reports the fault either way.
struct RootScan {
  std::size_t end = std::string_view::npos;  ///< just after the root's end; npos: not found
  bool has_element = false;                  ///< whether any start tag was seen
};

RootScan scan_root(std::string_view x) {
  RootScan scan;
  constexpr auto npos = std::string_view::npos;
  // The ">" closing a tag or declaration that starts at `at`, outside quotes; in a declaration,
  // bracketed parts (an internal subset) with their comments and processing instructions too.
  auto tag_end = [&](std::size_t at, bool declaration) -> std::size_t {
    int brackets = 0;
    for (std::size_t i = at; i < x.size(); ++i) {
      const char c = x[i];
      if (c == '"' || c == '\'') {
        i = x.find(c, i + 1);
        if (i == npos) return npos;
      } else if (declaration && x.compare(i, 4, "<!--") == 0) {
        i = x.find("-->", i + 4);
        if (i == npos) return npos;
        i += 2;
      } else if (declaration && x.compare(i, 2, "<?") == 0) {
        i = x.find("?>", i + 2);
        if (i == npos) return npos;
        i += 1;
      } else if (declaration && c == '[') {
        ++brackets;
      } else if (declaration && c == ']') {
        --brackets;
      } else if (c == '>' && brackets <= 0) {
        return i;
      }
    }
    return npos;
  };
  std::size_t depth = 0;
  for (std::size_t i = x.find('<'); i != npos && i < x.size(); i = x.find('<', i)) {
    std::size_t close;
    if (x.compare(i, 4, "<!--") == 0) {
      close = x.find("-->", i + 4);
      if (close == npos) return scan;
      i = close + 3;
    } else if (x.compare(i, 2, "<?") == 0) {
      close = x.find("?>", i + 2);
      if (close == npos) return scan;
      i = close + 2;
    } else if (x.compare(i, 9, "<![CDATA[") == 0) {
      close = x.find("]]>", i + 9);
      if (close == npos) return scan;
      i = close + 3;
    } else if (x.compare(i, 2, "<!") == 0) {
      close = tag_end(i + 2, true);
      if (close == npos) return scan;
      i = close + 1;
    } else if (x.compare(i, 2, "</") == 0) {
      close = x.find('>', i + 2);
      if (close == npos || depth == 0) return scan;
      i = close + 1;
      if (--depth == 0) {
        scan.end = i;
        return scan;
      }
    } else {
      scan.has_element = true;
      close = tag_end(i + 1, false);
      if (close == npos) return scan;
      i = close + 1;
      if (x[close - 1] != '/') {
        ++depth;
      } else if (depth == 0) {
        scan.end = i;
        return scan;
      }
    }
  }
  return scan;
}

/// The root element, or the text of the failure that stopped the reading before its end.
std::expected<Node, std::string> read_tree(std::string_view xml) {
  static const bool initialised = (xmlInitParser(), true);
  (void)initialised;
  const RootScan scan = scan_root(xml);
  if (scan.end != std::string_view::npos) xml = xml.substr(0, scan.end);
  if (xml.size() > static_cast<std::size_t>(INT_MAX))
    return std::unexpected(std::string("the text is larger than 2 GiB"));
  ErrorSink sink;
  // No entity substitution, no DTD loading or validation, no network; libxml2's depth cap stays.
  const std::unique_ptr<xmlTextReader, ReaderFree> reader(
      xmlReaderForMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET));
  if (!reader) return std::unexpected(std::string("the reader could not start"));
  xmlTextReaderSetStructuredErrorHandler(reader.get(), on_error, &sink);
  std::vector<Node> open;
  int status;
  while ((status = xmlTextReaderRead(reader.get())) == 1) {
    switch (xmlTextReaderNodeType(reader.get())) {
      case XML_READER_TYPE_ELEMENT: {
        const bool empty = xmlTextReaderIsEmptyElement(reader.get()) == 1;
        Node node = make_node(reader.get());
        if (!empty) {
          open.push_back(std::move(node));
        } else if (open.empty()) {
          return node;
        } else {
          open.back().children.push_back(std::move(node));
        }
        break;
      }
      case XML_READER_TYPE_END_ELEMENT: {
        if (open.empty()) return std::unexpected(std::string("unbalanced end tag"));
        Node node = std::move(open.back());
        open.pop_back();
        if (open.empty()) return node;
        open.back().children.push_back(std::move(node));
        break;
      }
      case XML_READER_TYPE_TEXT:
        if (!open.empty() && has_non_blank(as_view(xmlTextReaderConstValue(reader.get()))))
          open.back().holds_text = true;
        break;
      case XML_READER_TYPE_CDATA:
      case XML_READER_TYPE_ENTITY_REFERENCE:
        if (!open.empty()) open.back().holds_text = true;
        break;
      default:
        break;
    }
  }
  // Text holding no element at all ran out before a root, whatever the reader made of it.
  if (status < 0 && scan.has_element) {
    return std::unexpected(sink.message.empty() ? std::string("unreadable XML") : sink.message);
  }
  return std::unexpected(std::string("no root element"));
}

/// What `check` needs of the DTD: the first declaration of each name and its compiled matcher.
class Checker {
 public:
  explicit Checker(const Dtd& dtd) : dtd_(dtd), matchers_(dtd.elements.size()) {
    for (std::size_t i = 0; i < dtd.elements.size(); ++i) first_.try_emplace(dtd.elements[i].first, i);
  }

  // The recursion is bounded by the reader's depth cap of 256.
  void check(const Node& node, const std::string& path, std::vector<Problem>& out) {
    auto report = [&](std::string message) { out.push_back({path, std::move(message)}); };
    // 1. and 2. The declaration and its model.
    if (const auto found = first_.find(node.name); found == first_.end()) {
      report(fmt::format("`{}` isn't declared in the DTD", node.name));
    } else {
      const Model& model = dtd_.elements[found->second].second;
      switch (model.kind) {
        case Model::Kind::empty:
          if (node.holds_text || !node.children.empty())
            report(fmt::format("`{}` should be empty", node.name));
          break;
        case Model::Kind::any:
          break;
        case Model::Kind::mixed:
          for (const Node& child : node.children) {
            if (std::find(model.names.begin(), model.names.end(), child.name) == model.names.end()) {
              report(fmt::format("`{}` isn't allowed in `{}`", child.name, node.name));
            }
          }
          break;
        case Model::Kind::children: {
          if (node.holds_text) report(fmt::format("`{}` can't contain text", node.name));
          std::vector<std::string_view> names;
          names.reserve(node.children.size());
          for (const Node& child : node.children) names.push_back(child.name);
          std::optional<Matcher>& matcher = matchers_[found->second];
          if (!matcher) matcher.emplace(model.particle);
          if (!matcher->matches(names)) {
            report(fmt::format(
                "`{}` contains {}; the DTD asks for {}", node.name,
                names.empty() ? std::string("nothing") : fmt::format("{}", fmt::join(names, ", ")),
                show(model.particle)));
          }
          break;
        }
      }
    }
    // 3. Required attributes, declared element or not.
    if (const auto required = dtd_.required.find(node.name); required != dtd_.required.end()) {
      for (const std::string& attribute : required->second) {
        if (std::find(node.attributes.begin(), node.attributes.end(), attribute) == node.attributes.end()) {
          report(fmt::format("`{}` is missing the required attribute `{}`", node.name, attribute));
        }
      }
    }
    // 4. Children, numbered per name.
    std::unordered_map<std::string_view, std::size_t> counts;
    for (const Node& child : node.children) {
      check(child, fmt::format("{}/{}[{}]", path, child.name, ++counts[child.name]), out);
    }
  }

 private:
  const Dtd& dtd_;
  std::unordered_map<std::string_view, std::size_t> first_;
  std::vector<std::optional<Matcher>> matchers_;
};

}  // namespace

std::vector<Problem> validate(const Dtd& dtd, std::string_view xml) {
  auto root = read_tree(xml);
  if (!root) return {Problem{"", fmt::format("not well-formed XML: {}", root.error())}};
  std::vector<Problem> problems;
  Checker(dtd).check(*root, root->name, problems);
  return problems;
}

void to_json(nlohmann::ordered_json& out, const Problem& problem) {
  // Messages quote the DTD's own text, which no one checked for UTF-8.
  out = nlohmann::ordered_json::object();
  out["path"] = base::utf8::sanitize(problem.path);
  out["message"] = base::utf8::sanitize(problem.message);
}

}  // namespace vt::engine::dtd
