#pragma once
// Hyperlinks, bookmarks and articles: the document's interactive structure. Each record holds its
// references (items, stories, page indexes counted from 0) as plain values; reading does not check
// that they name something that exists.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "base/json_fwd.h"
#include "doc/ids.h"

namespace vt::doc {

// The members of the two enumerations, outside their records so that their member defaults are
// complete where the variants need them.
namespace hyperlink {
/// A whole page item is the source.
struct ItemSource {
  ItemId id;
  friend bool operator==(const ItemSource&, const ItemSource&) = default;
};
/// A byte range of a story's text.
struct TextSource {
  StoryId story;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  friend bool operator==(const TextSource&, const TextSource&) = default;
};
// Web and e-mail addresses are outside input kept exactly as stored: exporters must refuse script
// schemes ("javascript:" and the like) before writing them into a file.
struct UrlDest {
  std::string url;
  friend bool operator==(const UrlDest&, const UrlDest&) = default;
};
struct EmailDest {
  std::string address;
  friend bool operator==(const EmailDest&, const EmailDest&) = default;
};
struct PageDest {
  std::uint64_t page = 0;
  friend bool operator==(const PageDest&, const PageDest&) = default;
};
}  // namespace hyperlink

/// What the reader clicks; stored tagged by "kind" ("item", "text") with the fields beside it.
struct HyperlinkSource {
  using Item = hyperlink::ItemSource;
  using Text = hyperlink::TextSource;
  std::variant<Item, Text> kind;
  friend bool operator==(const HyperlinkSource&, const HyperlinkSource&) = default;
};

/// Where a link leads; stored as "kind" ("url", "email", "page") and "value".
struct HyperlinkDest {
  using Url = hyperlink::UrlDest;
  using Email = hyperlink::EmailDest;
  using Page = hyperlink::PageDest;
  std::variant<Url, Email, Page> kind;
  friend bool operator==(const HyperlinkDest&, const HyperlinkDest&) = default;
};

struct Hyperlink {
  /// Drawn from the document's id counter.
  std::uint64_t id = 0;
  std::string name;
  HyperlinkSource source;
  HyperlinkDest dest;
  friend bool operator==(const Hyperlink&, const Hyperlink&) = default;
};

/// A named page target of the exported outline; nested through `children`.
struct Bookmark {
  std::string name;
  std::uint64_t page = 0;
  std::vector<Bookmark> children;
  /// Made by table-of-contents generation.
  bool generated_by_toc = false;
  friend bool operator==(const Bookmark&, const Bookmark&) = default;
};

/// A named group of items giving exports their reading order.
struct Article {
  std::string name;
  /// In reading order.
  std::vector<ItemId> items;
  bool export_ = true;
  friend bool operator==(const Article&, const Article&) = default;
};

// Stored forms. A hyperlink's keys are all required; a bookmark leaves out empty children and a
// false "generatedByToc"; an article always writes "export".
void write_json(base::json::Out&, const HyperlinkSource&);
base::json::Status read_json(const base::json::Value&, HyperlinkSource&);
void write_json(base::json::Out&, const HyperlinkDest&);
base::json::Status read_json(const base::json::Value&, HyperlinkDest&);
void write_json(base::json::Out&, const Hyperlink&);
base::json::Status read_json(const base::json::Value&, Hyperlink&);
void write_json(base::json::Out&, const Bookmark&);
base::json::Status read_json(const base::json::Value&, Bookmark&);
void write_json(base::json::Out&, const Article&);
base::json::Status read_json(const base::json::Value&, Article&);

}  // namespace vt::doc
