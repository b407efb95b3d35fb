/*
 * Binds data fields to places in a document, either by inserting a "<<field>>" token into a story
 * or by attaching a field to a frame, and keeps a record of each binding with its anchor. The add
 * and remove commands check their main parameter, then do the rest inside one session edit. Text
 * anchors are byte offsets, so inserting or deleting a token is followed by a shift of the later
 * placeholder and hyperlink ranges and of the selection. The sync step instead compares the
 * anchors with the document as it stands, follows tokens that moved and drops records whose target
 * is gone.
 */
#include "engine/cmd/datamerge/placeholders.h"

#include <algorithm>
#include <limits>
#include <map>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/enum_names.h"
#include "base/json.h"
#include "doc/hyperlink.h"
#include "doc/item.h"
#include "doc/story.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/text/edit.h"
#include "engine/session.h"

namespace vt::engine::cmd::datamerge {
namespace json = base::json;

namespace {

constexpr std::string_view k_add = "data.placeholder.add";
constexpr std::string_view k_remove = "data.placeholder.remove";

// One switch for the whole process, read by `sync_placeholders`. While it is off, a token found
// more than once in its story counts as lost.
bool& follow_duplicates_flag() {
  static bool on = false;
  return on;
}

// Saturates at both ends instead of wrapping: 3 moved by -5 gives 0, and a sum too large for 64
// bits gives the largest value.
std::uint64_t moved(std::uint64_t at, std::int64_t delta) {
  if (delta < 0) {
    // Adding 1 before the negation keeps the smallest int64 in range, since its positive
    // counterpart does not fit the type. For -5 this is -(-4) + 1 = 5.
    const auto back = static_cast<std::uint64_t>(-(delta + 1)) + 1;
    return at < back ? 0 : at - back;
  }
  const auto ahead = static_cast<std::uint64_t>(delta);
  return at > std::numeric_limits<std::uint64_t>::max() - ahead ? std::numeric_limits<std::uint64_t>::max()
                                                                 : at + ahead;
}

/// The stored range holds exactly the token. Its ends are then character boundaries: a token
/// begins and ends with ASCII.
bool holds_token(const doc::Story& story, std::uint64_t start, std::uint64_t end, std::string_view tok) {
  const std::size_t len = story.len();
  // The order matters: `start > end` is ruled out before the unsigned subtraction, which would
  // otherwise wrap, and `end > len` before the piece lookup below.
  if (start > end || end > len || end - start != tok.size() || tok.empty()) return false;
  // Within one paragraph piece, compared in place; across pieces, through a copy.
  const auto where = story.pieces().at_byte(start);
  const std::string& text = story.pieces()[where.piece]->text;
  // The offset inside the piece: with a piece starting at byte 100 and a range starting at 112,
  // the comparison begins at 12.
  const std::size_t at = start - where.start.byte;
  if (at + tok.size() <= text.size()) return std::string_view(text).substr(at, tok.size()) == tok;
  return story.slice(start, end) == tok;
}

/// What one pass over a story found of each token looked for.
struct Found {
  std::size_t count = 0;
  // A story offset, meaningful only when `count` is not zero.
  std::size_t first = 0;
  /// Where the next match of this token may begin: matches of one token never overlap.
  std::size_t next = 0;
};

/// The tokens of `found` counted over `text`, whose first byte lies at `base` in the story. All
/// tokens begin with "<<", so only the places of that pair are tried, each once for every length
/// of token looked for (`lengths`, ascending).
void scan(std::string_view text, std::size_t base, std::span<const std::size_t> lengths,
          std::unordered_map<std::string_view, Found>& found) {
  // The search resumes one byte on, not past the pair, so that "<<<a>>" still yields "<<a>>":
  // nothing matches at 0, the token matches at 1.
  for (std::size_t at = text.find("<<"); at != std::string_view::npos; at = text.find("<<", at + 1)) {
    for (const std::size_t length : lengths) {
      // Lengths ascend, so once one does not fit the rest cannot either. This also keeps `substr`
      // from handing back a shortened text.
      if (text.size() - at < length) break;
      const auto hit = found.find(text.substr(at, length));
      if (hit == found.end()) continue;
      Found& f = hit->second;
      // A token can overlap itself when the field name holds brackets: "<<>><<>>" in
      // "<<>><<>><<>>" matches at 0 and at 4, but `next` is 8 after the first match, so the count
      // stays 1.
      if (base + at < f.next) continue;
      if (f.count++ == 0) f.first = base + at;
      f.next = base + at + length;
    }
  }
}

/// The tokens of `wanted` found in the story: by paragraph pieces when no token spans a line feed
/// (a piece holds whole paragraphs), else over the whole text.
std::unordered_map<std::string_view, Found> find_tokens(const doc::Story& story,
                                                        const std::vector<std::string_view>& wanted) {
  // The keys are views into the strings behind `wanted`, which must outlive the returned map.
  // Repeated tokens share one entry.
  std::unordered_map<std::string_view, Found> found;
  std::vector<std::size_t> lengths;
  bool spans = false;
  for (const std::string_view t : wanted) {
    found.try_emplace(t);
    lengths.push_back(t.size());
    spans = spans || t.find('\n') != std::string_view::npos;
  }
  std::ranges::sort(lengths);
  lengths.erase(std::ranges::unique(lengths).begin(), lengths.end());
  if (spans) {
    scan(story.text(), 0, lengths, found);
    return found;
  }
  // Running sum of the piece sizes, which turns offsets within a piece into story offsets.
  std::size_t base = 0;
  for (const auto& piece : story.pieces()) {
    scan(piece->text, base, lengths, found);
    base += piece->text.size();
  }
  return found;
}

/// The selection's text offsets in `story` at or after `position` moved by `delta`.
void shift_selection(doc::Selection& selection, doc::StoryId story, std::size_t position, std::int64_t delta) {
  if (!selection.text || selection.text->story != story || selection.text->cell) return;
  // An offset exactly at `position` moves too, so a caret at 5 stands at 13 after an 8-byte token
  // is inserted there, behind the token.
  for (std::size_t* at : {&selection.text->anchor, &selection.text->focus})
    if (*at >= position) *at = static_cast<std::size_t>(moved(*at, delta));
}

enum class Target : std::uint8_t { frame, text };

}  // namespace

// The spelling that insertion, removal and sync all compare byte for byte: "Name" gives
// "<<Name>>", 8 bytes.
std::string token(std::string_view field) { return fmt::format("<<{}>>", field); }

// A `story` parameter wins over the selection. A missing `at` means 0, and an `end` that is
// missing or below the start collapses the range: 10 with end 4 gives 10..10. Offsets are not
// checked against the story's length here; `add_placeholder` clamps them.
std::optional<TextTarget> text_target(const json::Value& params, const doc::Selection& selection) {
  if (const std::optional<std::uint64_t> story = id_param(params, "story")) {
    const std::size_t start = id_param(params, "at").value_or(0);
    const std::optional<std::uint64_t> end = id_param(params, "end");
    return TextTarget{doc::StoryId{*story}, start, end && *end >= start ? *end : start};
  }
  // A selection inside a table cell or a note counts offsets in that text, not in the story.
  if (!selection.text || selection.text->cell) return std::nullopt;
  const auto [start, end] = selection.text->range();
  return TextTarget{selection.text->story, start, end};
}

// Keeps stored ranges in step with a text change the caller makes itself. A range is judged by its
// start alone: with 8 bytes inserted at 20, the range 20..25 becomes 28..33, while one starting at
// 19 keeps both ends.
void shift_after(doc::Document& document, doc::StoryId story, std::size_t position, std::int64_t delta) {
  if (delta == 0) return;
  for (doc::Placeholder& p : document.data_merge.placeholders) {
    auto* text = std::get_if<doc::PlaceholderAnchor::Text>(&p.anchor.kind);
    if (!text || text->story != story || text->start < position) continue;
    text->start = moved(text->start, delta);
    text->end = moved(text->end, delta);
  }
  for (doc::Hyperlink& link : document.hyperlinks) {
    auto* text = std::get_if<doc::HyperlinkSource::Text>(&link.source.kind);
    if (!text || text->story != story || text->start < position) continue;
    text->start = moved(text->start, delta);
    text->end = moved(text->end, delta);
  }
}

// Works inside the edit opened by `placeholder_add`, whose step 1 comes before these. Once the
// token is inserted or the label set, no later step returns an error.
std::expected<json::Value, std::string> add_placeholder(doc::Document& document, doc::Selection& selection,
                                                        const json::Value& params, const std::string& field) {
  // 2.
  if (document.data_merge.sources.empty()) return std::unexpected(std::string("select a data source"));
  // Only the first source is consulted; a field known to another one is reported as unknown.
  const doc::DataSource& source = document.data_merge.sources.front();
  const auto known = std::ranges::find(source.fields, field, &doc::DataField::name);
  if (known == source.fields.end()) return std::unexpected(fmt::format("unknown field \"{}\"", field));
  // Copied out so that the later steps, which change the document, need no reference into its
  // source list.
  const std::uint64_t source_id = source.id;
  const doc::DataFieldKind kind = known->kind;
  // 3.
  const std::optional<std::string> role_text = str_param(params, "role");
  const std::optional<std::uint64_t> item = id_param(params, "item");
  const bool story_given = member(params, "story") != nullptr;
  // 4.
  Target target = Target::text;
  // The first match wins: explicit `item`, explicit `story`, the role, then a selection of items
  // without text. So role "image" given together with `story` stays a text target and is refused
  // in step 6.
  if (item)
    target = Target::frame;
  else if (story_given)
    target = Target::text;
  else if (role_text == "image" || role_text == "qr")
    target = Target::frame;
  else if (role_text == "text")
    target = Target::text;
  else if (!selection.text && !selection.items.empty())
    target = Target::frame;
  // 5.
  doc::PlaceholderRole role = doc::PlaceholderRole::text;
  if (role_text) {
    const auto parsed = base::enum_from_name<doc::PlaceholderRole>(*role_text);
    if (!parsed) return std::unexpected(fmt::format("unknown role \"{}\"", *role_text));
    role = *parsed;
  } else if (target == Target::frame) {
    // On a frame, an image field implies its role, but a text field does not, so the caller has to
    // name one.
    if (kind == doc::DataFieldKind::text) return std::unexpected(std::string("say which role to use on this frame"));
    role = kind == doc::DataFieldKind::image ? doc::PlaceholderRole::image : doc::PlaceholderRole::qr;
  }
  // 6.
  const bool frame_role = role == doc::PlaceholderRole::image || role == doc::PlaceholderRole::qr;
  if (target == Target::frame && role == doc::PlaceholderRole::text)
    return std::unexpected(std::string("text placeholders go in a story"));
  if (target == Target::text && frame_role)
    return std::unexpected(std::string("image and qr placeholders bind to a frame"));
  const std::string tok = token(field);
  doc::PlaceholderAnchor anchor;
  if (target == Target::frame) {
    // 7.
    std::optional<doc::ItemId> id;
    if (item)
      id = doc::ItemId{*item};
    else if (!selection.items.empty())
      id = selection.items.front();
    if (!id) return std::unexpected(std::string("select text or a frame"));
    if (!document.item(*id)) return std::unexpected(fmt::format("no object with id {}", id->value));
    // Image and QR frames show their field through the label. A hyperlink bound to a frame leaves
    // the label as it was.
    if (frame_role) document.update_item(*id, [&](doc::Item& it) { it.label = tok; });
    anchor.kind = doc::PlaceholderAnchor::Item{*id};
  } else {
    // 8.
    const std::optional<TextTarget> range = text_target(params, selection);
    if (!range) return std::unexpected(std::string("select text or a frame"));
    const doc::Story* story = document.story(range->story);
    if (!story) return std::unexpected(std::string("no story"));
    const std::size_t length = story->len();
    // An offset past the end becomes the end, and one inside a character moves back to its first
    // byte: in "aé", offset 2 becomes 1.
    const std::size_t start = story->floor_char_boundary(std::min(range->start, length));
    if (role == doc::PlaceholderRole::hyperlink) {
      // A hyperlink covers text that is already there, so nothing is inserted and no offsets
      // shift.
      const std::size_t end = std::max(start, story->floor_char_boundary(std::min(range->end, length)));
      anchor.kind = doc::PlaceholderAnchor::Text{range->story, start, end};
    } else {
      doc::Story& into = *document.story_mut(range->story);
      // Asked before the insertion, so a refusal returns with the token not yet in the text.
      if (auto room = cmd::text::reserve_command_text(into, tok.size()); !room) return std::unexpected(room.error().detail);
      // Typed like any other text: marked inserted while changes are tracked, and never joining a
      // neighbouring tracked change otherwise, which rejecting it would delete.
      doc::CharFormat format = into.insert_format_at(start);
      if (document.settings.track_changes)
        format.over.set_change(doc::ChangeMark::inserted);
      else
        format.over.clear(doc::CharAttr::change);
      // Only the start of the range counts here: with 4..9 selected, the token goes in at 4 and
      // the selected text stays, following it.
      into.insert_with(start, tok, format);
      // Runs before the new placeholder joins the list in step 9. Were it already there, its own
      // start would equal `start` and it would be pushed past its token.
      shift_after(document, range->story, start, static_cast<std::int64_t>(tok.size()));
      shift_selection(selection, range->story, start, static_cast<std::int64_t>(tok.size()));
      anchor.kind = doc::PlaceholderAnchor::Text{range->story, start, start + tok.size()};
    }
  }
  // 9.
  const std::uint64_t id = document.alloc();
  document.data_merge.placeholders.push_back(
      doc::Placeholder{.id = id, .source_id = source_id, .field = field, .role = role, .anchor = std::move(anchor)});
  return json::Value{{"id", id}};
}

CmdResult placeholder_add(Session& session, const json::Value& params) {
  // 1.
  const std::optional<std::string> field = str_param(params, "field");
  // Checked before `session.edit`, so a call without a field opens no edit.
  if (!field) return std::unexpected(bad(k_add, "missing `field`"));
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    auto added = add_placeholder(d, selection, params, *field);
    if (!added) return std::unexpected(bad(k_add, added.error()));
    return std::move(*added);
  });
}

