// The XML export: a fixed line-oriented form written by hand, one element per tagged item.

#include <algorithm>
#include <span>

#include <fmt/format.h>

#include "base/utf8.h"
#include "doc/asset.h"
#include "doc/story.h"
#include "engine/cmd/xml/xml.h"

namespace vt::engine::cmd::xml {
namespace {

// Turns the document's tagged items into XML text, in the order `tagged` gives. `export_xml`
// settles the root and the declaration, then writes a graphic as an empty element with an `href`,
// a text frame as its story's text and other items as bare empty elements. Story text goes through
// `content_into`, which cuts a byte range along the character runs and hands each piece to
// `escape_into`. Tags taken from items, styles and runs pass `checked` first, so an invalid name
// never reaches the markup. Text and warnings gather in one `Exported`, which is returned only
// when the whole text fits the cap.
constexpr std::string_view k_root = "Root";

/// A byte `escape_into` looks at: markup characters, controls and every byte of a multi-byte character.
bool special(unsigned char b) {
  return b >= 0x80 || (b < 0x20 && b != '\t' && b != '\n' && b != '\r') || b == '&' || b == '<' || b == '>' || b == '"';
}

/// With `as_plain`, the text's plain form at the same time (marks dropped, forced breaks made line
/// feeds).
void escape_into(std::string_view text, std::string& out, bool as_plain = false) {
  // Each turn copies one stretch of ordinary bytes, then deals with one character: for `a&b` it
  // appends `a`, writes `&amp;`, and the next turn copies `b`.
  for (std::size_t at = 0; at < text.size();) {
    // Most text is ASCII that stands as it is.
    std::size_t plain_end = at;
    while (plain_end < text.size() && !special(static_cast<unsigned char>(text[plain_end]))) ++plain_end;
    out.append(text.substr(at, plain_end - at));
    at = plain_end;
    if (at == text.size()) break;
    const base::utf8::Decoded d = base::utf8::decode(text, at);
    const char32_t c = d.code_point;
    // U+FFFE and U+FFFF, which the decoder reads as ill-formed, are no XML characters.
    if (d.length == 3 && (text.substr(at, 3) == "\xEF\xBF\xBE" || text.substr(at, 3) == "\xEF\xBF\xBF")) {
      at += d.length;
      continue;
    }
    switch (c) {
      case U'&': out += "&amp;"; break;
      case U'<': out += "&lt;"; break;
      case U'>': out += "&gt;"; break;
      case U'"': out += "&quot;"; break;
      case U'\t':
      case U'\n':
      case U'\r': out += static_cast<char>(c); break;
      default:
        // XML 1.0 has no way to write these controls, not even as character references, so they
        // are dropped.
        if (c < 0x20 || c == 0xFFFE || c == 0xFFFF) break;
        // A story keeps its marks at U+E000 to U+E1FF. They mean nothing outside it, so the plain
        // form leaves them out; without `as_plain` they are copied like other text.
        if (as_plain && c >= 0xE000 && c <= 0xE1FF) break;
        if (as_plain && c == 0x2028) {
          out += '\n';
          break;
        }
        if (c == 0xFFFD) base::utf8::encode(c, out);  // also what an ill-formed sequence reads as
        else out.append(text.substr(at, d.length));
    }
    at += d.length;
  }
}

// The plain form without escaping, for text that doesn't go into markup. Ill-formed bytes are
// copied as they stand, so a caller that needs valid UTF-8 sanitizes the result, as `structure`
// does.
void plain_into(std::string_view text, std::string& out) {
  for (std::size_t at = 0; at < text.size();) {
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      out += text[at++];
      continue;
    }
    const base::utf8::Decoded d = base::utf8::decode(text, at);
    if (d.code_point == 0x2028) out += '\n';
    else if (d.code_point < 0xE000 || d.code_point > 0xE1FF) out.append(text.substr(at, d.length));
    at += d.length;
  }
}

/// The tag as written: none for an empty or invalid one, which is reported once.
std::optional<std::string_view> checked(const std::string& tag, std::string_view what,
                                        std::vector<std::string>* warnings) {
  if (tag.empty()) return std::nullopt;
  // The view points into `tag`, which has to outlive it.
  if (valid_name(tag)) return tag;
  if (warnings != nullptr)
    warnings->push_back(fmt::format("`{}` isn't a valid XML name: {} written untagged", base::utf8::sanitize(tag), what));
  return std::nullopt;
}

/// The tag the paragraph style is mapped to; none when unmapped.
const std::string* mapped(const doc::Document& d, std::string_view style) {
  // The pointer leads into `style_map` and holds only while the map is unchanged.
  for (const auto& pair : d.xml.style_map)
    if (pair[0] == style) return &pair[1];
  return nullptr;
}

/// The escaped plain form of a story text's byte range with the runs' tags as inline elements.
void content_into(std::string_view text, std::span<const doc::CharRun> runs, std::size_t start, std::size_t end,
                  std::vector<std::string>* warnings, std::string& out) {
  // The tag of the element now open in `out`. It is compared by name, so neighbouring runs that
  // differ only in other formatting share one element.
  std::optional<std::string_view> open;
  std::size_t run_start = 0;
  for (const doc::CharRun& run : runs) {
    // Runs carry lengths, not positions, so offsets are summed on the way. With runs of 5 and 4
    // bytes and the range 3 to 7, the first run yields 3 to 5 and the second 5 to 7.
    const std::size_t run_end = run_start + run.len;
    const std::size_t lo = std::max(run_start, start);
    const std::size_t hi = std::min({run_end, end, text.size()});
    // Moves on before the `continue` below; a run outside the range still has to count towards the
    // next one's offset.
    run_start = run_end;
    if (lo >= hi) continue;
    std::optional<std::string_view> tag;
    if (const std::string* t = run.format.over.get<doc::CharAttr::xml_tag>()) tag = checked(*t, "a run of text", warnings);
    if (tag != open) {
      // The old element closes before the new one opens, so inline elements follow each other and
      // never nest.
      if (open) out.append("</").append(*open).append(">");
      if (tag) out.append("<").append(*tag).append(">");
      open = tag;
    }
    escape_into(text.substr(lo, hi - lo), out, true);
  }
  if (open) out.append("</").append(*open).append(">");
}

}  // namespace

