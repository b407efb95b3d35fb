/*
 * Turns a document into one reflowable body and, for the single-page export, into a whole page
 * with its files embedded. reading_order chooses the blocks, from the exported articles or from
 * the layout, and body_html passes them to a single StoryWriter, whose endnotes, assets and
 * warnings it collects last. A block's index in that order numbers its anchor, so the sections and
 * the table of contents must be made from the same order. export_html has placeholders written for
 * the files and swaps them for data URLs at the end.
 */
#include "epub/body.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include <fmt/format.h>

#include "base/base64.h"
#include "base/utf8.h"
#include "doc/document.h"
#include "doc/endnote_options.h"
#include "doc/graphic.h"
#include "doc/item.h"
#include "doc/item_options.h"
#include "doc/page.h"
#include "doc/story.h"
#include "doc/white_space.h"
#include "epub/markup.h"
#include "epub/stylesheet.h"

namespace vt::epub {
namespace {

// True for empty text as well. Control characters up to 0x20 count as blank beside the document's
// own white space.
bool blank(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const base::utf8::Decoded d = base::utf8::decode(text, at);
    if (d.code_point > 0x20 && !doc::is_white_space(d.code_point)) return false;
    at += d.length;
  }
  return true;
}

// Truncation makes edges within one tenth equal, so that the next part of the key decides: tops of
// 36.02 and 36.07 both give 360. NaN fails the first test and sorts before everything else.
std::int64_t tenths(double v) {
  const double t = std::trunc(v * 10);
  // Edges out of range sort at the ends rather than wrapping.
  if (!(t > -9.0e18)) return t > 0 ? INT64_MAX : INT64_MIN;
  if (t > 9.0e18) return INT64_MAX;
  return static_cast<std::int64_t>(t);
}

struct Candidate {
  // Page, top, left, kind (0 for a story, 1 for a graphic) and id, compared in that order.
  std::tuple<std::uint64_t, std::int64_t, std::int64_t, int, std::uint64_t> key;
  Block block;
};

class LayoutWalk {
 public:
  explicit LayoutWalk(const doc::Document& doc) : doc_(doc) {}

  std::vector<Block> run() {
    for (std::size_t s = 0; s < doc_.spreads->size(); ++s) {
      const doc::Spread& spread = *(*doc_.spreads)[s];
      const std::size_t p0 = doc_.first_page_of_spread(s);
      for (const base::Shared<doc::Item>& item : spread.items) visit(spread, p0, *item, geom::Affine{});
    }
    std::stable_sort(candidates_.begin(), candidates_.end(),
                     [](const Candidate& a, const Candidate& b) { return a.key < b.key; });
    std::vector<Block> out;
    out.reserve(candidates_.size());
    for (Candidate& c : candidates_) out.push_back(c.block);
    return out;
  }

 private:
  void visit(const doc::Spread& spread, std::size_t p0, const doc::Item& item, const geom::Affine& outer) {
    const geom::Affine xf = outer * item.xf;
    if (!item.hidden) {
      if (item.graphic()) {
        add(spread, p0, item, xf, 1, item.id.value, item.id);
      } else if (const doc::TextFrame* frame = item.text_frame()) {
        const doc::Story* story = doc_.story(frame->story);
        // A story is listed at its first frame only, so its further frames add nothing; a blank
        // story is left out.
        if (story && !story->frames.empty() && story->frames.front() == item.id && !listed_.contains(frame->story) &&
            !blank(story->text())) {
          listed_.insert(frame->story);
          add(spread, p0, item, xf, 0, frame->story.value, frame->story);
        }
      }
    }
    for (const base::Shared<doc::Item>& child : item.children()) visit(spread, p0, *child, xf);
  }

  void add(const doc::Spread& spread, std::size_t p0, const doc::Item& item, const geom::Affine& xf, int kind,
           std::uint64_t id, Block block) {
    const std::optional<geom::Rect> box = item.path.bounds_under(xf);
    const double top = box ? box->y0 : 0, left = box ? box->x0 : 0;
    const double centre = box ? (box->x0 + box->x1) / 2 : 0;
    // The page is the one under the middle of the box, so a frame across two pages counts for the
    // page that holds its centre. Where page_at_x finds none, the spread's first page is taken.
    const std::uint64_t page = p0 + spread.page_at_x(centre).value_or(0);
    candidates_.push_back({{page, tenths(top), tenths(left), kind, id}, block});
  }