// Removes the record and, for a text anchor, the token it still covers. For a frame only the
// record goes; its label is left alone.
CmdResult placeholder_remove(Session& session, const json::Value& params) {
  // 1.
  const std::optional<std::uint64_t> id = id_param(params, "id");
  if (!id) return std::unexpected(bad(k_remove, "missing `id`"));
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    // 2.
    std::vector<doc::Placeholder>& list = d.data_merge.placeholders;
    const auto it = std::ranges::find(list, *id, &doc::Placeholder::id);
    if (it == list.end()) return std::unexpected(bad(k_remove, "no placeholder"));
    // 3. A token edited by hand is left as typed.
    if (const auto* text = std::get_if<doc::PlaceholderAnchor::Text>(&it->anchor.kind)) {
      // A copy, because `shift_after` rewrites anchors in this same list while these offsets are
      // still needed.
      const doc::PlaceholderAnchor::Text range = *text;
      const doc::Story* story = d.story(range.story);
      // The role is not asked: a hyperlink over ordinary words fails this test, so its text stays
      // and only the record is removed.
      if (story && holds_token(*story, range.start, range.end, token(it->field))) {
        d.story_mut(range.story)->delete_range(range.start, range.end);
        const auto delta = -static_cast<std::int64_t>(range.end - range.start);
        // Counted from the end of the deleted token: with 10..18 removed, a range at 30..38 moves
        // to 22..30.
        shift_after(d, range.story, range.end, delta);
        // Offsets inside the deleted token fall back to its start. With 10..18 removed, 14 becomes
        // 10, 20 becomes 12 and 10 stays.
        if (selection.text && selection.text->story == range.story && !selection.text->cell)
          for (std::size_t* at : {&selection.text->anchor, &selection.text->focus})
            if (*at > range.start) *at = *at >= range.end ? static_cast<std::size_t>(moved(*at, delta)) : range.start;
      }
    }
    // 4.
    std::erase_if(list, [&](const doc::Placeholder& p) { return p.id == *id; });
    return json::Value();
  });
}

