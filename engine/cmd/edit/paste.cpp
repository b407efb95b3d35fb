#include "base/json.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "doc/doc_error.h"
#include "doc/item.h"
#include "doc/page.h"
#include "doc/story.h"
#include "engine/cmd/anchored/anchored.h"
#include "engine/cmd/edit/edit.h"
#include "engine/cmd/object/duplicate.h"
#include "engine/cmd/readers.h"
#include "engine/session.h"
#include "geom/shapes.h"

namespace vt::engine::cmd::edit {
namespace json = base::json;
namespace {

constexpr std::string_view k_paste = "edit.paste";
constexpr std::string_view k_into = "edit.pasteInto";
constexpr std::string_view k_empty = "clipboard is empty";
constexpr std::string_view k_no_objects = "the clipboard holds no objects";
/// How far a paste that is not in place lands right and down of where the items were copied.
constexpr double k_paste_offset = 12.0;
/// "at" is clamped to this distance from the spread's origin on both axes.
constexpr double k_at_limit = 100000.0;
/// A new text frame is never narrower or shorter than this.
constexpr double k_min_frame_side = 12.0;
/// Room left below the fitted text, so that rounding in a later composition does not overset it.
constexpr double k_fit_slack = 0.5;

const doc::ItemList& clip_items(const doc::Document& clip) {
  static const doc::ItemList none;
  return clip.spreads->empty() ? none : clip.spreads->front()->items;
}

/// The definitions the clipboard's objects and their stories name, brought along when they go into
/// another document.
void carry_objects(const Session& session, const doc::Document& clip, doc::Document& d) {
  if (session.clipboard_source == session.active()->view_id) return;
  std::vector<base::Shared<doc::Story>> stories;
  stories.reserve(clip.stories->size());
  for (const auto& [id, story] : *clip.stories) stories.push_back(story);
  carry_definitions(d, *clip.styles, *clip.swatches, stories, clip_items(clip));
}

json::Value ids_json(const std::vector<doc::ItemId>& ids) {
  json::Value out = json::Value::array();
  out.get_ref<json::Value::array_t&>().reserve(ids.size());
  for (doc::ItemId id : ids) out.push_back(id.value);
  return out;
}

/// The definitions the copied fragment names, brought along when it goes into another document.
void carry_text(const Session& session, const ClipboardText& copied, doc::Document& d) {
  if (copied.source == session.active()->view_id || !copied.styles || !copied.swatches) return;
  carry_definitions(d, **copied.styles, **copied.swatches, std::span(&copied.story, 1), {});
}

/// The plain text typed in at the insertion point through "text.insert", in the format there.
CmdResult insert_plain(Session& session, std::string_view text) {
  auto cleaned = outside_text(text);
  if (!cleaned) return std::unexpected(std::move(cleaned.error()));
  return session.execute("text.insert", json::Value{{"text", std::move(*cleaned)}, {"raw", true}});
}

/// The copied fragment in place of the selected text; without its tables, notes and references
/// in a cell or a note.
CmdResult paste_formatted(Session& session, const ClipboardText& copied) {
  const doc::Story& fragment = *copied.story;
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    const doc::TextSel sel = *selection.text;
    // 1.
    doc::Story* story = d.text_story_mut(sel.story, sel.cell);
    if (!story) return std::unexpected(EngineError::from(doc::DocError::no_such_story(sel.story)));
    // 2.
    const auto [low, high] = sel.range();
    const std::size_t start = story->floor_char_boundary(std::min(low, story->len()));
    story->delete_range(start, std::min(high, story->len()));
    auto end = story->insert_story(start, sel.cell ? strip_objects(fragment) : fragment);
    if (!end) return std::unexpected(EngineError::message(end.error()));
    carry_text(session, copied, d);
    // 3.
    selection.text = doc::TextSel{sel.story, *end, *end, sel.frame, sel.cell};
    return json::Value{{"pos", *end}, {"formatted", true}};
  });
}

