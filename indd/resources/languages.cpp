// Languages (class 0x2D07) with their quote pairs, and the numbering lists and custom bullets that
// hang off the document's preference object (the first object of class 0x2202). A language's name
// is all it needs; the rest of its record, and its quotes, fall away silently when unreadable.
#include <fmt/format.h>

#include "indd/document.h"
#include "indd/resources/document_settings.h"

namespace vt::indd::model::reader {

namespace {

constexpr std::uint32_t k_language_record = 0x2D0F;
constexpr std::uint32_t k_quotes = 0x2D26;
constexpr std::uint32_t k_numbering_list_uids = 0x1A49B;
constexpr std::uint32_t k_numbering_list_class = 0x1A483;
constexpr std::uint32_t k_numbering_list_record = 0x1A49A;
constexpr std::uint32_t k_bullets = 0x1A488;

#define VT_LANG_TRY(out, expr)                                     \
  auto out##_result = (expr);                                      \
  if (!out##_result) return std::unexpected(out##_result.error()); \
  auto out = std::move(*out##_result)

// One if statement, so it may follow an unbraced if, as it does in bullets; an else placed after
// it would bind to the macro's own if. The value of expr is dropped.
#define VT_LANG_TRY_VOID(expr) \
  if (auto r_ = (expr); !r_) return std::unexpected(r_.error())

Result<std::string> flagged(object::Cursor& cur) {
  VT_LANG_TRY_VOID(cur.flag());
  return cur.string();
}

Result<std::pair<std::uint8_t, std::string>> vendor(object::Cursor& cur) {
  VT_LANG_TRY(code, cur.u8());
  VT_LANG_TRY_VOID(cur.u32());
  VT_LANG_TRY(text, cur.string());
  return std::pair{code, std::move(text)};
}

/// The fields after the name.
Result<settings::Language> language_rest(object::Cursor& cur) {
  // The uid, the name and the quotes are left for Reader::language to fill in.
  settings::Language l;
  VT_LANG_TRY(primary, flagged(cur));
  VT_LANG_TRY(sub, flagged(cur));
  VT_LANG_TRY(id, cur.u16());
  VT_LANG_TRY(spelling, vendor(cur));
  VT_LANG_TRY(hyphenation, vendor(cur));
  l.primary_name = std::move(primary);
  l.sublanguage_name = std::move(sub);
  l.id = id;
  l.spelling_vendor = std::move(spelling);
  l.hyphenation_vendor = std::move(hyphenation);
  return l;
}

Result<std::pair<std::string, std::string>> quote_pairs(object::Cursor& cur) {
  VT_LANG_TRY_VOID(flagged(cur));
  std::u16string units;
  for (int i = 0; i < 4; ++i) {
    VT_LANG_TRY(u, cur.u16());
    // Each unit must be a whole character by itself, because the four are split two and two; a
    // surrogate is half of a pair.
    if (u >= 0xD800 && u <= 0xDFFF) return std::unexpected(Error::corrupt("quote is not a character"));
    units.push_back(static_cast<char16_t>(u));
  }
  // The units ‘ ’ “ ” give ‘’ as the single pair and “” as the double pair.
  return std::pair{object::utf16_to_utf8(units.substr(0, 2)), object::utf16_to_utf8(units.substr(2, 2))};
}

}  // namespace

Result<std::optional<settings::LanguageRead>> Reader::language(std::uint32_t uid) {
  // 1.
  VT_LANG_TRY(record, chunk(uid, k_language_record));
  // A missing or very short record means there is no language to report, which is not an error.
  if (!record || record->data.size() < 2) return std::nullopt;
  object::Cursor cur(record->data, encoding());
  // 2.
  VT_LANG_TRY(name, flagged(cur));
  // The name is copied here, since it is moved into the full record later if the rest can be read.
  settings::LanguageRead out{name, std::nullopt};
  // 3.
  auto rest = language_rest(cur);
  // 4.
  VT_LANG_TRY(quotes, chunk(uid, k_quotes));
  std::optional<std::pair<std::string, std::string>> pairs;
  if (quotes) {
    object::Cursor q(quotes->data, encoding());
    if (auto p = quote_pairs(q)) pairs = std::move(*p);
  }
  // 5.
  if (rest) {
    rest->uid = uid;
    rest->name = std::move(name);
    if (pairs) {
      rest->single_quotes = std::move(pairs->first);
      rest->double_quotes = std::move(pairs->second);
    }
    out.language = std::move(*rest);
  }
  return std::optional(std::move(out));
}

Result<std::vector<settings::NumberingList>> Reader::numbering_lists() {
  std::vector<settings::NumberingList> out;
  // 1.
  const auto prefs = settings::preference_object(db());
  if (!prefs) return out;
  VT_LANG_TRY(list, chunk(*prefs, k_numbering_list_uids));
  if (!list) return out;
  // 2. The first uid, then a u16 count of further ones.
  object::Cursor cur(list->data, encoding());
  VT_LANG_TRY(first, cur.u32());
  VT_LANG_TRY(n, cur.u16());
  // The first uid stands before the count, so a count of 2 means three uids in 4 + 2 + 8 = 14
  // bytes.
  std::vector<std::uint32_t> uids{first};
  for (std::uint16_t i = 0; i < n; ++i) {
    VT_LANG_TRY(uid, cur.u32());
    uids.push_back(uid);
  }
  // 3.
  for (const std::uint32_t uid : uids) {
    // Uids of another class are passed over without a warning.
    if (class_of(uid) != k_numbering_list_class) continue;
    VT_LANG_TRY(record, chunk(uid, k_numbering_list_record));
    if (!record) continue;
    object::Cursor rc(record->data, encoding());
    auto name = rc.name();
    // Carries a failed name over into flags, so the one test below catches either failure, and the
    // three bytes are read only after a name that succeeded.
    auto flags = name ? rc.bytes(3) : Result<std::span<const std::uint8_t>>(std::unexpected(name.error()));
    if (!flags) {
      // A record that cannot be parsed costs just this list, while an error in the uid list fails
      // the whole call.
      warn(fmt::format("numbering list {} left out: {}", uid, flags.error().text()));
      continue;
    }
    // Bytes 0 and 2 are the two switches, with 1 as true; byte 1 is read but not used.
    out.push_back({.uid = uid,
                   .name = name->idml(),
                   .continue_across_stories = (*flags)[0] == 1,
                   .continue_across_documents = (*flags)[2] == 1});
  }
  return out;
}

Result<std::vector<settings::Bullet>> Reader::bullets() {
  std::vector<settings::Bullet> out;
  // 1.
  const auto prefs = settings::preference_object(db());
  if (!prefs) return out;
  VT_LANG_TRY(data, chunk(*prefs, k_bullets));
  if (!data) return out;
  object::Cursor cur(data->data, encoding());
  // 2.
  VT_LANG_TRY(version, cur.u16());
  // Another version gives an empty list, not an error, as the layout read below is that of version
  // 1.
  if (version != 1) return out;
  // 3. Each record reads at least 13 bytes, so the count bounds nothing until they are read.
  VT_LANG_TRY(count, cur.u32());
  for (std::uint32_t i = 0; i < count; ++i) {
    settings::Bullet b;
    VT_LANG_TRY(type, cur.u32());
    VT_LANG_TRY(value, cur.u32());
    VT_LANG_TRY(font, cur.u32());
    VT_LANG_TRY(style, cur.name());
    const std::size_t at = cur.pos();
    VT_LANG_TRY(trailer, cur.u8());
    // Records lie end to end, so an unknown trailer leaves the start of the next one unknown, and
    // the whole list fails.
    if (trailer > 1) return std::unexpected(Error::corrupt(fmt::format("bullet font style followed by {} at {}", trailer, at)));
    // A trailer of 1 announces four more bytes, which are stepped over so that the next record
    // starts in the right place.
    if (trailer == 1) VT_LANG_TRY_VOID(cur.skip(4));
    b.character_type = type;
    b.character_value = value;
    b.font = font;
    b.font_style = std::move(style);
    out.push_back(std::move(b));
  }
  return out;
}

}  // namespace vt::indd::model::reader

#undef VT_LANG_TRY
#undef VT_LANG_TRY_VOID
