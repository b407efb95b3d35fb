/*
 * Writes hyperlink destinations, page-item sources, hyperlinks and bookmarks, keeping references
 * within what the package holds. The stories are written ahead to learn which text destinations
 * and sources they really contain. Destinations are filtered first, then sources are gathered, and
 * a hyperlink is written only if its source is among them. Bookmarks come last and are nested by
 * walking their child lists.
 */
#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <unordered_set>
#include <vector>

#include "idml/xml/write.h"
#include "indd/document.h"
#include "indd/idml/designmap.h"
#include "indd/idml/designmap/resources.h"
#include "indd/idml/format.h"
#include "indd/idml/state.h"
#include "indd/idml/story/part.h"
#include "indd/idml/write.h"

namespace vt::indd::idml::families {

namespace {

using model::hyperlink::Destination;

// A hyperlink with this code is written even when its destination cannot be found.
constexpr std::int32_t k_no_destination_needed = 2000;
constexpr std::int32_t k_borderless = 2004;
// Stands for a bound that was never set; `bounds` compares with it exactly and writes it as fixed
// text.
constexpr double k_unset_bound = 1e256;

bool in_text(const Destination& d) {
  return std::holds_alternative<model::hyperlink::TextDestination>(d.kind) ||
         std::holds_alternative<model::hyperlink::ParagraphDestination>(d.kind);
}

int rank(const Destination& d) {
  if (std::holds_alternative<model::hyperlink::PageDestination>(d.kind)) return 0;
  if (std::holds_alternative<model::hyperlink::UrlDestination>(d.kind)) return 1;
  return 2;
}

// Other codes have no name here, and the caller then omits the attribute.
std::optional<std::string_view> view_setting(std::uint32_t view) {
  if (view == 0) return "Fixed";
  if (view == 1) return "FitWindow";
  return std::nullopt;
}

// The zoom is stored as a fraction: 1.5 is written as 150.
void view(vt::idml::xml::Xml& x, std::uint32_t code, bool zoom_valid, double zoom) {
  if (const auto v = view_setting(code)) x.attr("ViewSetting", *v);
  if (zoom_valid) x.attr("ViewPercentage", format::num(zoom * 100));
}

void common(vt::idml::xml::Xml& x, const Destination& d) {
  x.attr("Hidden", d.hidden ? "true" : "false");
  if (d.unique_key) x.attr("DestinationUniqueKey", std::to_string(*d.unique_key));
}

void bounds(vt::idml::xml::Xml& x, const std::optional<model::hyperlink::Bounds>& b) {
  if (!b) return;
  const auto value = [](double v) { return v == k_unset_bound ? std::string("1e+256") : format::num(v); };
  // Stored left, top, right, bottom.
  x.start("Properties")
      .start("ViewBounds")
      .attr("Top", value((*b)[1]))
      .attr("Left", value((*b)[0]))
      .attr("Bottom", value((*b)[3]))
      .attr("Right", value((*b)[2]))
      .end()
      .end();
}

void destination(vt::idml::xml::Xml& x, const Destination& d) {
  if (const auto* page = std::get_if<model::hyperlink::PageDestination>(&d.kind)) {
    x.start("HyperlinkPageDestination").attr("Self", d.reference()).attr("Name", d.name).attr("NameManually", "true");
    x.attr("DestinationPage", format::uref(page->page));
    view(x, page->view, page->zoom_valid, page->zoom);
    common(x, d);
    bounds(x, page->bounds);
  } else if (const auto* url = std::get_if<model::hyperlink::UrlDestination>(&d.kind)) {
    x.start("HyperlinkURLDestination").attr("Self", d.reference()).attr("Name", d.name).attr("DestinationURL", url->url);
    common(x, d);
  } else if (const auto* ext = std::get_if<model::hyperlink::ExternalPageDestination>(&d.kind)) {
    // Stored indexes start at 0 and written ones at 1. Widening to 64 bits first keeps the
    // addition from overflowing at the largest index.
    const std::int64_t page = std::int64_t{ext->page_index} + 1;
    x.start("HyperlinkExternalPageDestination").attr("Self", d.reference());
    if (ext->view == 0 && ext->document_name) x.attr("Name", fmt::format("{} - Page {} [Fixed]", *ext->document_name, page));
    x.attr("DestinationPageIndex", std::to_string(page));
    view(x, ext->view, ext->zoom_valid, ext->zoom);
    common(x, d);
    bounds(x, ext->bounds);
  } else {
    // Text and paragraph destinations are left to the stories. Returning before an element is
    // started matters, because the `end` below would otherwise close the parent.
    return;
  }
  x.end();
}

}  // namespace

std::unordered_set<std::uint32_t> written_text_destinations(const Writer& w) {
  // The stories are written ahead: a destination their maps hold at a position no text reaches, or
  // where another mark wins, is not in the package.
  return story::written_ahead(w).destinations;
}

void hyperlinks(const Writer& w, vt::idml::xml::Xml& x) {
  const model::document::Document& d = w.document;
  // 1.
  const std::unordered_set<std::uint32_t> in_stories = written_text_destinations(w);
  // Holds the pages of both ordinary and master spreads, so a destination may lie on either.
  std::unordered_set<std::uint32_t> pages;
  for (const auto* spreads : {&d.spreads, &d.master_spreads})
    for (const auto& s : *spreads)
      for (const auto& p : s.pages) pages.insert(p.uid);
  // 2. A page destination on a page the package does not hold would name nothing.
  std::vector<const Destination*> kept;
  // Text destinations the stories wrote stay in `kept` although `destination` prints nothing for
  // them: the hyperlinks below look up their targets in this list.
  for (const Destination& dest : d.destinations) {
    if (in_text(dest) && !in_stories.contains(dest.uid)) continue;
    if (const auto* page = std::get_if<model::hyperlink::PageDestination>(&dest.kind); page && !pages.contains(page->page)) continue;
    kept.push_back(&dest);
  }
  // Page destinations come first, then URL destinations, then the rest. Within a rank the unique
  // key decides, a missing key sorts before any number, and ties keep the document's order.
  std::ranges::stable_sort(kept, [](const Destination* a, const Destination* b) {
    if (rank(*a) != rank(*b)) return rank(*a) < rank(*b);
    return a->unique_key < b->unique_key;
  });
  for (const Destination* dest : kept) destination(x, *dest);

  // 3. The text sources the stories write, as written ahead.
  const std::set<std::uint32_t> items = written_items(w);
  // Starts with the text sources and grows with each page-item source written below, so it has to
  // be complete before the hyperlinks are filtered.
  std::unordered_set<std::uint32_t> sources = story::written_ahead(w).sources;
  for (const auto& s : d.page_item_sources) {
    if (!items.contains(s.item)) continue;
    x.start("HyperlinkPageItemSource")
        .attr("Self", format::uref(s.uid))
        .attr("Name", s.name)
        .attr("SourcePageItem", format::uref(s.item))
        .attr("Hidden", s.hidden ? "true" : "false")
        .end();
    sources.insert(s.uid);
  }

  // 4.
  std::vector<const model::hyperlink::Hyperlink*> links;
  for (const auto& h : d.hyperlinks) links.push_back(&h);
  std::ranges::stable_sort(links, {}, &model::hyperlink::Hyperlink::uid);
  for (const auto* h : links) {
    std::optional<std::string> target;
    // A hyperlink with extra data skips the lookup and gets no "Destination" element at all.
    if (!h->has_extra) {
      const Destination* found = nullptr;
      // The uid takes precedence: if one is set but not found, the key is not tried.
      if (h->destination_uid) {
        const auto it = std::ranges::find_if(kept, [&](const Destination* k) { return k->uid == *h->destination_uid; });
        if (it != kept.end()) found = *it;
      } else if (h->destination_key) {
        const auto it = std::ranges::find_if(kept, [&](const Destination* k) { return k->unique_key == h->destination_key; });
        if (it != kept.end()) found = *it;
      }
      // An unresolved target normally drops the link. With code 2000 it goes on, and the
      // destination is written as "n".
      if (found) target = found->reference();
      else if (h->link_code != k_no_destination_needed) continue;
    }
    if (h->source == 0 || !sources.contains(h->source)) continue;
    x.start("Hyperlink").attr("Self", format::uref(h->uid)).attr("Name", h->name).attr("Source", format::uref(h->source));
    if (h->invisible) {
      x.attr("Visible", "false");
      // A highlight code other than 0 or 1 leaves the attribute out.
      if (h->highlight == 0) x.attr("Highlight", "None");
      else if (h->highlight == 1) x.attr("Highlight", "Invert");
      x.attr("Width", "Thin").attr("BorderStyle", "Solid");
    }
    x.attr("Hidden", h->hidden ? "true" : "false");
    if (h->destination_key) x.attr("DestinationUniqueKey", std::to_string(*h->destination_key));
    x.start("Properties");
    // Code 2004 is the exception among invisible links that gets no border colour.
    if (h->invisible && h->link_code != k_borderless) x.start("BorderColor").attr("type", "enumeration").text("Black").end();
    if (!h->has_extra) {
      if (target) x.start("Destination").attr("type", "object").text(*target).end();
      else x.start("Destination").attr("type", "object").text("n").end();
    }
    x.end().end();
  }

  // 5.
  bookmarks(w, x, in_stories);
}

void bookmarks(const Writer& w, vt::idml::xml::Xml& x, const std::unordered_set<std::uint32_t>& in_stories) {
  const model::document::Document& d = w.document;
  // A bookmark whose destination is unknown, or lies in text that the stories did not write,
  // yields null and is not written.
  const auto destination_of = [&](const model::hyperlink::Bookmark& b) -> const Destination* {
    const auto it = std::ranges::find_if(d.destinations, [&](const Destination& k) {
      return k.uid == static_cast<std::uint32_t>(b.destination);
    });
    if (it == d.destinations.end() || (in_text(*it) && !in_stories.contains(it->uid))) return nullptr;
    return &*it;
  };
  // Each bookmark once, however often the child lists name it: a list naming its own bookmark or
  // two sharing a child would otherwise write the subtree once per path, up to 2^64 times.
  std::unordered_set<std::uint32_t> written;
  struct Frame {
    const model::hyperlink::Bookmark* bookmark;
    std::size_t next;
  };
  std::vector<Frame> stack;
  // Starts the element and pushes its frame together; the loop below pops and ends together, which
  // keeps the XML balanced. When a bookmark is refused nothing is pushed, so its children are not
  // visited by this path. The destination is tested first, so a bookmark without one is not
  // recorded as written.
  const auto open = [&](const model::hyperlink::Bookmark& b) {
    const Destination* dest = destination_of(b);
    if (!dest || !written.insert(b.uid).second) return;
    x.start("Bookmark").attr("Self", format::uref(b.uid)).attr("Name", b.name).attr("Destination", dest->reference());
    stack.push_back({&b, 0});
  };
  for (const std::uint32_t uid : d.bookmark_order) {
    const auto it = d.bookmarks.find(uid);
    // A bookmark whose `value` is the uid of another bookmark is no root and is skipped here; it
    // is written if a parent's child list reaches it.
    if (it == d.bookmarks.end() || d.bookmarks.contains(static_cast<std::uint32_t>(it->second.value))) continue;
    open(it->second);
    while (!stack.empty()) {
      // `open` may grow the vector and invalidate this reference, so `next` is advanced before the
      // call and `top` is not used after it.
      Frame& top = stack.back();
      // The stack holds the bookmark at depth 0 and its descendants: below depth 64 children follow.
      if (stack.size() > k_max_bookmark_depth || top.next == top.bookmark->children.size()) {
        stack.pop_back();
        x.end();
        continue;
      }
      // A child uid without a bookmark is passed over, and the next round goes on with its
      // sibling.
      const auto child = d.bookmarks.find(top.bookmark->children[top.next++]);
      if (child != d.bookmarks.end()) open(child->second);
    }
  }
}

}  // namespace vt::indd::idml::families