  const doc::Document& doc_;
  std::set<doc::StoryId> listed_;
  std::vector<Candidate> candidates_;
};

// Keeps the articles' own order and looks at no positions. Of the frames of one story only the
// first one met yields a block, while a graphic yields one each time it is met.
std::vector<Block> article_order(const doc::Document& doc) {
  std::vector<Block> out;
  std::set<doc::StoryId> listed;
  for (const doc::Article& article : doc.articles) {
    if (!article.export_) continue;
    for (const doc::ItemId id : article.items) {
      const doc::Item* item = doc.item(id);
      if (!item) continue;
      item->walk([&](const doc::Item& i) {
        if (i.graphic())
          out.emplace_back(i.id);
        else if (const doc::TextFrame* frame = i.text_frame(); frame && listed.insert(frame->story).second)
          out.emplace_back(frame->story);
      });
    }
  }
  return out;
}

/// What the HTML page's `src` holds until the page is written: the file's path, which no text of
/// the document can put after an attribute's opening quote.
constexpr std::string_view k_placeholder = "vt-asset:";

// Only three alignments are let through; any other value adds nothing. "center" with a page break
// gives "text-align:center;page-break-before:always;break-before:page;", the older and the newer
// property side by side.
std::string figure_style(const doc::ExportOptions& options) {
  std::string style;
  if (options.align == "left" || options.align == "center" || options.align == "right")
    style = fmt::format("text-align:{};", options.align);
  if (options.page_break_before) style += "page-break-before:always;break-before:page;";
  return style;
}

}  // namespace

// One exported article is enough to replace the layout order altogether; a story in no such
// article is then not in the order.
std::vector<Block> reading_order(const doc::Document& doc) {
  const bool articles = std::ranges::any_of(doc.articles, [](const doc::Article& a) { return a.export_; });
  return articles ? article_order(doc) : LayoutWalk(doc).run();
}

Body body_html(const doc::Document& doc, bool epub_mode, const std::optional<doc::EpubSplit>& split,
               StoryWriter::UrlMaker url_maker, StoryWriter::PngConverter to_png) {
  // 1.
  const std::vector<Block> order = reading_order(doc);
  StoryWriter writer(doc, epub_mode, std::move(url_maker), std::move(to_png));
  if (split) writer.set_split(*split);
  Body out;
  // 2.
  out.toc = toc_entries(doc, order);
  // 3.
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (const auto* item_id = std::get_if<doc::ItemId>(&order[i])) {
      const doc::Item* item = doc.item(*item_id);
      if (!item) continue;
      const std::optional<StoryWriter::Graphic> g = writer.graphic(*item);
      if (!g) continue;
      if (g->is_media) {
        out.body += fmt::format("<figure>{}</figure>\n", g->markup);
        continue;
      }
      const std::string style = figure_style(*item->extras->export_options);
      out.body += style.empty() ? fmt::format("<figure>{}</figure>\n", g->markup)
                                : fmt::format("<figure style=\"{}\">{}</figure>\n", xml_attr(style), g->markup);
      continue;
    }
    const doc::StoryId story = std::get<doc::StoryId>(order[i]);
    // The endnotes are written by endnotes_section below, so their story is not written here as
    // well.
    if (doc.endnote_story == story) continue;
    // i counts every block, graphics included, so ids can skip numbers: a story, a picture and a
    // story give s0 and s2.
    out.body += fmt::format("<section id=\"s{}\">\n", i);
    out.body += writer.story(story, epub_mode ? std::optional<std::string>(fmt::format("s{}", i)) : std::nullopt);
    out.body += "</section>\n";
  }
  // 4.
  if (std::string notes = writer.endnotes_section(); !notes.empty()) {
    out.body += notes;
    if (!blank(doc.endnote_options->heading)) out.toc.push_back({"endnotes", doc.endnote_options->heading, 1});
  }
  // 5.
  out.images_without_alt = writer.images_without_alt();
  out.assets = writer.assets();
  out.warnings = writer.warnings();
  return out;
}

