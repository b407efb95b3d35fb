// The defaults of new page items: they live on the first objects of two classes rather than on the
// preference object. A table or list that cannot be read costs only its own field.
#include <fmt/format.h>

#include "indd/prefs/later_steps.h"
#include "indd/prefs/try.h"

namespace vt::indd::model::prefs {

namespace {

constexpr std::uint32_t k_defaults_class = 0x6E07;
constexpr std::uint32_t k_defaults_chunk = 0x6E07;
constexpr std::uint32_t k_refs_chunk = 0x6E06;
constexpr std::uint32_t k_base_class = 0x6E02;
constexpr std::uint32_t k_base_chunk = 0x6E03;
// Three references of 6 bytes each, a u16 and a u32 uid, follow the first 16 bytes: 16 + 3 * 6 =
// 34.
constexpr std::size_t k_refs_bytes = 34;
constexpr std::size_t k_first_ref = 16;

/// The lowest uid the class index lists with the class.
std::optional<std::uint32_t> first_of_class(const database::Database& db, std::uint32_t class_id) {
  std::optional<std::uint32_t> uid;
  // Scans the whole index, so the result does not depend on the order of its entries; a class
  // without entries gives no uid.
  for (const database::ClassEntry& e : db.classes())
    if (e.class_id == class_id && (!uid || e.uid < *uid)) uid = e.uid;
  return uid;
}

// One cursor runs through a table, an attribute list and an optional second table, each starting
// where the last one ended.
Result<void> defaults_chunk(Build& b, std::uint32_t owner) {
  VT_PREFS_TRY(c, b.reader.chunk(owner, k_defaults_chunk));
  if (!c) return {};
  object::Cursor cur(c->data, b.encoding());
  // If the first table cannot be read, the start of the list is unknown, so nothing after it is
  // tried.
  if (!u32_triples(cur, b.out.page_item_default_entries)) return {};
  auto list = b.reader.attrs_or_warn(fmt::format("page item defaults {}", owner),
                                     attrs::Attrs::parse_at(cur, audit::List::general, b.reader.recorder()));
  if (!list) return {};
  // No bytes left means there is no second table. An incomplete one costs a warning, and the list
  // is still stored below.
  if (cur.remaining() != 0 && !u32_triples(cur, b.out.page_item_default_entries))
    b.reader.warn(fmt::format("page item defaults {}: the second table is not complete", owner));
  b.out.page_item_defaults = std::move(list);
  return {};
}

Result<void> refs_chunk(Build& b, std::uint32_t owner) {
  VT_PREFS_TRY(c, b.reader.chunk(owner, k_refs_chunk));
  // Only the exact size is decoded, since the offsets hold for that form alone.
  if (!c || c->data.size() != k_refs_bytes) return {};
  object::Cursor cur(c->data.subspan(k_first_ref), b.encoding());
  for (int i = 0; i < 3; ++i) {
    VT_PREFS_TRY_VOID(cur.u16());
    VT_PREFS_TRY(uid, cur.u32());
    // A uid whose class cannot be found is dropped, so fewer than three references may result.
    if (const auto cls = b.reader.class_of(uid)) b.out.page_item_default_refs.push_back({*cls, uid});
  }
  return {};
}

}  // namespace

// The same object supplies the default table and the references, while the attribute base comes
// from another class and is read even when that object is missing.
Result<void> item_defaults(Build& b) {
  const database::Database& db = b.reader.db();
  const auto owner = first_of_class(db, k_defaults_class);
  if (owner) VT_PREFS_TRY_VOID(defaults_chunk(b, *owner));
  if (const auto base = first_of_class(db, k_base_class)) {
    VT_PREFS_TRY(c, b.reader.chunk(*base, k_base_chunk));
    if (c)
      b.out.page_item_attribute_base =
          b.reader.attrs_or_warn(fmt::format("page item attribute base {}", *base),
                                 attrs::Attrs::parse(b.encoding(), c->data, audit::List::general, b.reader.recorder()));
  }
  if (owner) VT_PREFS_TRY_VOID(refs_chunk(b, *owner));
  return {};
}

}  // namespace vt::indd::model::prefs
