#include "idml/xml/write.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "base/base64.h"
#include "base/utf8.h"

namespace vt::idml::xml {

namespace {

// Appends `text` with what XML cannot carry dropped and ill-formed UTF-8 as U+FFFD, calling
// `special` for each ASCII byte it is asked about first (every control character too when
// `all_controls`, for writers that turn them into something XML can carry).
template <bool all_controls = false, typename Special>
void filtered(std::string& out, std::string_view text, Special special) {
  std::size_t run = 0;  // start of the bytes not yet copied
  std::size_t i = 0;
  const auto flush = [&](std::size_t to) {
    out.append(text.data() + run, to - run);
  };
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (c < 0x20 || c == '&' || c == '<' || c == '>' || c == '"') {
        flush(i);
        if (all_controls || c >= 0x20 || c == '\t' || c == '\n' || c == '\r') special(out, static_cast<char>(c));
        run = ++i;
        continue;
      }
      ++i;
      continue;
    }
    const auto d = base::utf8::decode(text, i);
    const bool ill_formed = d.code_point == 0xFFFD && std::string_view(text.data() + i, d.length) != "\xEF\xBF\xBD";
    if (ill_formed || d.code_point == 0xFFFE || d.code_point == 0xFFFF) {
      flush(i);
      if (ill_formed) out += "\xEF\xBF\xBD";
      run = i + d.length;
    }
    i += d.length;
  }
  flush(i);
}

/// Printable ASCII, tabs and line feeds without a "]": nothing to drop, escape or split, as in the
/// Base64 of an embedded image, the bulk of a package that holds images.
bool plain_cdata(std::string_view text) {
  return std::ranges::all_of(text, [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return (c >= 0x20 && c < 0x80 && c != ']') || c == '\t' || c == '\n';
  });
}

void write_cdata(std::string& out, std::string_view text) {
  out += "<![CDATA[";
  if (plain_cdata(text)) {
    out.append(text);
    out += "]]>";
    return;
  }
  std::string clean;
  filtered(clean, text, [](std::string& o, char c) { o += c; });
  // A carriage return leaves the section for a reference: read literally it would come back as a
  // line feed.
  std::size_t from = 0;
  for (std::size_t at = clean.find_first_of("]\r"); at != std::string::npos; at = clean.find_first_of("]\r", from)) {
    if (clean[at] == '\r') {
      out.append(clean, from, at - from);
      out += "]]>&#xd;<![CDATA[";
      from = at + 1;
    } else if (clean.compare(at, 3, "]]>") == 0) {
      out.append(clean, from, at - from);
      out += "]]]]><![CDATA[>";
      from = at + 3;
    } else {
      out.append(clean, from, at + 1 - from);
      from = at + 1;
    }
  }
  out.append(clean, from);
  out += "]]>";
}

enum class Layout : std::uint8_t { inline_children, nested };

// Element children go on indented lines of their own only where the element holds no text: were
// indentation added beside text, every read and write again would add more.
Layout layout_of(const El& e) {
  bool element = false;
  for (const Node& n : e.children) {
    // An empty text writes nothing and reads back as nothing, so it does not count.
    if (const auto* t = std::get_if<Text>(&n.value); t && !t->text.empty()) return Layout::inline_children;
    if (const auto* c = std::get_if<CData>(&n.value); c && !c->text.empty()) return Layout::inline_children;
    element = element || n.el();
  }
  return element ? Layout::nested : Layout::inline_children;
}

// Only the first attribute of a name is written, the one a reader of the tree takes: a document
// with two would be refused by every conforming reader.
bool written_before(const El& e, std::size_t index, std::unordered_set<std::string_view>& seen) {
  const std::string_view name = e.attrs[index].first;
  if (e.attrs.size() > 8) return !seen.insert(name).second;
  for (std::size_t i = 0; i < index; ++i)
    if (e.attrs[i].first == name) return true;
  return false;
}

void open_tag(const El& e, std::string& out) {
  out += '<';
  out += e.name;
  std::unordered_set<std::string_view> seen;
  for (std::size_t i = 0; i < e.attrs.size(); ++i) {
    if (written_before(e, i, seen)) continue;
    out += ' ';
    out += e.attrs[i].first;
    out += "=\"";
    escape_into(out, e.attrs[i].second, true);
    out += '"';
  }
}

