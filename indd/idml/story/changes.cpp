#include "indd/idml/story/changes.h"

#include <algorithm>

#include "idml/xml/write.h"
#include "indd/document.h"
#include "indd/idml/format.h"
#include "indd/idml/state.h"
#include "indd/idml/story/part.h"
#include "indd/idml/story/ranges.h"

namespace vt::indd::idml::story {

namespace {
constexpr std::uint16_t k_deletion = 1;
}

void change_attrs(const Writer& w, vt::idml::xml::Xml& x, const model::story::ChangeEntry& entry, std::string_view type) {
  // A date the four-digit year cannot carry is left out rather than written wrong.
  if (const auto date = format::link_time(static_cast<std::int64_t>(entry.date), w.document.xmp_dates)) x.attr("Date", *date);
  x.attr("ChangeType", type);
  const auto [user, applied] = document_user(w.document, entry.user);
  x.attr("UserName", user).attr("AppliedDocumentUser", applied);
}

void deleted_text_mark(const Writer& w, vt::idml::xml::Xml& x, const Mark& m) {
  const auto& changes = m.story.changes;
  // The change runs are ordered by position: those starting here are found by binary search.
  auto change = std::ranges::lower_bound(changes, m.at, {}, &model::story::ChangeRun::start);
  std::size_t entry = 0;
  const auto next_entry = [&]() -> const model::story::ChangeEntry* {
    for (; change != changes.end() && change->start == m.at; ++change, entry = 0)
      for (; entry < change->entries.size(); ++entry)
        if (change->entries[entry].kind == k_deletion) return &change->entries[entry++];
    return nullptr;
  };
  for (const model::story::Deletion& deletion : m.story.deletions.at(m.at)) {
    x.start("Change");
    if (const model::story::ChangeEntry* e = next_entry()) change_attrs(w, x, *e, "DeletedText");
    else x.attr("ChangeType", "DeletedText");
    ranges(w, x, deletion.runs, m.story, m.base_id, false);
    x.end();
  }
}

}  // namespace vt::indd::idml::story
