/*
 * Puts one table record into a document in a fixed order. `fill_row` places images and QR artwork
 * at once but queues text replacements and links; the replacements then run from the end of each
 * story, and the links come last because their ranges must follow the changed text. `Maps`
 * translates template ids into the ids being filled: `identity_map` makes it for a document filled
 * in place, `copy_item` and `renumber` for fresh copies, so it has to be complete before
 * `fill_row` runs. Ids absent from it are passed over.
 */
#include "engine/cmd/datamerge/fill.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/utf8.h"
#include "doc/item.h"
#include "engine/cmd/edit/edit.h"
#include "engine/cmd/datamerge/parse.h"
#include "engine/cmd/datamerge/select.h"
#include "engine/cmd/file/place.h"
#include "engine/cmd/object/duplicate.h"
#include "engine/io.h"
#include "geom/qr.h"
#include "render/decode.h"

namespace vt::engine::cmd::datamerge::fill {
namespace fs = std::filesystem;

namespace {


// One queued replacement. `story` is the id in the document being filled, while `start` and `end`
// are byte offsets into its text before any replacement, end exclusive.
struct Rep {
  doc::StoryId story;
  std::size_t start = 0;
  std::size_t end = 0;
  std::string text;
};

// A link waiting for the text to settle. A text anchor still holds the offsets from before the
// replacements; step 5 of `fill_row` shifts them.
struct LinkRequest {
  std::variant<doc::ItemId, doc::data_merge::TextAnchor> anchor;
  doc::HyperlinkDest dest;
  std::string field;
};

// Any name not listed, "fitProportionally" included, gives proportional fitting, so an unknown
// option never stops a merge.
doc::Fitting fitting_of(std::string_view name) {
  if (name == "none") return doc::Fitting::none;
  if (name == "fillProportionally") return doc::Fitting::fill_proportionally;
  if (name == "fitContentToFrame") return doc::Fitting::fit_content_to_frame;
  return doc::Fitting::fit_proportionally;
}

// An id the document no longer holds gives false, so a stale placeholder is not reported as one on
// a parent page.
bool on_parent(const doc::Document& d, doc::ItemId id) {
  const std::optional<doc::ItemLoc> loc = d.find(id);
  return loc && loc->spread.is_parent();
}

void empty_frame(doc::Document& d, doc::ItemId frame) {
  d.update_item(frame, [](doc::Item& item) { item.content.kind = doc::Content::Unassigned{}; });
}

std::string last_component(const fs::path& path) { return base::utf8::sanitize(path.filename().native()); }

// Every check comes before the asset is made, so a refused image leaves no unused asset behind. On
// failure the frame is emptied rather than left alone; otherwise the template's own picture, or
// that of an earlier fill, would pass for this record's.
void place_image(doc::Document& d, doc::ItemId frame, const std::string& field, const std::string& value,
                 std::uint32_t number, const FillContext& context, FillReport& report) {
  const auto missing = [&](std::string warning) {
    empty_frame(d, frame);
    report.missing.push_back({number, field, value});
    report.warnings.push_back(std::move(warning));
  };
  const auto not_found = [&] { missing(fmt::format("Record {}, field {}: missing image {}.", number, field, value)); };
  std::optional<base::Shared<doc::Bytes>> bytes;
  fs::path found;
  // The first candidate that can be read wins, and later ones are not tried even if its bytes turn
  // out not to be an image. Without a cache nothing is read, and every image counts as missing.
  if (context.images)
    for (const fs::path& candidate : parse::image_candidates(value, context.data_folder, context.document_folder)) {
      bytes = context.images->get_or_read(candidate);
      if (bytes) {
        found = candidate;
        break;
      }
    }
  if (!bytes) return not_found();
  // A file that was read but yields no pixel size or natural size is reported with the same
  // warning as one that was not found.
  const auto pixels = file::place::pixel_size(*bytes, 0);
  const auto natural = file::place::natural_size(*bytes, 0);
  if (!pixels || !natural) return not_found();
  const doc::Item* item = d.item(frame);
  // The bounds of the frame's own path, before the item's transform, so the graphic's transform
  // below works in the frame's coordinates.
  const std::optional<geom::Rect> inner = item ? item->path.bounds() : std::nullopt;
  if (!inner) return not_found();
  doc::Graphic graphic;
  graphic.size = std::array<double, 2>{natural->first, natural->second};
  // The starting position, at natural size in the frame's top left corner, is what remains when
  // `fitted` gives no transform.
  graphic.xf = geom::Affine::translate({inner->x0, inner->y0});
  graphic.auto_fit = fitting_of(context.options.fitting);
  graphic.fit_align = 0;
  if (const std::optional<geom::Affine> fitted = graphic.fitted(*inner, graphic.auto_fit)) graphic.xf = *fitted;
  // Shifts the picture by the distance between the two centres. In a 100 by 100 frame at the
  // origin, a picture placed at 0,0 and measuring 100 by 50 has its centre at 50,25, so it moves
  // by 0,25. The translation is multiplied from the left to act after the fitting and leave the
  // scale alone.
  if (context.options.center && natural->first > 0 && natural->second > 0) {
    const geom::Rect placed = graphic.xf.transform_rect_bbox(geom::Rect{0, 0, natural->first, natural->second});
    const geom::Point want = inner->center();
    const geom::Point have = placed.center();
    graphic.xf = geom::Affine::translate({want.x - have.x, want.y - have.y}) * graphic.xf;
  }
  if (!file::place::validate_placement(*inner, graphic.xf, "data.merge", natural->first, natural->second))
    return missing(fmt::format("Record {}, field {}: image {} exceeds finite geometry limits.", number, field, value));
  doc::Asset asset;
  asset.id = doc::AssetId{d.alloc()};
  // File names need not be valid UTF-8, so both the name and the link below are sanitized before
  // they enter the document.
  asset.name = last_component(found);
  asset.mime = std::string(render::image_mime(**bytes));
  asset.pixels = *pixels;
  asset.bytes = *bytes;
  if (context.options.link_images) asset.link = base::utf8::sanitize(found.native());
  graphic.asset = d.add_asset(std::move(asset));
  d.update_item(frame, [&](doc::Item& it) { it.content.kind = std::move(graphic); });
}

// Unlike `place_image`, a failure here only warns: the frame keeps its present content and nothing
// is added to `missing`.
void place_qr(doc::Document& d, doc::ItemId frame, const std::string& field, const std::string& value,
              std::uint32_t number, FillReport& report) {
  if (value.empty()) {
    report.warnings.push_back(fmt::format("Record {}, field {}: the QR cell is empty.", number, field));
    return;
  }
  const doc::Item* item = d.item(frame);
  const std::optional<geom::Rect> inner = item ? item->path.bounds() : std::nullopt;
  std::optional<geom::PathData> path = inner ? geom::qr::qr_path(value, *inner) : std::nullopt;
  if (!path) {
    report.warnings.push_back(fmt::format("Record {}, field {}: the QR content does not fit.", number, field));
    return;
  }
  // The artwork is an ordinary path item on the frame's layer, built to the frame's bounds and
  // wrapped in a group that replaces the frame's content.
  doc::Item code = doc::Item::make(doc::ItemId{d.alloc()}, item->layer, doc::Shape::path, std::move(*path));
  code.fill.make_mut().swatch = "[Black]";
  code.fill.make_mut().tint = 1.0f;
  code.name = fmt::format("QR code: {}", value);
  doc::Content::Group group;
  group.items.push_back(base::Shared<doc::Item>(std::move(code)));
  d.update_item(frame, [&](doc::Item& it) { it.content.kind = std::move(group); });
}

/// "<<name>>" markers of the text: (start, end, name) for each well-formed one.
std::vector<std::tuple<std::size_t, std::size_t, std::string_view>> markers(std::string_view text) {
  // The names are views into `text`, so the caller must keep that string alive and unchanged while
  // it uses the result.
  std::vector<std::tuple<std::size_t, std::size_t, std::string_view>> out;
  std::size_t at = 0;
  while ((at = text.find("<<", at)) != std::string_view::npos) {
    const std::size_t close = text.find(">>", at + 2);
    if (close == std::string_view::npos) break;
    const std::string_view name = text.substr(at + 2, close - at - 2);
    if (name.empty() || name.find_first_of("\n<>") != std::string_view::npos) {
      // Moves on by one byte, not past the whole candidate, so that a good marker inside a bad one
      // is still found. In "<<<a>>" the try at 0 reads the name "<a" and is refused; the try at 1
      // reads "a" and gives the range 1 to 6.
      ++at;
      continue;
    }
    out.emplace_back(at, close + 2, name);
    at = close + 2;
  }
  return out;
}

// Works by code point, not by byte, so that control characters from U+0080 to U+009F and white
// space of several bytes are seen too. A character counts as white space when trimming it alone
// leaves nothing.
bool has_control_or_space(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const base::utf8::Decoded d = base::utf8::decode(text, i);
    if (d.code_point < 0x20 || d.code_point == 0x7F || (d.code_point >= 0x80 && d.code_point < 0xA0)) return true;
    if (parse::trim_white_space(text.substr(i, d.length)).empty()) return true;
    // Moving at least one byte keeps the loop from standing still if a decoded length is zero.
    i += std::max<std::size_t>(d.length, 1);
  }
  return false;
}

// The first character must be a letter; later ones may also be digits, plus, minus or dot.
bool scheme_char(char c, bool first) {
  if (first) return base::ascii_letter(c);
  return base::ascii_alnum(c) || c == '+' || c == '-' || c == '.';
}

bool allowed_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "mailto";
}

}  // namespace

