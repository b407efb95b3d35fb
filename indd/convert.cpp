/*
 * Runs a conversion from bytes to package: container, database, document model, optional
 * amendment, writer, then previews. convert and read_model share read_document, and both turn a
 * failed allocation into an error value. The recorder goes into the database before the model is
 * read, and the database stays open past the writer because the preview step fetches further
 * objects from it. Warnings from the model, the writer and the previews are joined in that order
 * and capped once at the end.
 */
#include "indd/convert.h"

#include <map>
#include <new>

#include <fmt/format.h>

#include "indd/reader.h"

namespace vt::indd {

namespace {

using model::document::Document;
using model::item::PageItem;

/// Steps 1.–4. of the conversion; the database stays for the previews.
Result<Document> read_document(const container::Container& c, const database::Database& db, base::MemoryBudget& budget) {
  // 3.
  Result<Document> d = [&] {
    // The lambda ends the reader's life before the XMP step, so its working state is not held any
    // longer than needed.
    model::reader::Reader reader(db, &budget);
    return reader.document(c.header.major, c.header.minor);
  }();
  if (!d) return d;
  // 4. A broken contiguous area only costs the XMP data.
  if (auto x = c.xmp(); x && *x) d->read_xmp(**x);
  return d;
}

Result<Conversion> convert_whole(std::span<const std::uint8_t> bytes, std::string_view name,
                                 const PackageWriter& writer, const Amend& amend, std::uint64_t memory,
                                 audit::Shared recorder) {
  // 1.–2.
  auto c = container::Container::parse(bytes);
  if (!c) return std::unexpected(c.error());
  auto db = c->database();
  if (!db) return std::unexpected(db.error());
  db->set_recorder(std::move(recorder));
  // 3.–4.
  base::MemoryBudget budget(std::string(name), memory);
  auto d = read_document(*c, *db, budget);
  if (!d) return std::unexpected(d.error());
  if (amend) amend(*d);
  // 5.
  std::vector<std::string> texts = d->warnings;
  // 6.
  Conversion out;
  // `writer` is called untested, so it must hold a target; `amend` may be empty.
  auto written = writer(*d, name, out.idml);
  if (!written) return std::unexpected(Error::io(std::move(written.error())));
  texts.insert(texts.end(), std::make_move_iterator(written->begin()), std::make_move_iterator(written->end()));
  // 7.
  out.previews = read_previews(*db, *d, texts);
  // 8.
  texts = cap_warnings(std::move(texts));
  out.warnings.reserve(texts.size());
  for (std::string& t : texts) out.warnings.push_back({std::move(t)});
  return out;
}

}  // namespace

std::vector<std::string> cap_warnings(std::vector<std::string> texts) {
  using model::reader::k_warnings_per_kind;
  struct Kind {
    std::size_t count = 0;
    // An index into `out`, not a pointer, because `out` reallocates as it grows; it means
    // something only once the cap is passed.
    std::size_t summary = 0;
  };
  std::map<std::string, Kind, std::less<>> kinds;
  std::vector<std::string> out;
  for (std::string& t : texts) {
    // A count made earlier is kept as it is.
    if (t.starts_with("… and ")) {
      out.push_back(std::move(t));
      continue;
    }
    // The kind is taken before the text is moved away below.
    Kind& k = kinds[model::reader::warning_kind(t)];
    ++k.count;
    if (k.count <= k_warnings_per_kind) {
      out.push_back(std::move(t));
    } else {
      // The first text over the cap reserves the summary's place, and each further one rewrites
      // the number there. With a cap of 2, five texts of a kind would leave two texts and "… and 3
      // more".
      if (k.count == k_warnings_per_kind + 1) {
        k.summary = out.size();
        out.emplace_back();
      }
      out[k.summary] = fmt::format("… and {} more", k.count - k_warnings_per_kind);
    }
  }
  return out;
}

Result<Conversion> convert(std::span<const std::uint8_t> bytes, std::string_view name, const PackageWriter& writer,
                           const Amend& amend, std::uint64_t memory, audit::Shared recorder) {
  try {
    return convert_whole(bytes, name, writer, amend, memory, std::move(recorder));
  } catch (const std::bad_alloc&) {
    return std::unexpected(Error::corrupt("the file needs more memory than there is"));
  }
}

Result<Document> read_model(std::span<const std::uint8_t> bytes, std::uint64_t memory, std::string_view name,
                            audit::Shared recorder) {
  try {
    auto c = container::Container::parse(bytes);
    if (!c) return std::unexpected(c.error());
    auto db = c->database();
    if (!db) return std::unexpected(db.error());
    db->set_recorder(std::move(recorder));
    base::MemoryBudget budget(std::string(name), memory);
    return read_document(*c, *db, budget);
  } catch (const std::bad_alloc&) {
    return std::unexpected(Error::corrupt("the file needs more memory than there is"));
  }
}

std::vector<Preview> read_previews(const database::Database& db, const Document& document,
                                   std::vector<std::string>& warnings) {
  // 1.
  std::vector<const PageItem*> todo;
  for (const auto* spreads : {&document.spreads, &document.master_spreads})
    for (const auto& s : *spreads)
      for (const PageItem& it : s.items) todo.push_back(&it);
  for (const auto& story : document.stories)
    for (const auto& [position, items] : story.anchored)
      for (const PageItem& it : items) todo.push_back(&it);
  for (const auto& story : document.stories)
    for (const auto& [position, table] : story.tables)
      for (const auto& cell : table.cells)
        for (const PageItem& it : cell.items) todo.push_back(&it);
  // 2.
  std::map<std::uint32_t, std::vector<std::string>> ids;
  auto record = [&](const model::item::Graphic& g) {
    // The id is lower-case hexadecimal: uid 418 becomes "u1a2".
    if (g.preview) ids[*g.preview].push_back(fmt::format("u{:x}", g.uid));
  };
  while (!todo.empty()) {
    const PageItem* it = todo.back();
    todo.pop_back();
    // a.–b.
    for (const auto& g : it->graphics) record(g);
    for (const auto& m : it->media)
      if (m.poster) record(*m.poster);
    // c.
    for (const PageItem& child : it->children) todo.push_back(&child);
    // d.
    if (const auto* form = std::get_if<model::item::Form>(&it->kind))
      for (const auto& state : form->states)
        for (const PageItem& child : state.items) todo.push_back(&child);
  }
  // 3. Many uids may name the same bytes: the previews together stay within a few files' size.
  const std::size_t budget = k_preview_budget_factor * db.file_size();
  std::size_t held = 0;
  std::vector<Preview> out;
  for (auto& [uid, graphic_ids] : ids) {
    auto bytes = db.object(uid);
    if (!bytes) {
      warnings.push_back(fmt::format("preview {}: left out: {}", uid, bytes.error().text()));
      continue;
    }
    // The database has no object under this uid: skipped without a warning.
    if (!*bytes) continue;
    // `held` never exceeds `budget`, so the subtraction cannot wrap. A preview too large for the
    // rest is passed over, and a smaller one after it may still fit.
    if ((*bytes)->size() > budget - held) {
      warnings.push_back(fmt::format("preview {}: left out: more than {} bytes of previews in all", uid, budget));
      continue;
    }
    held += (*bytes)->size();
    out.push_back({std::move(graphic_ids), std::move(**bytes)});
  }
  return out;
}

}  // namespace vt::indd