std::vector<std::string> images_without_alt(const doc::Document& doc, const StoryWriter::PngConverter& to_png) {
  return body_html(doc, true, std::nullopt, {}, to_png).images_without_alt;
}

std::expected<std::string, EpubError> export_html(const doc::Document& doc, const HtmlOptions& options) {
  // 1.
  const std::string title = xml_text(options.title ? *options.title : doc.metadata_title());
  // 2.
  const std::string language = language_tag(options.language ? *options.language : "en");
  // 3. Files are encoded straight into the page, each once where it is used, so that the page is
  // the only large text held.
  Body body = body_html(
      doc, false, std::nullopt,
      [](std::string_view path, std::string_view, std::span<const std::uint8_t>) {
        return fmt::format("{}{}", k_placeholder, path);
      },
      options.to_png);
  // 4.
  const std::string style = stylesheet_with(doc, options.generic_families, {});
  // 5.
  const std::string head = fmt::format(
      "<!DOCTYPE html>\n<html lang=\"{}\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta name=\"generator\" content=\"Pellam Layout\">\n<title>{}</title>\n<style>\n"
      "body {{ max-width: 40em; margin: 2em auto; padding: 0 1em; }}\n"
      "figure {{ margin: 1em 0; }} figure img {{ max-width: 100%; height: auto; }}\n",
      language, title);
  // head leaves the style element open, so the document's stylesheet goes between head and this
  // text. Standing after the rules in head, it wins where both have equal weight.
  constexpr std::string_view middle = "</style>\n</head>\n<body>\n";
  constexpr std::string_view tail = "</body>\n</html>\n";

  // Every use of a file is found first and the page's size summed, so that an oversized page is
  // refused before anything large is made and the page is reserved once.
  struct Use {
    // These bound the attribute's value, without its quotes, as offsets in the body.
    std::size_t at, end;
    const PackagedAsset* file;
  };
  std::vector<Use> uses;
  std::uint64_t size = head.size() + style.size() + middle.size() + tail.size() + body.body.size();
  const std::string& b = body.body;
  for (const std::string_view attr : {std::string_view(" src=\""), std::string_view(" poster=\"")}) {
    const std::string open = fmt::format("{}{}", attr, k_placeholder);
    for (std::size_t at = b.find(open); at != std::string::npos; at = b.find(open, at + 1)) {
      const std::size_t from = at + attr.size();
      const std::size_t end = b.find('"', from);
      if (end == std::string::npos) break;
      // Paths are escaped in the attribute as written; the asset map holds them plain.
      const std::string_view path = std::string_view(b).substr(from + k_placeholder.size(), end - from - k_placeholder.size());
      const auto found = body.assets.find(std::string(path));
      if (found == body.assets.end()) continue;
      const PackagedAsset& file = found->second;
      // Base64 writes four characters for every three bytes begun. A 10-byte "image/png" file
      // takes 13 + 9 + 16 = 38 characters and the 22 of "vt-asset:images/42.png" come off, so the
      // page grows by 16. A file used twice counts twice.
      size += std::string_view("data:;base64,").size() + file.media_type.size() + (file.bytes->size() + 2) / 3 * 4;
      size -= end - from;
      uses.push_back({from, end, &file});
    }
  }
  if (size > options.max_bytes)
    return std::unexpected(EpubError(fmt::format("the HTML page would be {} bytes, more than the {} bytes a page may hold",
                                                 size, options.max_bytes)));
  // The search went through one attribute after the other, so the uses can be out of order; the
  // copy below needs them by position.
  std::ranges::sort(uses, {}, &Use::at);
  std::string page;
  page.reserve(static_cast<std::size_t>(size));
  page += head;
  page += style;
  page += middle;
  std::size_t copied = 0;
  for (const Use& use : uses) {
    // copied is the first byte of the body not yet written. After each use it moves to the closing
    // quote, which the next append then copies.
    page.append(b, copied, use.at - copied);
    page += "data:";
    page += use.file->media_type;
    page += ";base64,";
    page += base::base64::encode(*use.file->bytes);
    copied = use.end;
  }
  page.append(b, copied);
  page += tail;
  return page;
}

}  // namespace vt::epub