// Changes the records only, never the text. A record is kept as it is when its anchor still holds,
// re-anchored when its token turns up elsewhere in the same story, and dropped otherwise.
void sync_placeholders(doc::Document& document) {
  std::vector<doc::Placeholder>& list = document.data_merge.placeholders;
  if (list.empty()) return;
  // Pass 1: what each placeholder's anchor still holds; text tokens out of their range are
  // gathered by story, to be looked for in one pass over each.
  enum class Verdict : std::uint8_t { keep, drop, search };
  std::vector<Verdict> verdicts(list.size(), Verdict::keep);
  // Sized once and not resized afterwards, because `wanted` and the maps built from it hold views
  // into these strings. Growing the vector could leave those views dangling.
  std::vector<std::string> tokens(list.size());
  std::string scratch;
  std::map<doc::StoryId, std::vector<std::string_view>> wanted;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const doc::Placeholder& p = list[i];
    if (const auto* item = std::get_if<doc::PlaceholderAnchor::Item>(&p.anchor.kind)) {
      if (!document.item(item->id)) verdicts[i] = Verdict::drop;
      continue;
    }
    const auto& text = std::get<doc::PlaceholderAnchor::Text>(p.anchor.kind);
    const doc::Story* story = document.story(text.story);
    if (!story) {
      verdicts[i] = Verdict::drop;
      continue;
    }
    // Other roles have no token to look for, so their range only has to lie within the story.
    if (p.role != doc::PlaceholderRole::text) {
      if (text.start > text.end || text.end > story->len()) verdicts[i] = Verdict::drop;
      continue;
    }
    scratch = token(p.field);
    if (holds_token(*story, text.start, text.end, scratch)) continue;
    verdicts[i] = Verdict::search;
    tokens[i] = scratch;
    wanted[text.story].push_back(tokens[i]);
  }
  // Nothing moved and nothing to drop, so the list is left untouched.
  if (wanted.empty() && std::ranges::find(verdicts, Verdict::drop) == verdicts.end()) return;
  // Pass 2: one scan per story with moved tokens.
  std::map<doc::StoryId, std::unordered_map<std::string_view, Found>> found;
  // Pass 1 resolved each story listed in `wanted`, so the lookup has a result to dereference.
  for (const auto& [story, looked_for] : wanted) found.emplace(story, find_tokens(*document.story(story), looked_for));
  const bool first_of_many = follow_duplicates_flag();
  std::vector<doc::Placeholder> kept;
  kept.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (verdicts[i] == Verdict::drop) continue;
    doc::Placeholder& p = list[i];
    if (verdicts[i] == Verdict::search) {
      auto& text = std::get<doc::PlaceholderAnchor::Text>(p.anchor.kind);
      const auto& in_story = found[text.story];
      const auto hit = in_story.find(tokens[i]);
      // With the switch off, two copies of "<<Name>>" leave no way to tell which one was meant, so
      // the record is dropped; with it on, the first copy is taken.
      if (hit == in_story.end() || hit->second.count == 0 || (hit->second.count > 1 && !first_of_many)) continue;
      text.start = hit->second.first;
      text.end = hit->second.first + tokens[i].size();
    }
    // Kept records retain their relative order; the moved-from list is replaced as a whole after
    // the loop.
    kept.push_back(std::move(p));
  }
  list = std::move(kept);
}

namespace for_tests {
// The setting outlasts the call and applies to later syncs in the process until it is set again.
void follow_duplicates(bool on) { follow_duplicates_flag() = on; }
}  // namespace for_tests

}  // namespace vt::engine::cmd::datamerge
