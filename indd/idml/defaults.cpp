#include "indd/idml/defaults.h"

#include <algorithm>
#include <cassert>
#include <charconv>

#include "base/utf8.h"
#include "idml/xml/write.h"
#include "indd/idml/tables.inc"

namespace vt::indd::idml::values {

namespace {

bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

/// Digits only in `base`, the whole text, within 32 bits; `std::from_chars` alone would take a sign
/// for neither base, and the tables write "+" only where the format allows it.
std::optional<std::uint32_t> parse_u32(std::string_view s, int base) {
  if (s.empty()) return std::nullopt;
  std::uint32_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<std::uint32_t> parse_decimal_plus(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) return std::nullopt;
  return parse_u32(s, 10);
}

std::optional<std::uint32_t> reference_code(std::string_view ref) {
  if (ref.size() < 2 || ref[0] != '#') return std::nullopt;
  std::optional<std::uint32_t> code;
  if (ref[1] == 'x' || ref[1] == 'X') {
    const std::string_view digits = ref.substr(2);
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) return std::nullopt;
    code = parse_u32(digits, 16);
  } else {
    code = parse_decimal_plus(ref.substr(1));
  }
  if (!code || *code > 0x10FFFF || (*code >= 0xD800 && *code <= 0xDFFF)) return std::nullopt;
  return code;
}

/// Whether `tag` (between "<" and ">", without a trailing "/") parses into `node`.
bool parse_tag(std::string_view tag, Node& node) {
  std::size_t at = 0;
  while (at < tag.size() && !space(tag[at])) ++at;
  node.name.assign(tag.substr(0, at));
  while (true) {
    while (at < tag.size() && space(tag[at])) ++at;
    if (at == tag.size()) return true;
    const std::size_t eq = tag.find('=', at);
    if (eq == std::string_view::npos) return false;
    std::string_view name = trim(tag.substr(at, eq - at));
    at = eq + 1;
    while (at < tag.size() && space(tag[at])) ++at;
    if (at == tag.size()) return false;
    const char quote = tag[at];
    const std::size_t close = tag.find(quote, at + 1);
    if (close == std::string_view::npos) return false;
    node.attributes.emplace_back(std::string(name), unescape(tag.substr(at + 1, close - at - 1)));
    at = close + 1;
  }
}

std::optional<Node> parse(std::string_view text) {
  std::vector<Node> open;
  std::optional<Node> last;
  const auto close = [&](Node node) {
    if (open.empty())
      last = std::move(node);
    else
      open.back().children.push_back(std::move(node));
  };
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t lt = text.find('<', at);
    const std::string_view run = text.substr(at, lt == std::string_view::npos ? std::string_view::npos : lt - at);
    if (!trim(run).empty() && !open.empty()) open.back().text = unescape(run);
    if (lt == std::string_view::npos) break;
    const std::string_view rest = text.substr(lt);
    if (rest.starts_with("<?") || rest.starts_with("<!--")) {
      const std::string_view end = rest[1] == '?' ? "?>" : "-->";
      const std::size_t stop = rest.find(end, rest[1] == '?' ? 2 : 4);
      if (stop == std::string_view::npos) return std::nullopt;
      at = lt + stop + end.size();
      continue;
    }
    const std::size_t gt = rest.find('>');
    if (gt == std::string_view::npos) return std::nullopt;
    at = lt + gt + 1;
    if (rest[1] == '/') {
      if (open.empty()) return std::nullopt;
      Node node = std::move(open.back());
      open.pop_back();
      close(std::move(node));
      continue;
    }
    std::string_view tag = rest.substr(1, gt - 1);
    const bool self_closed = tag.ends_with('/');
    if (self_closed) {
      tag.remove_suffix(1);
      while (!tag.empty() && space(tag.back())) tag.remove_suffix(1);
    }
    Node node;
    if (!parse_tag(tag, node)) return std::nullopt;
    if (self_closed)
      close(std::move(node));
    else
      open.push_back(std::move(node));
  }
  if (!open.empty()) return std::nullopt;
  return last;
}

void add_child(Node& node, Node child) {
  if (child.name == "Properties")
    node.children.insert(node.children.begin(), std::move(child));
  else
    node.children.push_back(std::move(child));
}

/// The table parsed once per process; a table that fails to parse is a fault of this program.
Node load(std::string_view text) {
  Node root = embedded(text);
  assert(!root.children.empty() && "a built-in default-value table does not parse");
  return root;
}

const Node& root_styles() {
  static const Node n = load(root_style_table());
  return n;
}
const Node& preference_values() {
  static const Node n = load(preference_table());
  return n;
}
const Node& object_styles() {
  static const Node n = load(object_style_table());
  return n;
}
const Node& element_values() {
  static const Node n = load(element_table());
  return n;
}

Node merged_style(const Node& table, std::string_view tag, std::uint32_t version) {
  Node result;
  result.name.assign(tag);
  for (const Node& block : table.children)
    if (applies(block, version))
      if (const Node* c = block.child(tag)) result.merge(*c);
  return result;
}

Attrs attrs_without_present(const std::optional<Node>& node) {
  Attrs out;
  if (!node) return out;
  for (const auto& a : node->attributes)
    if (a.first != "Present") out.push_back(a);
  return out;
}

}  // namespace

Node& Node::set(std::span<const std::string_view> path, std::span<const std::pair<std::string_view, std::string>> attrs) {
  Node* at = this;
  for (const std::string_view step : path) {
    Node* next = at->child(step);
    if (next == nullptr) {
      Node fresh;
      fresh.name.assign(step);
      const bool first = step == "Properties";
      add_child(*at, std::move(fresh));
      next = first ? &at->children.front() : &at->children.back();
    }
    at = next;
  }
  for (const auto& [name, value] : attrs) {
    const auto it = std::ranges::find_if(at->attributes, [&](const auto& a) { return a.first == name; });
    if (it != at->attributes.end())
      it->second = value;
    else
      at->attributes.emplace_back(std::string(name), value);
  }
  return *at;
}