/// The clipboard items as anchored objects in place of the selected text of a story's own text.
CmdResult paste_anchored(Session& session, const base::Shared<doc::Document>& clip) {
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    const doc::TextSel sel = *selection.text;
    // 1., 2.
    doc::Story* story = d.story_mut(sel.story);
    if (!story) return std::unexpected(EngineError::from(doc::DocError::no_such_story(sel.story)));
    const auto [low, high] = sel.range();
    const std::size_t start = story->floor_char_boundary(std::min(low, story->len()));
    story->delete_range(start, std::min(high, story->len()));
    // 3. Renumbering may add stories, so the story is looked up again by the anchoring.
    object::StoryMap stories;
    std::vector<doc::Item> copies;
    for (const auto& item : clip_items(*clip)) {
      doc::Item copy = *item;
      object::renumber(d, *clip, copy, stories);
      if (!d.layer_mut(copy.layer)) copy.layer = d.default_layer();
      copies.push_back(std::move(copy));
    }
    // 4.
    auto end = anchored::anchor_items(d, sel.story, start, copies, doc::AnchorPosition{});
    if (!end) return std::unexpected(std::move(end.error()));
    carry_objects(session, *clip, d);
    // 5.
    selection.text = doc::TextSel{sel.story, *end, *end, sel.frame, {}};
    return json::Value{{"pos", *end}, {"anchored", copies.size()}};
  });
}

/// The frame's height shrunk to its text around the same centre, when the text is not overset
/// at full height and still is not at the smaller one.
void fit_height(Session& session, doc::Document& d, doc::ItemId frame, const geom::Rect& full) {
  if (!session.cache) return;
  const std::optional<FrameFit> fit = session.seams().frame_fit(*session.cache, d, frame);
  const doc::Item* item = d.item(frame);
  const doc::TextFrame* text = item ? item->text_frame() : nullptr;
  if (!fit || fit->overset || !text) return;
  const doc::Sides& inset = text->options.inset;
  const double used = fit->lines ? fit->lowest_bottom - (full.y0 + inset[0]) : 0.0;
  if (!std::isfinite(used)) return;
  const double needed = std::clamp(inset[0] + inset[2] + used + k_fit_slack, k_min_frame_side, full.height());
  if (!(full.height() > needed)) return;
  const double mid = full.center().y;
  const geom::Rect fitted{full.x0, mid - needed / 2, full.x1, mid + needed / 2};
  const auto reshape = [&](const geom::Rect& r) {
    (void)d.update_item(frame, [&](doc::Item& it) { it.path = geom::shapes::rectangle(r); });
  };
  reshape(fitted);
  const std::optional<FrameFit> again = session.seams().frame_fit(*session.cache, d, frame);
  if (!again || again->overset) reshape(full);
}

/// A new text frame of the text, or of the copied fragment, on the spread named by "spread".
CmdResult new_text_frame(Session& session, const json::Value& params, std::string_view given) {
  auto target = spread_param(params, k_paste);
  if (!target) return std::unexpected(std::move(target.error()));
  std::optional<base::Shared<doc::Story>> fragment;
  std::optional<ClipboardText> copied;
  std::string text;
  if (session.clipboard_text && lf_only(given) == session.clipboard_text->text) {
    fragment = session.clipboard_text->story;
    copied = *session.clipboard_text;
  } else {
    auto cleaned = outside_text(given);
    if (!cleaned) return std::unexpected(std::move(cleaned.error()));
    text = std::move(*cleaned);
  }
  // 3.
  std::optional<geom::Point> at = point_param(params, "at");
  if (at && !(std::isfinite(at->x) && std::isfinite(at->y))) at.reset();
  if (at) *at = {std::clamp(at->x, -k_at_limit, k_at_limit), std::clamp(at->y, -k_at_limit, k_at_limit)};
  const doc::LayerId active_layer = session.active()->active_layer;

  CmdResult result = session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    // 1., 2.
    const doc::Spread* spread = d.spread(*target);
    if (!spread) return std::unexpected(bad(k_paste, "no such spread"));
    if (spread->pages.empty()) return std::unexpected(bad(k_paste, "the spread has no pages"));
    std::size_t index = 0;
    if (at) index = spread->page_at_x(at->x).value_or(0);
    const doc::Page& page = spread->pages[std::min(index, spread->pages.size() - 1)];
    // 4.
    const geom::Rect margin = page.margin_rect();
    const std::vector<geom::Rect> columns = page.column_rects();
    const double left = columns.empty() ? margin.x0 : columns.front().x0;
    const double right = columns.empty() ? margin.x1 : columns.front().x1;
    const geom::Point centre = at ? *at : geom::Point{(left + right) / 2, margin.center().y};
    const double w = std::max(right - left, k_min_frame_side);
    const double h = std::max(margin.height(), k_min_frame_side);
    const geom::Rect full{centre.x - w / 2, centre.y - h / 2, centre.x + w / 2, centre.y + h / 2};
    // 5.
    doc::ParaFormat format;
    if (fragment && (*fragment)->para_count() > 0) {
      format = (*fragment)->para_format(0);
    } else {
      format.style = d.styles->default_paragraph;
    }
    // 6. A layer that is gone takes the frame to the default one, as pasted items go.
    const doc::LayerId layer = d.layer_mut(active_layer) ? active_layer : d.default_layer();
    auto made = d.add_text_frame(*target, {full.x0, full.y0}, {full.x1, full.y1}, layer, text, format);
    if (!made) return std::unexpected(EngineError::from(made.error()));
    const auto [frame, story] = *made;
    if (fragment) {
      auto inserted = d.story_mut(story)->insert_story(0, **fragment);
      if (!inserted) return std::unexpected(EngineError::message(inserted.error()));
      // Before the fit: the text composes in the styles it brought.
      carry_text(session, *copied, d);
    }
    // 7.
    fit_height(session, d, frame, full);
    // 8.
    selection = doc::Selection::of_items({frame});
    return json::Value{{"id", frame.value}, {"story", story.value}};
  });
  return result;
}