// Failures are not remembered, so a missing file is looked up again at each request. The size is
// checked before reading, which spares loading a huge file, and the bytes really read are checked
// and counted afterwards, since the file may change in between.
std::optional<base::Shared<doc::Bytes>> ImageCache::get_or_read(const fs::path& path) {
  if (auto hit = files_.find(path); hit != files_.end()) return hit->second;
  const auto status = io::metadata(path);
  if (!status) return std::nullopt;
  const auto size = static_cast<std::uint64_t>(status->st_size);
  if (size == 0 || size > k_max_bytes) return std::nullopt;
  auto bytes = io::read_file(path, k_max_bytes);
  // Counts the attempt, so a read that fails or returns nothing is included.
  ++reads_;
  if (!bytes || bytes->empty()) return std::nullopt;
  const std::uint64_t read = bytes->size();
  base::Shared<doc::Bytes> shared(std::move(*bytes));
  // A file that would exceed the budget is still returned, only not kept, so its next use reads it
  // again. With 200 MiB held, a file of 100 MiB is passed through, while a later one of 50 MiB is
  // kept.
  if (total_ + read <= k_max_bytes) {
    total_ += read;
    files_.emplace(path, shared);
  }
  return shared;
}

std::uint64_t add_delta(std::uint64_t offset, std::int64_t delta) noexcept {
  if (delta < 0) {
    // The smallest 64-bit value has no positive counterpart, so negating it would overflow; its
    // magnitude is written out instead.
    const std::uint64_t down = delta == std::numeric_limits<std::int64_t>::min()
                                   ? std::uint64_t{1} << 63
                                   : static_cast<std::uint64_t>(-delta);
    return offset < down ? 0 : offset - down;
  }
  const auto up = static_cast<std::uint64_t>(delta);
  // Compares with the room left rather than adding first, as an unsigned sum would wrap round
  // unnoticed.
  return std::numeric_limits<std::uint64_t>::max() - offset < up ? std::numeric_limits<std::uint64_t>::max()
                                                                   : offset + up;
}