std::optional<std::string_view> Node::attr(std::string_view key) const {
  for (const auto& [n, v] : attributes)
    if (n == key) return v;
  return std::nullopt;
}

const Node* Node::child(std::string_view key) const {
  for (const Node& c : children)
    if (c.name == key) return &c;
  return nullptr;
}

Node* Node::child(std::string_view key) {
  for (Node& c : children)
    if (c.name == key) return &c;
  return nullptr;
}

void Node::merge(const Node& other) {
  // 1.
  for (const auto& a : other.attributes)
    if (!attr(a.first)) attributes.push_back(a);
  // 2.
  if (attr("type")) return;
  // 3.
  if (!text) text = other.text;
  // 4.
  for (const Node& c : other.children) {
    if (Node* mine = child(c.name))
      mine->merge(c);
    else
      add_child(*this, c);
  }
}

void Node::write(vt::idml::xml::Xml& x) const {
  x.start(name);
  for (const auto& [n, v] : attributes) x.attr(n, v);
  if (text) x.text(*text);
  for (const Node& c : children) c.write(x);
  x.end();
}

Node embedded(std::string_view text) { return parse(text).value_or(Node{}); }

std::string unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (c != '&') {
      out += c;
      ++at;
      continue;
    }
    const std::size_t semi = text.find(';', at + 1);
    if (semi != std::string_view::npos) {
      const std::string_view ref = text.substr(at + 1, semi - at - 1);
      static constexpr std::pair<std::string_view, char> named[] = {
          {"quot", '"'}, {"apos", '\''}, {"amp", '&'}, {"lt", '<'}, {"gt", '>'}};
      const auto it = std::ranges::find(named, ref, &std::pair<std::string_view, char>::first);
      if (it != std::end(named)) {
        out += it->second;
        at = semi + 1;
        continue;
      }
      if (const auto code = reference_code(ref)) {
        base::utf8::encode(static_cast<char32_t>(*code), out);
        at = semi + 1;
        continue;
      }
    }
    out += '&';
    ++at;
  }
  return out;
}

bool applies(const Node& block, std::uint32_t version) {
  if (const auto min = block.attr("MinimumVersion")) {
    const auto v = parse_decimal_plus(*min);
    if (!v || *v > version) return false;
  }
  if (const auto max = block.attr("MaximumVersion")) {
    const auto v = parse_decimal_plus(*max);
    if (!v || *v < version) return false;
  }
  return true;
}

std::string_view root_style_table() { return k_root_style_values; }
std::string_view preference_table() { return k_preference_values; }
std::string_view object_style_table() { return k_object_style_values; }
std::string_view element_table() { return k_element_values; }

Node root_style(std::string_view tag, std::uint32_t version) { return merged_style(root_styles(), tag, version); }

std::vector<Node> preferences(std::uint32_t version) {
  std::vector<Node> out;
  for (const Node& block : preference_values().children) {
    if (!applies(block, version)) continue;
    for (const Node& c : block.children) {
      const auto it = std::ranges::find(out, c.name, &Node::name);
      if (it != out.end())
        it->merge(c);
      else
        out.push_back(c);
    }
  }
  return out;
}

Node object_style(std::uint32_t version) { return merged_style(object_styles(), "ObjectStyle", version); }

std::optional<Node> blocks_element(std::string_view kind, std::string_view path, std::uint32_t version) {
  const std::size_t slash = path.find('/');
  const std::string_view tag = path.substr(0, slash);
  const std::optional<std::string_view> sub =
      slash == std::string_view::npos ? std::nullopt : std::optional(path.substr(slash + 1));
  std::optional<Node> result;
  for (const Node& block : element_values().children) {
    if (block.name != kind || !applies(block, version)) continue;
    const Node* found = block.child(tag);
    if (found != nullptr && sub) found = found->child(*sub);
    if (found == nullptr) continue;
    Node copy = *found;
    if (!sub) std::erase_if(copy.children, [](const Node& c) { return c.name != "Properties"; });
    if (result)
      result->merge(copy);
    else
      result = std::move(copy);
  }
  return result;
}

std::optional<Node> element(std::string_view path, std::uint32_t version) {
  return blocks_element("Values", path, version);
}

Attrs element_attrs(std::string_view path, std::uint32_t version) {
  return attrs_without_present(element(path, version));
}

Attrs when_written(std::string_view path, std::uint32_t version) {
  return attrs_without_present(blocks_element("WhenWritten", path, version));
}

std::optional<Node> present(std::string_view path, std::uint32_t version) {
  std::optional<Node> found = element(path, version);
  if (!found || found->attr("Present") != "true") return std::nullopt;
  std::erase_if(found->attributes, [](const auto& a) { return a.first == "Present"; });
  return found;
}

std::vector<Node> list(std::string_view tag, std::uint32_t version) {
  std::vector<Node> out;
  for (const Node& block : element_values().children)
    if (block.name == "List" && block.attr("Tag") == tag && applies(block, version))
      out.insert(out.end(), block.children.begin(), block.children.end());
  return out;
}

std::optional<Node> keyed(std::string_view tag, std::string_view key) {
  for (const Node& block : element_values().children) {
    if (block.name != "Keyed" || block.attr("Tag") != tag) continue;
    const auto key_name = block.attr("Key");
    if (!key_name) return std::nullopt;
    for (const Node& row : block.children)
      if (row.attr(*key_name) == key) return row;
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace vt::indd::idml::values