/// The clipboard items on the spread named by "spread", keeping their distance from its reference.
CmdResult place_objects(Session& session, const json::Value& params) {
  // 1.
  const double offset = bool_or(params, "inPlace", false) ? 0.0 : k_paste_offset;
  auto target = spread_param(params, k_paste);
  if (!target) return std::unexpected(std::move(target.error()));
  // Held here, so the clipboard may change under a nested command without the paste noticing.
  const base::Shared<doc::Document> clip = *session.clipboard_document;
  const double origin = session.clipboard_origin;
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    // 2.
    const doc::Spread* spread = d.spread(*target);
    const double shift = spread ? paste_origin(*spread) - origin : 0.0;
    // 3.
    auto made = object::duplicate_items(d, *clip, clip_items(*clip), *target, shift + offset, offset);
    if (!made) return std::unexpected(std::move(made.error()));
    carry_objects(session, *clip, d);
    // 4.
    selection = doc::Selection::of_items(*made);
    return json::Value{{"ids", ids_json(*made)}};
  });
}

}  // namespace

std::expected<std::string, EngineError> outside_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') continue;
      out += '\n';
      continue;
    }
    if (const std::size_t mark = mark_at(text, i)) {
      i += mark - 1;
      continue;
    }
    out += text[i];
  }
  if (out.empty()) return std::unexpected(bad(k_paste, "the clipboard holds no text"));
  return out;
}

doc::Story strip_objects(const doc::Story& story) {
  // U+E009 table, U+E00A footnote, U+E00C cross-reference, U+E00F endnote, U+E010 (EE 80 xx).
  const auto stripped = [](unsigned char last) {
    return last == 0x89 || last == 0x8A || last == 0x8C || last == 0x8F || last == 0x90;
  };
  const std::string text = story.text();
  std::vector<std::size_t> marks;
  for (std::size_t i = 0; i + 2 < text.size(); ++i)
    if (static_cast<unsigned char>(text[i]) == 0xEE && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
        stripped(static_cast<unsigned char>(text[i + 2])))
      marks.push_back(i);
  doc::Story out = story;
  // From the back, so the offsets still ahead stay where they were.
  for (auto at = marks.rbegin(); at != marks.rend(); ++at) out.delete_range(*at, *at + 3);
  return out;
}

CmdResult paste_text(Session& session, const std::optional<std::string>& text, bool formatted) {
  // 1.
  auto found = session.doc();
  if (!found) return std::unexpected(std::move(found.error()));
  const std::optional<doc::TextSel>& sel = (*found)->selection.text;
  if (!sel) return std::unexpected(bad(k_paste, "no insertion point"));
  // 2.
  if (formatted && !session.clipboard_text && session.clipboard_document &&
      (!text || is_objects_placeholder(session, *text))) {
    const base::Shared<doc::Document> clip = *session.clipboard_document;
    const doc::ItemList& items = clip_items(*clip);
    bool anchorable = !sel->cell && !items.empty();
    for (const auto& item : items) anchorable = anchorable && anchored::check_item(*item).has_value();
    if (anchorable) return paste_anchored(session, clip);
    const std::string objects = copied_objects_text(session);
    if (objects == k_object_replacement) return std::unexpected(bad(k_paste, k_empty));
    return insert_plain(session, objects);
  }
  // 3.
  if (formatted && session.clipboard_text && (!text || lf_only(*text) == session.clipboard_text->text)) {
    const ClipboardText copied = *session.clipboard_text;
    return paste_formatted(session, copied);
  }
  // 4.
  if (text) return insert_plain(session, *text);
  if (session.clipboard_text) return insert_plain(session, std::string(session.clipboard_text->text));
  return std::unexpected(bad(k_paste, k_empty));
}

