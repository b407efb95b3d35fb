// XML tags (class 0xBF19): a name in one of two stored forms and an optional interface colour.
// Articles (class 0x21B01), listed by the root: a name and the uids of their members.
#include <unordered_set>

#include <fmt/format.h>

#include "indd/document.h"

namespace vt::indd::model::reader {

namespace {

// Decodes an XML tag from its own chunks and collects the articles that the root names. A tag
// comes back whole, as nothing when it has no name chunk, or as the error that stopped it. An
// article that cannot be read is dropped with a warning and the loop goes on to the next. Article
// names go through flagged_string at once, a tag's name only after the counted form has failed.
constexpr std::uint32_t k_tag_name = 0xBF2F;
constexpr std::uint32_t k_tag_color = 0x117;
constexpr std::uint32_t k_root = 1;
constexpr std::uint32_t k_articles = 0x21B03;
constexpr std::uint32_t k_article_class = 0x21B01;
constexpr std::uint32_t k_article_name = 0x13C;
constexpr std::uint32_t k_article_members = 0x21B02;

/// A flag, not kept, and a string.
Result<std::string> flagged_string(object::Cursor& cur) {
  auto f = cur.flag();
  if (!f) return std::unexpected(f.error());
  return cur.string();
}

}  // namespace

Result<std::optional<document::XmlTag>> Reader::xml_tag(std::uint32_t uid) {
  auto name_chunk = chunk(uid, k_tag_name);
  if (!name_chunk) return std::unexpected(name_chunk.error());
  if (!*name_chunk) return std::nullopt;
  document::XmlTag tag;
  {
    // A u32 count of UTF-16 units first; failing that, the flagged string of older files.
    object::Cursor cur((*name_chunk)->data, encoding());
    // A count that cannot be read and a count whose text cannot be read end in the same failed
    // result, so either one leads to the second attempt.
    auto n = cur.u32();
    auto counted = n ? cur.segments(*n) : Result<std::string>(std::unexpected(n.error()));
    if (counted) {
      tag.name = std::move(*counted);
    } else {
      // The first cursor may already stand past the count, so the second form needs a new one at
      // byte 0.
      object::Cursor again((*name_chunk)->data, encoding());
      auto s = flagged_string(again);
      if (!s) return std::unexpected(s.error());
      tag.name = std::move(*s);
    }
  }
  auto color_chunk = chunk(uid, k_tag_color);
  if (!color_chunk) return std::unexpected(color_chunk.error());
  // A shorter chunk leaves the colour unset without an error. The size test is also what allows
  // the u32 below to be dereferenced unchecked.
  if (*color_chunk && (*color_chunk)->data.size() >= 4) {
    object::Cursor cur((*color_chunk)->data, encoding());
    auto rgb = ui_color(*cur.u32());
    if (!rgb) return std::unexpected(rgb.error());
    tag.color = *rgb;
  }
  return tag;
}

std::vector<document::Article> Reader::articles() {
  auto uids = uid_list(k_root, k_articles);
  if (!uids) {
    warn(fmt::format("articles left out: {}", uids.error().text()));
    return {};
  }
  std::vector<document::Article> out;
  std::unordered_set<std::uint32_t> seen;
  for (const std::uint32_t uid : *uids) {
    // insert().second is false for a uid already met, so a list of 7, 9, 7 gives articles 7 and 9
    // in that order. Entries of another class are passed over without a warning.
    if (class_of(uid) != k_article_class || !seen.insert(uid).second) continue;
    auto o = object(uid);
    if (!o) {
      warn(fmt::format("article {} left out: {}", uid, o.error().text()));
      continue;
    }
    const auto name_chunk = (*o)->chunk(k_article_name);
    if (!name_chunk) {
      warn(fmt::format("article {} left out: no name", uid));
      continue;
    }
    object::Cursor cur(*name_chunk, (*o)->encoding());
    auto name = flagged_string(cur);
    if (!name) {
      warn(fmt::format("article {} left out: {}", uid, name.error().text()));
      continue;
    }
    document::Article a{std::move(*name), {}, uid};
    // An article with no member chunk is kept with an empty list, but a member chunk that cannot
    // be decoded drops the article, name and all.
    if (const auto members = (*o)->chunk(k_article_members)) {
      object::Cursor m(*members, (*o)->encoding());
      auto list = m.u32_list();
      if (!list) {
        warn(fmt::format("article {} left out: {}", uid, list.error().text()));
        continue;
      }
      a.members = std::move(*list);
    }
    out.push_back(std::move(a));
  }
  return out;
}

}  // namespace vt::indd::model::reader