std::string plain_value(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size();) {
    // `mark_at` gives the length of the mark starting at this byte, or zero when there is none;
    // other bytes are copied unchanged.
    if (const std::size_t n = edit::mark_at(value, i)) {
      i += n;
      continue;
    }
    out.push_back(value[i++]);
  }
  return out;
}

std::optional<doc::HyperlinkDest> classify_link(std::string_view raw) {
  // 1. A control character or white space inside is refused outright: URL readers drop tabs and
  // line feeds, so "java\tscript:" would reach them as a script scheme.
  const std::string_view text = parse::trim_white_space(raw);
  if (text.empty() || has_control_or_space(text)) return std::nullopt;
  const auto url = [&] { return doc::HyperlinkDest{doc::HyperlinkDest::Url{std::string(text)}}; };
  // 2.
  const std::size_t colon = text.find(':');
  if (colon != std::string_view::npos && colon > 0) {
    const std::string_view prefix = text.substr(0, colon);
    bool scheme = true;
    // The whole prefix must look like a scheme. That also covers a host with a port:
    // "localhost:8080" has the prefix "localhost", which is not an allowed scheme, and is refused.
    for (std::size_t i = 0; i < prefix.size(); ++i) scheme = scheme && scheme_char(prefix[i], i == 0);
    if (scheme) {
      if (allowed_scheme(base::ascii_lowered(prefix))) return url();
      return std::nullopt;
    }
    // A colon before the first "/", "?" or "#" reads as a scheme to URL parsers, whatever it holds.
    const std::size_t path_start = text.find_first_of("/?#");
    if (path_start == std::string_view::npos || colon < path_start) {
      // 4. before 3: an address with a port ("a@b:25") is not mail, but neither is it safe.
      return std::nullopt;
    }
  }
  // 3. Only for the allowed schemes, which step 2 already took: "x://" without one is refused.
  if (text.find("://") != std::string_view::npos) return std::nullopt;
  // 4.
  if (std::ranges::count(text, '@') == 1 && colon == std::string_view::npos)
    return doc::HyperlinkDest{doc::HyperlinkDest::Email{std::string(text)}};
  // 5. "//evil" is a host to a URL parser: refused with the leading slashes.
  if (text.starts_with("//")) return std::nullopt;
  // What remains is passed on as typed, with no scheme added. "example.com/a:b" ends here, because
  // its colon comes after the first slash.
  return url();
}