CmdResult paste(Session& session, const json::Value& params) {
  // 1.
  std::optional<std::string> text = str_param(params, "text");
  if (text && text->empty()) text.reset();
  auto found = session.doc();
  if (!found) return std::unexpected(std::move(found.error()));
  // 2.
  if ((*found)->selection.text) return paste_text(session, text, true);
  // 3.
  if (text && !is_objects_placeholder(session, *text)) return new_text_frame(session, params, *text);
  // 4.
  if (session.clipboard_document) return place_objects(session, params);
  // 5.
  return std::unexpected(bad(k_paste, k_empty));
}

CmdResult paste_in_place(Session& session, const json::Value& params) {
  const json::Value* spread = member(params, "spread");
  return session.execute("edit.paste", json::Value{{"inPlace", true}, {"spread", spread ? *spread : json::Value()}});
}

CmdResult paste_without_formatting(Session& session, const json::Value& params) {
  return paste_text(session, str_param(params, "text"), false);
}

CmdResult paste_into(Session& session, const json::Value& params) {
  // 1.
  if (!session.clipboard_document) return std::unexpected(bad(k_into, k_no_objects));
  auto found = session.doc();
  if (!found) return std::unexpected(std::move(found.error()));
  // 2.
  doc::ItemId target{};
  if (const std::optional<std::uint64_t> id = id_param(params, "id")) {
    target = doc::ItemId{*id};
  } else if ((*found)->selection.items.size() == 1) {
    target = (*found)->selection.items.front();
  } else {
    return std::unexpected(bad(k_into, "select one frame to paste into"));
  }
  // 3.
  const base::Shared<doc::Document> clip = *session.clipboard_document;
  if (clip_items(*clip).empty()) return std::unexpected(bad(k_into, k_no_objects));
  // 4.
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    // 4.1
    const std::optional<doc::ItemLoc> loc = d.find(target);
    const doc::Item* frame = loc ? d.item_at(*loc) : nullptr;
    if (!frame) return std::unexpected(EngineError::from(doc::DocError::no_such_item(target)));
    if (frame->is_group() || frame->is_text_frame())
      return std::unexpected(bad(k_into, "paste into a graphic or empty frame (not a group or text frame)"));
    const geom::Affine parents = d.parent_xf(*loc);
    const geom::Affine to_spread = parents * frame->xf;
    if (!to_spread.is_invertible()) return std::unexpected(bad(k_into, "the frame is flattened to nothing"));
    // Compared where both are shown: the frame may sit in a group.
    const geom::Rect frame_box = frame->bounds_under(parents).value_or(geom::Rect{});
    // 4.2
    auto made = object::duplicate_items(d, *clip, clip_items(*clip), loc->spread, 0.0, 0.0);
    if (!made) return std::unexpected(std::move(made.error()));
    carry_objects(session, *clip, d);
    std::vector<doc::Item> items;
    for (doc::ItemId id : *made) {
      auto taken = object::remove_item_keep_story(d, id);
      if (!taken) return std::unexpected(std::move(taken.error()));
      items.push_back(std::move(*taken));
    }
    // 4.3
    std::optional<geom::Rect> all;
    for (const doc::Item& item : items) {
      const geom::Rect b = item.bounds();
      all = all ? all->union_with(b) : b;
    }
    geom::Vec2 move{0, 0};
    if (all && all->intersect(frame_box).is_empty()) {
      const geom::Point to = frame_box.center();
      const geom::Point from = all->center();
      move = {to.x - from.x, to.y - from.y};
    }
    // 4.4, 4.5
    const geom::Affine inverse = to_spread.inverse();
    doc::ItemList nested;
    for (doc::Item& item : items) {
      item.xf = inverse * item.xf.then_translate(move);
      nested.emplace_back(std::move(item));
    }
    // What the frame held before goes as a deletion takes it: its text frames leave their threads
    // and stories left without a frame go, so nothing names an item that is no longer there.
    std::vector<doc::ItemId> held;
    if (const doc::Item* now = d.item(target))
      for (const base::Shared<doc::Item>& member : now->children()) held.push_back(member->id);
    for (const doc::ItemId id : held)
      if (auto removed = d.remove_item(id); !removed) return std::unexpected(EngineError::from(removed.error()));
    (void)d.update_item(target, [&](doc::Item& it) { it.content.kind = doc::Content::Group{std::move(nested)}; });
    // 4.6
    selection = doc::Selection::of_items({target});
    return json::Value{{"id", target.value}, {"items", made->size()}};
  });
}

}  // namespace vt::engine::cmd::edit
