/*
 * Places video and sound in frames and reads or changes how they play. place_media stores the
 * bytes as an asset, shows it as a graphic in an existing or a new frame, and attaches playback
 * options to the item's extras. The presence of those options is what marks an item as media: the
 * options command skips items without them, and the get command refuses them. Input is read and
 * decoded before session.edit opens, so the edit itself only looks up items and writes.
 */
#include "engine/cmd/media/media.h"

#include "base/json.h"

#include <utility>

#include <fmt/format.h>

#include "doc/document.h"
#include "doc/graphic.h"
#include "doc/item.h"
#include "engine/cmd/file/place.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/session.h"
#include "geom/shapes.h"
#include "render/decode.h"

namespace vt::engine::cmd::media {
namespace json = base::json;
namespace place = file::place;

namespace {

constexpr std::string_view k_place = "file.place";

/// New media frames play with the viewer's controls, on request, once.
doc::MediaOptions new_options() { return doc::MediaOptions{false, false, true, std::nullopt}; }

/// "frame", else the first selected item that is empty or holds a graphic.
std::optional<doc::ItemId> receiving(const Session& session, const json::Value& params) {
  // An explicit frame wins over the selection and is returned unchecked; place_media finds out
  // inside its edit whether the item exists.
  if (const auto id = id_param(params, "frame")) return doc::ItemId{*id};
  const DocState* state = session.active();
  if (state == nullptr) return std::nullopt;
  // Takes the first match in selection order and passes over ids that no longer resolve. With a
  // text frame, an empty frame and a picture selected, the empty frame receives the media.
  for (const doc::ItemId id : state->selection.items)
    if (const doc::Item* item = state->doc->item(id); item != nullptr && place::holds_graphic(*item)) return id;
  return std::nullopt;
}

CmdResult options(Session& session, const json::Value& params) {
  constexpr std::string_view k_id = "media.options";
  // 1.
  auto ids = targets(session, params);
  if (!ids) return std::unexpected(std::move(ids.error()));
  // 2.
  const json::Value* poster_param = member(params, "poster");
  std::optional<doc::Asset> poster;
  // `poster` has three meanings: absent leaves the poster alone, null removes it, and an object
  // supplies a new one. Any other type is treated like absent.
  const bool remove_poster = poster_param != nullptr && poster_param->is_null();
  if (poster_param != nullptr && poster_param->is_object()) {
    auto source = place::read_source(*poster_param);
    if (!source) return std::unexpected(std::move(source.error()));
    // The size also serves as the test that the bytes decode as an image, and it runs before the
    // edit so that a bad poster changes nothing.
    const auto size = render::image_size(source->bytes);
    if (!size) return std::unexpected(bad(k_id, "the poster isn't a readable image"));
    poster.emplace();
    poster->name = source->name;
    poster->mime = std::string(render::image_mime(source->bytes));
    poster->link = source->path;
    poster->pixels = std::array<std::uint32_t, 2>{size->first, size->second};
    // Moved last, because the size and the MIME type above are worked out from these bytes.
    poster->bytes = base::Shared<doc::Bytes>(std::move(source->bytes));
  }
  // 3., 4.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    std::optional<doc::AssetId> poster_id;
    if (poster) {
      // The poster becomes one asset, added once before the loop and shared by every item changed.
      poster->id = doc::AssetId{d.alloc()};
      poster_id = d.add_asset(std::move(*poster));
    }
    std::size_t changed = 0;
    for (const doc::ItemId id : *ids) {
      const doc::Item* item = d.item(id);
      // Ids that are missing or are not media are skipped, so a mixed selection still works as
      // long as it holds one video or sound.
      if (item == nullptr || !item->extras->media) continue;
      // Counts the media items found, not those that end up different, so repeating a command with
      // the same values succeeds instead of reporting that nothing suitable is selected.
      ++changed;
      (void)d.update_item(id, [&](doc::Item& it) {
        // Works on a copy whose present values are the defaults, so a parameter left out keeps its
        // setting. The copy is written back only if it differs, which avoids calling make_mut for
        // nothing.
        doc::MediaOptions m = *it.extras->media;
        m.play_on_page_load = bool_or(params, "playOnPageLoad", m.play_on_page_load);
        m.looping = bool_or(params, "loop", m.looping);
        m.controls = bool_or(params, "controls", m.controls);
        if (poster_id) m.poster = poster_id;
        if (remove_poster) m.poster.reset();
        if (m != *it.extras->media) it.extras.make_mut().media = m;
      });
    }
    if (changed == 0) return std::unexpected(bad(k_id, "select a video or sound"));
    return ok();
  });
}