// The bytes `write` gives at the least (before escaping), so that a document grows its buffer
// once: growing it by doubling copies it again and again and, past the caches, made writing twice
// as much take three times as long.
std::size_t unescaped_size(const El& root, std::size_t indent) {
  std::size_t total = 0;
  std::vector<std::pair<const El*, std::size_t>> stack{{&root, indent}};
  while (!stack.empty()) {
    const auto [e, level] = stack.back();
    stack.pop_back();
    total += 2 * level + 2 * e->name.size() + 6;
    for (const auto& [key, value] : e->attrs) total += key.size() + value.size() + 4;
    for (const Node& n : e->children) {
      if (const El* c = n.el()) stack.emplace_back(c, level + 1);
      else if (const auto* t = std::get_if<Text>(&n.value)) total += t->text.size();
      else if (const auto* c = std::get_if<CData>(&n.value)) total += c->text.size() + 12;
      else if (const auto* p = std::get_if<Pi>(&n.value)) total += p->target.size() + p->data.size() + 5;
    }
  }
  return total;
}

}  // namespace

void escape_into(std::string& out, std::string_view text, bool attribute) {
  filtered(out, text, [attribute](std::string& o, char c) {
    switch (c) {
      case '&': o += "&amp;"; break;
      case '<': o += "&lt;"; break;
      case '>': o += "&gt;"; break;
      case '"': o += attribute ? "&quot;" : "\""; break;
      case '\t': o += attribute ? "&#x9;" : "\t"; break;
      case '\n': o += attribute ? "&#xa;" : "\n"; break;
      case '\r': o += "&#xd;"; break;
      default: break;
    }
  });
}

void write(const El& element, std::string& out, std::size_t indent) {
  // An explicit stack: no recursion however deep the tree.
  struct Frame {
    const El* el;
    std::size_t next;
    std::size_t indent;
    bool nested;       // its children go on lines of their own
    bool inline_self;  // inside text: no tabs before it, no line feed after it
  };
  std::vector<Frame> stack;
  const auto enter = [&](const El& e, std::size_t level, bool inline_self) {
    if (!inline_self) out.append(level, '\t');
    open_tag(e, out);
    if (e.children.empty()) {
      out += inline_self ? "/>" : "/>\n";
      return;
    }
    const bool nested = layout_of(e) == Layout::nested;
    out += nested ? ">\n" : ">";
    stack.push_back({&e, 0, level, nested, inline_self});
  };
  enter(element, indent, false);
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next == f.el->children.size()) {
      if (f.nested) out.append(f.indent, '\t');
      out += "</";
      out += f.el->name;
      out += f.inline_self ? ">" : ">\n";
      stack.pop_back();
      continue;
    }
    const Node& n = f.el->children[f.next++];
    if (const El* e = n.el()) {
      enter(*e, f.indent + 1, !f.nested);
    } else if (const auto* t = std::get_if<Text>(&n.value)) {
      escape_into(out, t->text, false);
    } else if (const auto* c = std::get_if<CData>(&n.value)) {
      write_cdata(out, c->text);
    } else if (const auto* p = std::get_if<Pi>(&n.value)) {
      out += "<?";
      out += p->target;
      if (!p->data.empty()) {
        out += ' ';
        out += p->data;
      }
      out += "?>";
    }
  }
}

std::string document(const El& root) {
  std::string out;
  out.reserve(k_declaration.size() + unescaped_size(root, 0) / 16 * 17);
  out += k_declaration;
  write(root, out, 0);
  return out;
}

std::string document_with_pi(const El& root, std::string_view pi) {
  std::string out;
  out.reserve(k_declaration.size() + pi.size() + 1 + unescaped_size(root, 0) / 16 * 17);
  out += k_declaration;
  out += pi;
  out += '\n';
  write(root, out, 0);
  return out;
}

// [SECTION] The streaming writer

Xml::Xml() : buf_(k_declaration) {}

void Xml::close_start() {
  if (!open_) return;
  for (const auto& [name, value] : attrs_) buf_.append(" ").append(name).append("=\"").append(value).append("\"");
  attrs_.clear();
  buf_ += '>';
  open_ = false;
}

void Xml::indent(std::size_t depth) {
  buf_ += '\n';
  buf_.append(depth, '\t');
}

Xml& Xml::start(std::string_view name) {
  // 1.–3.
  close_start();
  if (!stack_.empty() && !in_text_) indent(stack_.size());
  buf_.append("<").append(name);
  stack_.emplace_back(name);
  open_ = true;
  in_text_ = false;
  attrs_.clear();
  return *this;
}

Xml& Xml::attr(std::string_view name, std::string_view value) {
  std::string escaped;
  escape_into(escaped, value, true);
  for (auto& [n, v] : attrs_)
    if (n == name) {
      v = std::move(escaped);
      return *this;
    }
  attrs_.emplace_back(std::string(name), std::move(escaped));
  return *this;
}

Xml& Xml::attr_opt(std::string_view name, const std::optional<std::string>& value) {
  if (value) attr(name, *value);
  return *this;
}

Xml& Xml::attrs_missing(std::span<const std::pair<std::string_view, std::string_view>> pairs) {
  for (const auto& [name, value] : pairs)
    if (!has_attr(name)) attr(name, value);
  return *this;
}