bool anchor_is_parent(const doc::Document& d, const doc::PlaceholderAnchor& anchor) {
  if (const auto* item = std::get_if<doc::PlaceholderAnchor::Item>(&anchor.kind)) return on_parent(d, item->id);
  const auto& text = std::get<doc::PlaceholderAnchor::Text>(anchor.kind);
  const doc::Story* story = d.story(text.story);
  // A story without frames must be ruled out first, since `all_of` over an empty list is true and
  // would call it a parent-page story.
  if (!story || story->frames.empty()) return false;
  return std::ranges::all_of(story->frames, [&](doc::ItemId f) { return on_parent(d, f); });
}

// Walks the document spreads only. Items on parent spreads stay out of the map, and that absence
// is what makes `fill_row` leave them unfilled and warn. Frames of one thread name the same story,
// which is entered once.
Maps identity_map(const doc::Document& d) {
  Maps maps;
  const auto walk = [&](auto& self, const doc::Item& item) -> void {
    maps.items.emplace(item.id, item.id);
    if (const doc::TextFrame* frame = item.content.text_frame()) maps.stories.emplace(frame->story, frame->story);
    for (const auto& child : item.children()) self(self, *child);
  };
  for (const auto& spread : *d.spreads)
    for (const auto& item : spread->items) walk(walk, *item);
  return maps;
}