CmdResult get(Session& session, const json::Value& params) {
  constexpr std::string_view k_id = "media.get";
  // 1.
  const DocState* state = std::as_const(session).active();
  std::optional<doc::ItemId> id;
  if (const auto given = id_param(params, "id")) id = doc::ItemId{*given};
  else if (state != nullptr && !state->selection.items.empty()) id = state->selection.items.front();
  // Tested before the document: with neither an id nor a document the answer is "no selection",
  // while a given id without a document gets the no-document error.
  if (!id) return std::unexpected(bad(k_id, "no selection"));
  if (state == nullptr) return std::unexpected(EngineError::no_active_document());
  const doc::Item* item = state->doc->item(*id);
  if (item == nullptr) return std::unexpected(bad(k_id, "no such object"));
  // 2.
  const doc::Graphic* graphic = item->graphic();
  if (!item->extras->media || graphic == nullptr) return std::unexpected(bad(k_id, "not a video or sound"));
  // 3.
  const auto asset = state->doc->assets->find(graphic->asset);
  const doc::Asset* held = asset == state->doc->assets->end() ? nullptr : &*asset->second;
  const doc::MediaOptions& m = *item->extras->media;
  const std::optional<std::string_view> kind = held != nullptr ? doc::media_kind(held->mime) : std::nullopt;
  return json::Value{{"kind", kind ? json::Value(std::string(*kind)) : json::Value(nullptr)},
                     {"name", held != nullptr ? json::Value(held->name) : json::Value(nullptr)},
                     {"playOnPageLoad", m.play_on_page_load},
                     {"loop", m.looping},
                     {"controls", m.controls},
                     {"poster", m.poster ? json::Value(m.poster->value) : json::Value(nullptr)}};
}

}  // namespace

CmdResult place_media(Session& session, const json::Value& params, std::string name, std::string mime,
                      std::vector<std::uint8_t> bytes, std::optional<std::string> path) {
  // 1.
  const bool video = mime.starts_with("video/");
  const double width = f64_or(params, "width", video ? k_video_width : k_sound_width);
  const double height = f64_or(params, "height", video ? k_video_height : k_sound_height);
  const std::optional<doc::ItemId> frame = receiving(session, params);
  const auto spread = spread_param(params, k_place);
  if (!spread) return std::unexpected(spread.error());
  // 2.
  const DocState* state = std::as_const(session).active();
  if (state == nullptr) return std::unexpected(EngineError::no_active_document());
  const json::Value* x = member(params, "x");
  const json::Value* y = member(params, "y");
  const doc::Spread* target = state->doc->spread(*spread);
  // An unknown spread falls back to (36, 36) here, leaving insert_item to judge the spread.
  const geom::Point corner = target != nullptr ? place::default_corner(*target) : geom::Point{36.0, 36.0};
  // A coordinate that is not a number is ignored in favour of the corner, each axis on its own.
  const double left = x != nullptr && x->is_number() ? x->get<double>() : corner.x;
  const double top = y != nullptr && y->is_number() ? y->get<double>() : corner.y;
  const doc::LayerId layer = state->active_layer;
  // 3.
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    doc::Asset asset;
    asset.id = doc::AssetId{d.alloc()};
    // The name, type, bytes and path are moved out of the parameters, so this edit function can do
    // its work only once.
    asset.name = std::move(name);
    asset.mime = std::move(mime);
    asset.bytes = base::Shared<doc::Bytes>(std::move(bytes));
    asset.link = std::move(path);
    const doc::AssetId asset_id = d.add_asset(std::move(asset));
    doc::ItemId id;
    if (frame) {
      const doc::Item* item = d.item(*frame);
      if (item == nullptr) return std::unexpected(no_such_item(*frame));
      // An existing frame keeps its own geometry, and the requested position and size are ignored.
      // For an inner box from (10, 20) to (330, 200), the content is made 320 by 180 and shifted
      // by (10, 20).
      const geom::Rect box = item->inner_bounds();
      doc::Content content = place::graphic_content(asset_id, box.width(), box.height(),
                                                    geom::Affine::translate({box.x0, box.y0}));
      (void)d.update_item(*frame, [&](doc::Item& it) {
        it.content = std::move(content);
        // Filling a frame resets its playback options as well, so settings and a poster from
        // earlier media do not carry over.
        it.extras.make_mut().media = new_options();
      });
      id = *frame;
    } else {
      // Inputs that are finite can still overflow when added: a left edge and a width of 1e308
      // each give an infinite right edge. The sums are therefore checked, not the single values.
      auto rect = finite_rect(k_place, {left, top, left + width, top + height});
      if (!rect) return std::unexpected(bad(k_place, "the position and size must stay finite numbers"));
      const geom::Rect r{(*rect)[0], (*rect)[1], (*rect)[2], (*rect)[3]};
      doc::Item item = place::new_frame(d, layer, r, place::graphic_content(asset_id, width, height,
                                                                             geom::Affine::translate({r.x0, r.y0})));
      item.extras.make_mut().media = new_options();
      auto put = d.insert_item(*spread, std::move(item));
      if (!put) return std::unexpected(EngineError::from(put.error()));
      id = *put;
    }
    // Either way the receiving frame becomes the whole selection, so a following options or get
    // command without ids has it as its target.
    selection = doc::Selection::of_items({id});
    return json::Value{{"id", id.value}, {"asset", asset_id.value}, {"media", true}};
  });
}

// Lists only the commands for media already in the document; place_media has no row here and
// reports its errors under "file.place".
std::vector<CommandSpec> specs() {
  return {
      row(std::nullopt, "media.options", "Media Options", {},
          "{ids?, playOnPageLoad?, loop?, controls?, poster?: {path | base64+name} | null (placeholder)} — for placed "
          "video and sound",
          has_selection, options, true, true),
      row(std::nullopt, "media.get", "Media", {}, "{id?} → {kind, name, playOnPageLoad, loop, controls, poster}",
          has_selection, get, false, false),
  };
}

}  // namespace vt::engine::cmd::media
