/*
 * Cuts the one body into chapter files and keeps navigation and links right across them.
 * split_chapters divides the text at the chapter markers and repairs the section that a cut leaves
 * open. toc_entries takes the headings, or else the stories' first lines, with anchors numbered by
 * the block order of the body. nav_list and link_across_chapters look anchors up in a map to
 * files, which can be filled only once the chapters are split.
 */
#include "epub/chapters.h"

#include <fmt/format.h>

#include "base/utf8.h"
#include "doc/document.h"
#include "doc/styles.h"
#include "doc/white_space.h"
#include "epub/markup.h"
#include "epub/stylesheet.h"

namespace vt::epub {
namespace {

bool blank(std::string_view text) { return text.find_first_not_of(" \t\n\r\f") == std::string_view::npos; }

/// Story marks dropped, the first characters kept, white space trimmed.
std::string shortened(std::string_view text) {
  std::vector<std::pair<std::size_t, std::size_t>> kept;  // byte offset and length of each character
  // The limit counts characters kept: dropped marks use up none of it, while white space trimmed
  // afterwards does.
  for (std::size_t at = 0; at < text.size() && kept.size() < k_toc_text_chars;) {
    const base::utf8::Decoded d = base::utf8::decode(text, at);
    if (!(d.code_point >= 0xE000 && d.code_point <= 0xE0FF)) kept.emplace_back(at, d.length);
    at += d.length;
  }
  std::size_t first = 0, last = kept.size();
  const auto space = [&](std::size_t i) {
    return doc::is_white_space(base::utf8::decode(text, kept[i].first).code_point);
  };
  while (first < last && space(first)) ++first;
  while (last > first && space(last - 1)) --last;
  std::string out;
  for (std::size_t i = first; i < last; ++i) out.append(text.substr(kept[i].first, kept[i].second));
  return out;
}

}  // namespace

bool starts_chapter(const doc::EpubSplit& split, const doc::Styles& styles, std::string_view para_style) {
  if (const auto* style = std::get_if<doc::EpubSplit::Style>(&split.kind)) return style->name == para_style;
  if (std::holds_alternative<doc::EpubSplit::ExportTags>(split.kind)) {
    const doc::ExportTag* tag = styles.export_tag(para_style, false);
    return tag && tag->split;
  }
  return false;
}

std::optional<std::uint8_t> heading_level(std::string_view tag) {
  // "h3" gives 3; "h0", "h7", "H3" and "h10" give nothing.
  if (tag.size() != 2 || tag[0] != 'h' || tag[1] < '1' || tag[1] > '6') return std::nullopt;
  return static_cast<std::uint8_t>(tag[1] - '0');
}

// 0 gives "content.xhtml" and 1 gives "content2.xhtml"; no number gives "content1.xhtml".
std::string chapter_file(std::size_t k) { return k == 0 ? "content.xhtml" : fmt::format("content{}.xhtml", k + 1); }

std::vector<std::string> split_chapters(std::string_view body) {
  std::vector<std::string> chapters;
  std::string carried;
  for (std::size_t start = 0;;) {
    // 1.
    const std::size_t marker = body.find(k_chapter_marker, start);
    const std::size_t end = marker == std::string_view::npos ? body.size() : marker;
    // 2.
    std::string chunk = std::move(carried);
    carried.clear();
    chunk.append(body.substr(start, end - start));
    // Looking at the last section alone relies on sections not being nested. Other elements are
    // not repaired, so a marker must not stand inside one.
    const std::size_t open = chunk.rfind("<section");
    if (open != std::string::npos && chunk.find("</section>", open) == std::string::npos) {
      const std::size_t tag_end = chunk.find('>', open);
      const std::size_t after = tag_end == std::string::npos ? chunk.size() : tag_end + 1;
      if (!blank(std::string_view(chunk).substr(after))) {
        // The section already has content, so it is closed here and the next chapter opens a new
        // one without an id; the id stays with the first part.
        chunk += "</section>\n";
        carried = "<section>\n";
      } else {
        // Nothing follows the opening tag yet, so it moves to the next chapter whole, id included.
        // If the chunk held only that tag, it is now empty and makes no chapter.
        carried = chunk.substr(open);
        chunk.resize(open);
      }
    }
    // 3.
    if (!blank(chunk)) chapters.push_back(std::move(chunk));
    if (marker == std::string_view::npos) break;
    start = marker + k_chapter_marker.size();
  }
  // 4.
  if (!blank(carried) && !chapters.empty()) chapters.back() += carried + "</section>\n";
  // 5.
  if (chapters.empty()) chapters.emplace_back();
  return chapters;
}

std::vector<TocEntry> toc_entries(const doc::Document& doc, std::span<const Block> order) {
  std::vector<TocEntry> headings, stories;
  const doc::Styles& styles = *doc.styles;
  const ClassMap classes = para_classes(styles);
  for (std::size_t i = 0; i < order.size(); ++i) {
    const doc::StoryId* id = std::get_if<doc::StoryId>(&order[i]);
    // The endnotes get their entry from body_html instead.
    if (!id || (doc.endnote_story && *doc.endnote_story == *id)) continue;
    const doc::Story* story = doc.story(*id);
    if (!story) continue;
    // 1.
    if (story->para_count() > 0)
      if (std::string line = shortened(story->para_text(0)); !line.empty())
        stories.push_back({fmt::format("s{}", i), std::move(line), 1});
    // 2.
    for (std::size_t k = 0; k < story->para_count(); ++k) {
      const std::string tag =
          export_mapping(styles, story->para_format(k).style, false, classes, InFigure::no).tag;
      const std::optional<std::uint8_t> level = heading_level(tag);
      if (!level || *level > 3) continue;
      if (std::string text = shortened(story->para_text(k)); !text.empty())
        headings.push_back({fmt::format("s{}-p{}", i, k), std::move(text), *level});
    }
  }
  // The stories' first lines serve only when no paragraph with text left is mapped to h1, h2 or
  // h3.
  return headings.empty() ? stories : headings;
}

// Gives the list items without a list around them. open holds the level of each item still open,
// outermost first. Levels 1, 3, 2, 1 give one nested list with the second and third entries, and
// the fourth stands beside the first.
std::string nav_list(std::span<const TocEntry> entries, const AnchorMap& anchors) {
  std::string out;
  std::vector<std::uint8_t> open;
  for (const TocEntry& e : entries) {
    // 2.
    const std::uint8_t level = e.level;
    if (open.empty()) {
      open.push_back(level);
    } else if (open.back() < level) {
      out += "<ol>";
      open.push_back(level);
    } else {
      while (open.size() > 1 && open[open.size() - 2] >= level) {
        open.pop_back();
        out += "</li></ol>";
      }
      out += "</li>";
      open.back() = std::min(level, open.back());
    }
    // 1.
    const auto file = anchors.find(e.anchor);
    out += fmt::format("<li><a href=\"{}#{}\">{}</a>", xml_attr(file == anchors.end() ? "content.xhtml" : file->second),
                       xml_attr(e.anchor), xml_text(e.text));
  }
  // 3.
  if (!open.empty()) {
    out += "</li>";
    for (std::size_t i = 1; i < open.size(); ++i) out += "</ol></li>";
  }
  return out;
}

std::string link_across_chapters(std::string_view text, std::string_view own_file, const AnchorMap& anchors) {
  constexpr std::string_view k_href = "href=\"#";
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (std::size_t at = text.find(k_href); at != std::string_view::npos; at = text.find(k_href, at + k_href.size())) {
    const std::size_t anchor = at + k_href.size();
    const std::size_t quote = text.find('"', anchor);
    if (quote == std::string_view::npos) break;
    const auto file = anchors.find(text.substr(anchor, quote - anchor));
    // Links within the same file, and anchors not in the map, stay as they are.
    if (file == anchors.end() || file->second == own_file) continue;
    out.append(text.substr(copied, at - copied));
    out += fmt::format("href=\"{}#", xml_attr(file->second));
    // The anchor and its quote are left for the next append: "#s2", with s2 in content3.xhtml,
    // becomes "content3.xhtml#s2".
    copied = anchor;
  }
  out.append(text.substr(copied));
  return out;
}

}  // namespace vt::epub