// The mapped stories must still hold the template's text on entry, because the placeholder offsets
// are applied to them unchanged. An empty `fields` changes nothing and gives an empty report.
FillReport fill_row(doc::Document& d, std::span<const doc::DataField> fields, std::span<const std::string> record,
                    std::uint32_t number, const Maps& maps, const FillContext& context) {
  FillReport report;
  // 1.
  const std::vector<doc::Placeholder> placeholders = d.data_merge.placeholders;
  std::vector<Rep> reps;
  std::vector<LinkRequest> links;
  bool parent = false;
  // No value means that the table lacks the field, and its placeholder is left alone; a field
  // whose cell is missing from a short record gives an empty string, which clears the placeholder.
  // Of two fields with one name the first is used.
  const auto value_of = [&](std::string_view field) -> std::optional<std::string> {
    for (std::size_t i = 0; i < fields.size(); ++i)
      if (fields[i].name == field) return i < record.size() ? plain_value(record[i]) : std::string();
    return std::nullopt;
  };
  // Text placeholder ranges of each template story, for the typed markers they already cover.
  std::map<doc::StoryId, std::vector<std::pair<std::uint64_t, std::uint64_t>>> covered;
  // 2.
  if (!fields.empty())
    for (const doc::Placeholder& p : placeholders) {
      const std::optional<std::string> value = value_of(p.field);
      if (const auto* text = std::get_if<doc::PlaceholderAnchor::Text>(&p.anchor.kind);
          text && p.role == doc::PlaceholderRole::text)
        covered[text->story].emplace_back(text->start, text->end);
      // Tested only after the range went into `covered`, so typed markers inside a placeholder of
      // an unknown field are left alone as well.
      if (!value) continue;
      if (const auto* item = std::get_if<doc::PlaceholderAnchor::Item>(&p.anchor.kind)) {
        const auto mapped = maps.items.find(item->id);
        if (mapped == maps.items.end()) {
          if (on_parent(d, item->id)) parent = true;
          continue;
        }
        switch (p.role) {
          case doc::PlaceholderRole::image:
            place_image(d, mapped->second, p.field, *value, number, context, report);
            break;
          case doc::PlaceholderRole::qr: place_qr(d, mapped->second, p.field, *value, number, report); break;
          case doc::PlaceholderRole::hyperlink:
            // A value that is no acceptable link is dropped without a warning; the text or item
            // itself is not affected.
            if (auto dest = classify_link(*value)) links.push_back({mapped->second, std::move(*dest), p.field});
            break;
          case doc::PlaceholderRole::text: break;
        }
        continue;
      }
      const auto& text = std::get<doc::PlaceholderAnchor::Text>(p.anchor.kind);
      const auto mapped = maps.stories.find(text.story);
      if (mapped == maps.stories.end()) {
        if (anchor_is_parent(d, p.anchor)) parent = true;
        continue;
      }
      if (p.role == doc::PlaceholderRole::text) {
        reps.push_back({mapped->second, static_cast<std::size_t>(text.start), static_cast<std::size_t>(text.end), *value});
      } else if (p.role == doc::PlaceholderRole::hyperlink) {
        if (auto dest = classify_link(*value))
          links.push_back({doc::data_merge::TextAnchor{mapped->second, text.start, text.end}, std::move(*dest), p.field});
      }
    }
  // 3.
  if (!fields.empty())
    for (const auto& [from, to] : maps.stories) {
      const doc::Story* story = d.story(to);
      if (!story) continue;
      const std::string text = story->text();
      const auto& ranges = covered[from];
      for (const auto& [start, end, name] : markers(text)) {
        // Both ranges exclude their end. A marker at 4 to 12 meets a placeholder at 4 to 12 and is
        // skipped, or the same text would be replaced twice; one at 12 to 17 only touches it and
        // is filled.
        const bool inside = std::ranges::any_of(ranges, [&](const auto& r) { return start < r.second && r.first < end; });
        if (inside) continue;
        if (std::optional<std::string> value = value_of(name)) reps.push_back({to, start, end, std::move(*value)});
      }
    }
  // 4. From the end of each story, so the offsets still to apply stay valid.
  std::map<doc::StoryId, std::vector<const Rep*>> by_story;
  // These pointers lead into `reps`, which must not grow from here on.
  for (const Rep& r : reps) by_story[r.story].push_back(&r);
  for (auto& [id, list] : by_story) {
    // For "<<a>> <<b>>" the range 6 to 11 is replaced before 0 to 5, so a value of another length
    // for "b" does not move "a".
    std::ranges::stable_sort(list, [](const Rep* a, const Rep* b) { return a->start > b->start; });
    doc::Story* story = d.story_mut(id);
    if (!story) continue;
    for (const Rep* r : list) {
      // Offsets that no longer fit the story are skipped instead of being passed to `replace`.
      if (r->start > r->end || r->end > story->len()) continue;
      story->replace(r->start, r->end, r->text);
    }
  }
  // 5.
  for (const LinkRequest& link : links) {
    std::optional<doc::HyperlinkSource> source;
    if (const auto* item = std::get_if<doc::ItemId>(&link.anchor)) {
      if (d.item(*item)) source = doc::HyperlinkSource{doc::HyperlinkSource::Item{*item}};
    } else {
      const auto& range = std::get<doc::data_merge::TextAnchor>(link.anchor);
      std::uint64_t s = range.start;
      std::uint64_t e = range.end;
      std::vector<const Rep*> same;
      if (auto it = by_story.find(range.story); it != by_story.end()) same = it->second;
      // Ascending order matters here: `s` must already include the shifts of all earlier
      // replacements when the one on the link's own range sets `e` from it.
      std::ranges::stable_sort(same, [](const Rep* a, const Rep* b) { return a->start < b->start; });
      for (const Rep* r : same) {
        const auto delta = static_cast<std::int64_t>(r->text.size()) - static_cast<std::int64_t>(r->end - r->start);
        // A replacement wholly before the link moves both ends. With a link at 10 to 20, changing
        // 2 to 5 into 7 bytes gives a delta of 4 and the range 14 to 24.
        if (r->end <= range.start) {
          s = add_delta(s, delta);
          e = add_delta(e, delta);
        } else if (r->start == range.start && r->end == range.end) {
          e = add_delta(s, static_cast<std::int64_t>(r->text.size()));
        } else if (r->end <= range.end && r->start < range.end) {
          e = add_delta(e, delta);
        }
      }
      const doc::Story* story = d.story(range.story);
      if (story && s <= e && e <= story->len())
        source = doc::HyperlinkSource{doc::HyperlinkSource::Text{range.story, s, e}};
    }
    if (!source) {
      report.warnings.push_back(
          fmt::format("Record {}, field {}: the hyperlink could not be created.", number, link.field));
      continue;
    }
    const std::string name = std::visit(
        [](const auto& dest) -> std::string {
          using T = std::decay_t<decltype(dest)>;
          if constexpr (std::is_same_v<T, doc::HyperlinkDest::Url>) return dest.url;
          else if constexpr (std::is_same_v<T, doc::HyperlinkDest::Email>) return dest.address;
          else return {};
        },
        link.dest.kind);
    d.hyperlinks.push_back(doc::Hyperlink{.id = d.alloc(), .name = name, .source = *source, .dest = link.dest});
  }
  // 6.
  if (parent) report.warnings.emplace_back(k_parent_warning);
  return report;
}