// Keeps story marks, unlike `para_xml`. Quotes are escaped too, so the result can stand in a
// double-quoted attribute, as the `href` needs.
std::string esc(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  escape_into(text, out);
  return out;
}

std::string plain(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  plain_into(text, out);
  return out;
}

// The range is in bytes of the story's whole text. The inline tags are written but not the
// paragraph's own mapped tag.
std::string para_xml(const doc::Story& story, std::size_t start, std::size_t end, std::vector<std::string>* warnings) {
  std::string out;
  content_into(story.text(), story.runs(), start, end, warnings, out);
  return out;
}

std::expected<Exported, std::string> export_xml(const doc::Document& d, std::uint64_t cap) {
  Exported out;
  std::string root = d.xml.root.empty() ? std::string(k_root) : d.xml.root;
  // A bad root falls back to the default with a warning, since the document can't do without a
  // root element.
  if (!valid_name(root)) {
    out.warnings.push_back(
        fmt::format("`{}` isn't a valid XML name: the root written as {}", base::utf8::sanitize(root), k_root));
    root = k_root;
  }
  std::string& s = out.text;
  // Under a DTD the document is not standalone: declaring it so makes the indentation between
  // elements of element content a validity error.
  s += d.xml.dtd.empty() ? "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                         : "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  s += fmt::format("<{}>\n", root);
  for (const doc::ItemId id : tagged(d)) {
    const doc::Item* item = d.item(id);
    if (item == nullptr) continue;
    const auto tag = checked(item->extras->xml_tag, fmt::format("item {}", id.value), &out.warnings);
    if (!tag) continue;
    if (const doc::Graphic* g = item->content.graphic()) {
      std::string path;
      // A linked asset gives its link, any other its name. An asset that isn't found leaves the
      // path empty, and the element is still written.
      if (const auto it = d.assets->find(g->asset); it != d.assets->end()) path = it->second->link.value_or(it->second->name);
      s += fmt::format("  <{} href=\"file://{}\"/>\n", *tag, esc(path));
    } else if (const doc::TextFrame* frame = item->content.text_frame()) {
      const doc::Story* story = d.story(frame->story);
      if (story == nullptr) continue;
      const std::vector<doc::ByteRange> paras = story->para_ranges();
      const std::string text = story->text();
      const std::vector<doc::CharRun> runs = story->runs();
      // The tags are looked up for all paragraphs before anything is written, because a single
      // mapped one changes the form of the whole frame.
      std::vector<const std::string*> maps(paras.size(), nullptr);
      bool any = false;
      for (std::size_t i = 0; i < paras.size(); ++i) {
        const std::string* m = mapped(d, story->para_format(i).style);
        if (m != nullptr && !checked(*m, fmt::format("a paragraph of style {}", story->para_format(i).style), &out.warnings))
          m = nullptr;
        maps[i] = m;
        any = any || m != nullptr;
      }
      // With a mapped paragraph, each paragraph gets an indented line of its own, and the unmapped
      // ones stand there without a paragraph element.
      if (any) {
        s += fmt::format("  <{}>\n", *tag);
        for (std::size_t i = 0; i < paras.size(); ++i) {
          s += "    ";
          if (maps[i] != nullptr) s.append("<").append(*maps[i]).append(">");
          content_into(text, runs, paras[i].start, paras[i].end, &out.warnings, s);
          if (maps[i] != nullptr) s.append("</").append(*maps[i]).append(">");
          s += '\n';
        }
        s += fmt::format("  </{}>\n", *tag);
      } else {
        // With no mapped paragraph the text follows the tag directly and paragraphs are parted by
        // line feeds alone. `import_xml` splits a childless element at those same line feeds.
        s += fmt::format("  <{}>", *tag);
        for (std::size_t i = 0; i < paras.size(); ++i) {
          if (i > 0) s += '\n';
          content_into(text, runs, paras[i].start, paras[i].end, &out.warnings, s);
        }
        s += fmt::format("</{}>\n", *tag);
      }
    } else {
      s += fmt::format("  <{}/>\n", *tag);
    }
    // Stops early so that a huge document isn't built to the end. The check below sees the same
    // size and refuses the text, so a cut-off export is never returned.
    if (s.size() > cap) break;
  }
  s += fmt::format("</{}>\n", root);
  // A text of exactly `cap` bytes passes. The message gives whole mebibytes where it can: 2097152
  // reads as `2 MiB`, 1000 as `1000 bytes`.
  if (s.size() > cap)
    return std::unexpected(fmt::format("the XML would be larger than the {} an XML import reads",
                                       cap % (1 << 20) == 0 ? fmt::format("{} MiB", cap >> 20)
                                                            : fmt::format("{} bytes", cap)));
  return out;
}

}  // namespace vt::engine::cmd::xml
