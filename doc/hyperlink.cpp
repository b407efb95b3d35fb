/*
 * Maps hyperlinks, bookmarks and articles to and from their stored JSON through one schema per
 * type, which lists the keys and the members they fill. Each `write_json` and `read_json` pair
 * goes through the same schema, so a key changed there changes for both directions at once. The
 * schemas are function-local statics, built on first use and shared by later calls, so no other
 * file's static initialisation order matters.
 */
#include "doc/hyperlink.h"

#include "base/json.h"

namespace vt::doc {

namespace json = base::json;

namespace {

const json::Variant<decltype(HyperlinkSource::kind)>& source_schema() {
  using S = HyperlinkSource;
  static const auto item =
      json::Record<S::Item>("variant HyperlinkSource::Item").field("id", &S::Item::id, json::required);
  // `start` and `end` are read as they stand: nothing here checks that they are in order or lie
  // within the story.
  static const auto text = json::Record<S::Text>("variant HyperlinkSource::Text")
                               .field("story", &S::Text::story, json::required)
                               .field("start", &S::Text::start, json::required)
                               .field("end", &S::Text::end, json::required);
  // The tag shares one object with the record's own fields, so no alternative may have a field
  // stored as "kind". A text source from 0 to 5 has "kind": "text", "start": 0 and "end": 5 side
  // by side.
  static const auto s = json::Variant<decltype(S::kind)>("HyperlinkSource", json::Internal{"kind"})
                            .record<S::Item>("item", item)
                            .record<S::Text>("text", text);
  return s;
}

const json::Variant<decltype(HyperlinkDest::kind)>& dest_schema() {
  using D = HyperlinkDest;
  // Each alternative wraps a single member, which is stored bare under "value": the third page is
  // {"kind": "page", "value": 2}.
  static const auto s = json::Variant<decltype(D::kind)>("HyperlinkDest", json::Adjacent{"kind", "value"})
                            .value<D::Url>("url", &D::Url::url)
                            .value<D::Email>("email", &D::Email::address)
                            .value<D::Page>("page", &D::Page::page);
  return s;
}

const json::Record<Hyperlink>& hyperlink_schema() {
  static const auto s = json::Record<Hyperlink>("Hyperlink")
                            .field("id", &Hyperlink::id, json::required)
                            .field("name", &Hyperlink::name, json::required)
                            .field("source", &Hyperlink::source, json::required)
                            .field("dest", &Hyperlink::dest, json::required);
  return s;
}

const json::Record<Bookmark>& bookmark_schema() {
  // Bookmarks nest, so handling `children` comes back to this schema; that must not happen while
  // the static is still being initialised, since re-entering its initialiser is undefined
  // behaviour.
  static const auto s = json::Record<Bookmark>("Bookmark")
                            .field("name", &Bookmark::name, json::required)
                            .field("page", &Bookmark::page, json::required)
                            .field("children", &Bookmark::children, [](const auto& c) { return c.empty(); })
                            .field("generatedByToc", &Bookmark::generated_by_toc, json::omit_default);
  return s;
}

const json::Record<Article>& article_schema() {
  // The member is `export_` because `export` is a C++ keyword; the stored key has no underscore.
  static const auto s = json::Record<Article>("Article")
                            .field("name", &Article::name, json::required)
                            .field("items", &Article::items, json::required)
                            .field("export", &Article::export_);
  return s;
}

}  // namespace

// The schema works on the variant itself, so the wrapping struct adds no level to the JSON.
void write_json(json::Out& o, const HyperlinkSource& v) { source_schema().write(o, v.kind); }
json::Status read_json(const json::Value& v, HyperlinkSource& out) { return source_schema().read(v, out.kind); }
void write_json(json::Out& o, const HyperlinkDest& v) { dest_schema().write(o, v.kind); }
json::Status read_json(const json::Value& v, HyperlinkDest& out) { return dest_schema().read(v, out.kind); }
void write_json(json::Out& o, const Hyperlink& v) { hyperlink_schema().write(o, v); }
json::Status read_json(const json::Value& v, Hyperlink& out) { return hyperlink_schema().read(v, out); }
void write_json(json::Out& o, const Bookmark& v) { bookmark_schema().write(o, v); }
json::Status read_json(const json::Value& v, Bookmark& out) { return bookmark_schema().read(v, out); }
void write_json(json::Out& o, const Article& v) { article_schema().write(o, v); }
json::Status read_json(const json::Value& v, Article& out) { return article_schema().read(v, out); }

}  // namespace vt::doc