// `maps` should be fresh for each copy of the template. If it were reused for a second record,
// that record's frames would find the first one's stories and join their threads.
void renumber(doc::Document& target, const doc::Document& source, doc::Item& item, Maps& maps) {
  const doc::ItemId old = item.id;
  item.id = doc::ItemId{target.alloc()};
  maps.items[old] = item.id;
  const auto adopt = [&](doc::AssetId id) -> doc::AssetId {
    // The output and the template are copies of one document: the same asset needs no lookup.
    if (auto here = target.assets->find(id), there = source.assets->find(id);
        here != target.assets->end() && there != source.assets->end() && here->second.same_object(there->second))
      return id;
    return target.adopt_asset(source, id).value_or(id);
  };
  if (item.extras->media && item.extras->media->poster) {
    const doc::AssetId poster = adopt(*item.extras->media->poster);
    // Written only when the id differs, so an item whose poster keeps its id has its extras left
    // untouched.
    if (poster != *item.extras->media->poster) item.extras.make_mut().media.make_mut().poster = poster;
  }
  if (doc::Graphic* graphic = item.content.graphic() ? item.content.graphic_mut() : nullptr) {
    graphic->asset = adopt(graphic->asset);
  } else if (doc::ItemList* children = item.content.group() ? item.children_mut() : nullptr) {
    for (std::size_t i = 0; i < children->size(); ++i) {
      // Each member is copied out, renumbered and put back as a new object, because the one in the
      // list may be shared with the template.
      doc::Item member = *(*children)[i];
      renumber(target, source, member, maps);
      (*children)[i] = base::Shared<doc::Item>(std::move(member));
    }
  } else if (const doc::TextFrame* frame = item.content.text_frame()) {
    const doc::StoryId from = frame->story;
    doc::StoryId to;
    // The first frame of a thread brings the story along and later ones join it. If frames A and B
    // show story 5, A makes story 12 and enters itself; B finds 5 mapped to 12 and is appended
    // after A.
    if (auto known = maps.stories.find(from); known != maps.stories.end()) {
      to = known->second;
    } else {
      to = doc::StoryId{target.alloc()};
      const doc::Story* original = source.story(from);
      doc::Story copy = original ? *original : doc::Story::with_text(to, "", doc::ParaFormat{});
      copy.id = to;
      // The copied list names the template's frames; it is emptied so that only renumbered frames
      // enter it.
      copy.frames = {};
      // The story's anchored objects are items too: each copy needs ids of its own, or a second
      // record would repeat the first one's.
      object::renumber_anchored_items(target, source, copy, maps.stories);
      target.stories.make_mut().insert_or_assign(to, base::Shared<doc::Story>(std::move(copy)));
      maps.stories.emplace(from, to);
    }
    item.content.text_frame_mut()->story = to;
    // Relies on the story already being in `target`, either inserted just above or by an earlier
    // frame of the thread.
    target.story_mut(to)->frames.push_back(item.id);
  }
}