bool Xml::has_attr(std::string_view name) const {
  if (!open_) return false;
  for (const auto& [n, v] : attrs_)
    if (n == name) return true;
  return false;
}

Xml& Xml::remove_attr(std::string_view name) {
  std::erase_if(attrs_, [&](const auto& a) { return a.first == name; });
  return *this;
}

Xml& Xml::text(std::string_view text) {
  close_start();
  in_text_ = true;
  // Control characters other than tab and line feed become the special-character instruction.
  filtered<true>(buf_, text, [](std::string& o, char c) {
    switch (c) {
      case '&': o += "&amp;"; break;
      case '<': o += "&lt;"; break;
      case '>': o += "&gt;"; break;
      case '"':
      case '\t':
      case '\n': o += c; break;
      default: {
        static constexpr char k_hex[] = "0123456789abcdef";
        const auto u = static_cast<unsigned char>(c);
        o += "<?ACE ";
        if (u >= 16) o += k_hex[u >> 4];
        o += k_hex[u & 15];
        o += "?>";
      }
    }
  });
  return *this;
}

Xml& Xml::cdata(std::string_view text, std::size_t max_section) {
  close_start();
  in_text_ = true;
  std::string clean;
  filtered(clean, text, [](std::string& o, char c) { o += c; });
  std::size_t at = 0;
  while (at < clean.size()) {
    std::size_t n = std::min(clean.size() - at, std::max<std::size_t>(max_section, 1));
    // Back to the start of a character; a section shorter than one character takes it whole.
    while (n > 0 && at + n < clean.size() && (static_cast<unsigned char>(clean[at + n]) & 0xC0) == 0x80) --n;
    if (n == 0) {
      n = 1;
      while (at + n < clean.size() && (static_cast<unsigned char>(clean[at + n]) & 0xC0) == 0x80) ++n;
    }
    write_cdata(buf_, std::string_view(clean).substr(at, n));
    at += n;
  }
  return *this;
}

namespace {
constexpr std::size_t k_line = 76, k_line_bytes = 57;
}  // namespace

Base64Cdata::Base64Cdata(std::span<const std::uint8_t> bytes, std::size_t max_section)
    : bytes_(bytes), step_(std::max<std::size_t>(1, max_section / (k_line + 1)) * k_line_bytes) {}

std::size_t Base64Cdata::size() const {
  if (bytes_.empty()) return 0;
  const std::size_t chars = (bytes_.size() + 2) / 3 * 4;
  const std::size_t lines = (chars + k_line - 1) / k_line;
  const std::size_t sections = (bytes_.size() + step_ - 1) / step_;
  return chars + (lines - 1) + sections * 12;
}

bool Base64Cdata::next(std::string& out) {
  if (at_ >= bytes_.size()) return false;
  // Whole lines per section, each but the very first after a line feed.
  const std::string flat = base::base64::encode(bytes_.subspan(at_, std::min(step_, bytes_.size() - at_)));
  out += "<![CDATA[";
  for (std::size_t k = 0; k < flat.size(); k += k_line) {
    if (at_ != 0 || k != 0) out += '\n';
    out.append(flat, k, k_line);
  }
  out += "]]>";
  at_ += step_;
  return true;
}

Xml& Xml::base64_cdata(std::span<const std::uint8_t> bytes, std::size_t max_section) {
  text_here();
  Base64Cdata sections(bytes, max_section);
  buf_.reserve(buf_.size() + sections.size());
  while (sections.next(buf_)) {
  }
  return *this;
}

std::size_t Xml::text_here() {
  close_start();
  in_text_ = true;
  return buf_.size();
}

Xml& Xml::pi(std::string_view content) {
  close_start();
  buf_.append("<?").append(content).append("?>");
  if (stack_.empty()) buf_ += '\n';
  return *this;
}

Xml& Xml::empty(std::string_view name, std::span<const std::pair<std::string_view, std::string_view>> attrs) {
  start(name);
  for (const auto& [n, v] : attrs) attr(n, v);
  return end();
}

Xml& Xml::end() {
  // 1.
  if (stack_.empty()) return *this;
  std::string name = std::move(stack_.back());
  stack_.pop_back();
  if (open_) {
    // 2.
    for (const auto& [n, v] : attrs_) buf_.append(" ").append(n).append("=\"").append(v).append("\"");
    attrs_.clear();
    buf_ += " />";
    open_ = false;
  } else {
    // 3.
    if (!in_text_) indent(stack_.size());
    buf_.append("</").append(name).append(">");
  }
  // 4.
  in_text_ = false;
  return *this;
}

std::string Xml::finish() {
  while (!stack_.empty()) end();
  return std::move(buf_);
}

}  // namespace vt::idml::xml