std::expected<void, std::string> copy_item(doc::Document& target, const doc::Document& source, const doc::Item& item,
                                           doc::SpreadRef spread, Maps& maps, double dx, double dy) {
  doc::Item copy = item;
  // Multiplied from the left, so the offset is in the spread's coordinates and the item's own
  // rotation or scale does not distort it.
  copy.xf = geom::Affine::translate({dx, dy}) * copy.xf;
  const std::uint64_t counter = target.next_id;
  renumber(target, source, copy, maps);
  // An item whose layer the target lacks goes to the default layer.
  if (std::ranges::none_of(target.layers, [&](const doc::Layer& l) { return l.id == copy.layer; }))
    copy.layer = target.default_layer();
  // The ids drawn above were above the counter, so nothing in the document can hold them: shown to
  // the insertion as such, it skips the walk over every anchored item, which per copied item made
  // a merge quadratic in its records.
  const std::uint64_t drawn = std::exchange(target.next_id, counter);
  auto inserted = target.insert_item(spread, std::move(copy));
  // Restored before the result is checked: even when the insertion fails, stories added by
  // `renumber` remain in the target, and their ids must not be drawn again.
  target.next_id = drawn;
  if (!inserted) return std::unexpected(inserted.error().message());
  return {};
}

}  // namespace vt::engine::cmd::datamerge::fill
