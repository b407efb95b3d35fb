// "file.place", "place.load", "place.drop" and "place.styles", with the routines the placing
// commands share.

#include "engine/cmd/file/place.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/base64.h"
#include "base/json.h"
#include "base/utf8.h"
#include "doc/document.h"
#include "doc/graphic.h"
#include "doc/item.h"
#include "doc/styles.h"
#include "engine/cmd/media/media.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/text/place_text.h"
#include "engine/io.h"
#include "engine/session.h"
#include "geom/shapes.h"
#include "render/decode.h"
#include "render/pdf_raster.h"
#include "textimport/import.h"

namespace vt::engine::cmd::file::place {
namespace json = base::json;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view k_place = "file.place";
constexpr std::string_view k_load = "place.load";
constexpr std::string_view k_drop = "place.drop";
constexpr std::string_view k_styles = "place.styles";

/// The name ends with one of the extensions (each with its dot) in any letter case.
bool named_as(std::string_view name, std::initializer_list<std::string_view> extensions) {
  // Only the end of the name is compared, so callers pass each extension with its dot; without it
  // "myidml" would match "idml".
  return std::ranges::any_of(extensions, [&](std::string_view ext) { return base::ascii_iends_with(name, ext); });
}

bool is_layout_document(std::string_view name) { return named_as(name, {".idml", ".vellumtrove"}); }

/// The path's last component, or the whole path when it has none, as UTF-8 text.
std::string name_of(const std::string& path) {
  // A path that ends in a separator has an empty last component; the whole path then stands in, so
  // the name is not empty for such a path.
  const std::string last = fs::path(path).filename().string();
  return base::utf8::sanitize(last.empty() ? path : last);
}

/// The bytes, name and path of "base64" or "path"; none when the parameters give neither.
std::optional<std::expected<Source, EngineError>> read_given(const json::Value& params) {
  // There are three outcomes: none when no source was named, an error when one was named but could
  // not be read, and the source itself. A "base64" string wins over "path", while a "base64" of
  // another kind is passed over and "path" is tried.
  if (const json::Value* text = member(params, "base64"); text && text->is_string()) {
    Source source;
    source.bytes = base::base64_decode(text->get_ref<const std::string&>());
    source.name = str_param(params, "name").value_or("image");
    return source;
  }
  auto path = path_param(params, "place");
  if (!path) return std::unexpected(std::move(path.error()));
  // path_param nests an optional in its result: an error means a path that was refused, an empty
  // value means that no path was given.
  if (!*path) return std::nullopt;
  const std::string& at = **path;
  auto bytes = io::read_file(at);
  if (!bytes) return std::unexpected(EngineError::message(bytes.error()));
  return Source{std::move(*bytes), name_of(at), at};
}

/// Size and modification time, taken before the read; none when the file can't be looked at.
std::optional<place_text::FileFingerprint> fingerprint_of(const std::string& path) {
  const auto st = io::metadata(path);
  if (!st) return std::nullopt;
  return place_text::FileFingerprint{static_cast<std::uint64_t>(st->st_size), static_cast<std::int64_t>(st->st_mtime)};
}


EngineError cannot_hold(std::string_view command, doc::ItemId id) {
  return bad(command, fmt::format("frame {} can't hold a graphic", doc::id_text(id)));
}


/// The graphic filling the frame's inner bounds proportionally, centred.
geom::Affine filling(const geom::Rect& inner, double w, double h) {
  // The larger of the two scales covers the frame and lets the graphic overhang on the other axis.
  // A 100 × 100 graphic in a 200 × 100 frame at the origin gets s = max(2, 1) = 2 and an offset of
  // (0, -50), so 50 units overhang at the top and at the bottom. Nothing here guards against a
  // zero `w` or `h`; callers pass the result through validate_placement before they use it.
  const double fw = inner.x1 - inner.x0, fh = inner.y1 - inner.y0;
  const double s = std::fmax(fw / w, fh / h);
  return {s, 0, 0, s, inner.x0 + (fw - w * s) / 2, inner.y0 + (fh - h * s) / 2};
}


/// Puts the content into the frame, which must still exist and hold a graphic or nothing.
std::expected<void, EngineError> replace_content(doc::Document& d, doc::ItemId frame, std::string_view command,
                                                 doc::Content content) {
  // The frame is looked up in the document being edited, not taken from an earlier check. Only the
  // content is replaced: shape, layer and object style of the frame stay as they are.
  const doc::Item* item = d.item(frame);
  if (!item) return std::unexpected(no_such_item(frame));
  if (!holds_graphic(*item)) return std::unexpected(cannot_hold(command, frame));
  d.update_item(frame, [&](doc::Item& it) { it.content = std::move(content); });
  return {};
}


/// "file.place" for a graphic, after the source was read and dispatched.
CmdResult place_graphic(Session& session, const json::Value& params, Source source,
                        const std::optional<std::pair<double, double>>& eps) {
  // From here on the bytes are the one buffer the asset keeps.
  doc::Asset asset;
  // `source.bytes` is empty of use after this move; only the name and the path are read from
  // `source` below.
  asset.bytes = base::Shared<doc::Bytes>(std::move(source.bytes));
  // Measuring 1.–7.
  auto measured = measure(asset.bytes, params, eps);
  if (!measured) return std::unexpected(std::move(measured.error()));
  // 8.
  asset.name = source.name;
  asset.mime = measured->mime;
  asset.link = source.path;
  asset.pixels = measured->pixels;
  asset.page = measured->page;
  asset.pdf_crop = measured->crop;
  // The width before any crop is kept, because the scale of a new frame is worked out from it
  // further down.
  const double whole_w = measured->width;
  double w = measured->width, h = measured->height;
  // With a crop box the graphic's natural size becomes the size of that box. Without one the
  // asset's crop setting goes back to `crop`, so that it agrees with the uncropped size being
  // used.
  if (const auto cropped = crop_pdf(asset)) {
    std::tie(w, h) = *cropped;
  } else {
    asset.pdf_crop = doc::PdfCrop::crop;
  }

  // Choosing where it goes, 1.–3.
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  std::optional<doc::ItemId> target;
  // An id given here is not looked up yet; the edit below refuses it if it names no item or one
  // that can't hold a graphic.
  if (const auto id = id_param(params, "frame")) target = doc::ItemId{*id};
  // Counts a value of any kind except null, while x_given and y_given want a number. So an "x"
  // holding a string keeps the selection from being used, yet leaves the corner at its default.
  const auto given = [&](std::string_view key) {
    const json::Value* v = member(params, key);
    return v && !v->is_null();
  };
  const bool x_given = member(params, "x") && member(params, "x")->is_number();
  const bool y_given = member(params, "y") && member(params, "y")->is_number();
  // The selection serves only when the parameters say nothing about position, spread or width. The
  // first selected item that can hold a graphic is taken and the others are left alone.
  if (!target && !given("x") && !given("y") && !given("spread") && !given("width")) {
    const doc::Document& d = *(*state)->doc;
    for (const doc::ItemId id : (*state)->selection.items) {
      const doc::Item* item = d.item(id);
      if (item && holds_graphic(*item)) {
        target = id;
        break;
      }
    }
  }
  // Read even when a frame is the target, so a spread parameter in error refuses the command
  // either way.
  auto spread = spread_param(params, k_place);
  if (!spread) return std::unexpected(std::move(spread.error()));
  // 4.
  const json::Value* load = member(params, "loadCursor");
  // A target, named or selected, wins over the loaded cursor, and so does a numeric x or y. Only a
  // literal true counts. Nothing has been added to the document by this function so far;
  // load_cursor adds the asset itself.
  if (!target && !x_given && !y_given && load && load->is_boolean() && load->get<bool>())
    return load_cursor(session, std::move(asset), w, h);

  // Read here because the edit's function receives only the document and the selection, not the
  // state that holds the active layer.
  const doc::LayerId layer = (*state)->active_layer;
  const std::optional<double> width = member(params, "width") && member(params, "width")->is_number()
                                          ? std::optional(member(params, "width")->get<double>())
                                          : std::nullopt;
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    // The placement edit, 1.
    asset.id = doc::AssetId{d.alloc()};
    // The asset is moved into the document, so the rest of the edit uses asset_id and the sizes
    // saved outside it.
    const doc::AssetId asset_id = d.add_asset(std::move(asset));
    doc::ItemId frame;
    if (target) {
      // 2.
      const doc::Item* item = d.item(*target);
      if (!item) return std::unexpected(no_such_item(*target));
      if (!holds_graphic(*item)) return std::unexpected(cannot_hold(k_place, *target));
      const geom::Rect inner = item->inner_bounds();
      const geom::Affine xf = filling(inner, w, h);
      // The check comes before replace_content, so a placement with infinite numbers never reaches
      // the frame.
      if (auto valid = validate_placement(inner, xf, k_place, w, h); !valid) return std::unexpected(valid.error());
      if (auto put = replace_content(d, *target, k_place, graphic_content(asset_id, w, h, xf)); !put)
        return std::unexpected(put.error());
      frame = *target;
    } else {
      // 3a.
      const doc::Spread* on = d.spread(*spread);
      if (!on) return std::unexpected(bad(k_place, "no such spread"));
      // 3b.
      geom::Point corner = default_corner(*on);
      // Each coordinate replaces its default alone: with only x given, y stays at the top of the
      // margin box.
      if (x_given) corner.x = member(params, "x")->get<double>();
      if (y_given) corner.y = member(params, "y")->get<double>();
      // 3c.
      const double frame_w = width ? *width : std::fmin(whole_w, 0.6 * d.settings.page_width);
      // Dividing by the uncropped width shows a cropped page at the same scale as the whole one.
      // With 360 / 1000 = 0.36, a crop of 500 × 200 gets a frame of 180 × 72, not one 360 wide.
      const double s = frame_w / whole_w;
      // 3d.
      auto rect = finite_rect(k_place, {corner.x, corner.y, corner.x + s * w, corner.y + s * h});
      if (!rect) return std::unexpected(std::move(rect.error()));
      const geom::Rect box{(*rect)[0], (*rect)[1], (*rect)[2], (*rect)[3]};
      // 3e.
      const geom::Affine xf{s, 0, 0, s, corner.x, corner.y};
      // The transform takes (0, 0) to the corner and (w, h) to the opposite one, so the graphic
      // fits its new frame exactly, without overhang.
      if (auto valid = validate_placement(box, xf, k_place, w, h); !valid) return std::unexpected(valid.error());
      // 3f.–g.
      auto inserted = d.insert_item(*spread, new_frame(d, layer, box, graphic_content(asset_id, w, h, xf)));
      if (!inserted) return std::unexpected(EngineError::from(inserted.error()));
      frame = *inserted;
    }
    // 4.
    selection = doc::Selection::of_items({frame});
    return json::Value{{"id", frame.value}, {"asset", asset_id.value}};
  });
}

}  // namespace

/// A frame a graphic may go into: an empty one or one holding a graphic.
bool holds_graphic(const doc::Item& item) {
  return std::holds_alternative<doc::Content::Unassigned>(item.content.kind) ||
         (item.content.graphic() != nullptr);
}

/// A new graphic content showing the asset at natural size `w` × `h` through `xf`.
doc::Content graphic_content(doc::AssetId asset, double w, double h, const geom::Affine& xf) {
  // The size stays the natural one whatever the frame; scaling and position live in `xf` alone. A
  // caller that changes the size must therefore work out `xf` anew.
  doc::Graphic g;
  g.asset = asset;
  g.size = {w, h};
  g.xf = xf;
  return doc::Content{std::move(g)};
}

/// A new graphic frame over `rect` with the default graphic frame style, holding `content`.
doc::Item new_frame(doc::Document& d, doc::LayerId layer, const geom::Rect& rect, doc::Content content) {
  doc::Item item = doc::Item::make(doc::ItemId{d.alloc()}, layer, doc::Shape::rectangle, geom::shapes::rectangle(rect));
  item.object_style = d.styles->default_graphic_frame;
  // The style is recorded by id and its effects are copied into the item as well. When the style
  // has none, the item keeps what Item::make gave it.
  if (const doc::Effects* effects = d.styles->object_effects(*item.object_style)) item.effects = *effects;
  item.content = std::move(content);
  return item;
}

/// The frame rectangle of a new frame and its top-left default: the margin box of the spread's first
/// page, or (36, 36).
geom::Point default_corner(const doc::Spread& spread) {
  // Also guards front(), which is undefined on a spread without pages.
  if (spread.pages.empty()) return {36.0, 36.0};
  const geom::Rect m = spread.pages.front().margin_rect();
  return {m.x0, m.y0};
}

std::expected<Source, EngineError> read_source(const json::Value& params) {
  // Turns "no source named" into an error for the commands that have no way to ask. file_place
  // calls read_given directly, because it answers that case with a file picker.
  auto read = read_given(params);
  if (!read) return std::unexpected(bad("place", "missing `path` or `base64`"));
  return std::move(*read);
}

std::expected<void, EngineError> validate_placement(const geom::Rect& frame, const geom::Affine& xf,
                                                    std::string_view command, double w, double h) {
  // The width and height are tested besides the four edges, since two finite edges can lie
  // infinitely far apart: from -1e308 to 1e308 the difference overflows. A box of zero width or
  // height passes, one with its edges reversed does not.
  const auto finite_box = [](double x0, double y0, double x1, double y1) {
    const double bw = x1 - x0, bh = y1 - y0;
    return std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1) && std::isfinite(bw) &&
           std::isfinite(bh) && bw >= 0 && bh >= 0;
  };
  bool ok = true;
  // 1.
  ok = ok && std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0;
  // 2.
  ok = ok && finite_box(frame.x0, frame.y0, frame.x1, frame.y1);
  // 3.
  for (const double v : {xf.a, xf.b, xf.c, xf.d, xf.e, xf.f}) ok = ok && std::isfinite(v);
  // 4.
  if (ok) {
    // All four corners are taken through the transform, because with rotation or skew any of them
    // can be the outermost. The infinite starting values give way to the first corner. A 100 × 100
    // graphic with scale 2 and offset (0, -50) gives a box from (0, -50) to (200, 150). Finite
    // factors can still overflow here, which is why the result is tested again.
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const auto& [px, py] : {std::pair{0.0, 0.0}, std::pair{w, 0.0}, std::pair{0.0, h}, std::pair{w, h}}) {
      const double x = xf.a * px + xf.c * py + xf.e, y = xf.b * px + xf.d * py + xf.f;
      x0 = std::fmin(x0, x);
      y0 = std::fmin(y0, y);
      x1 = std::fmax(x1, x);
      y1 = std::fmax(y1, y);
    }
    ok = finite_box(x0, y0, x1, y1);
  }
  if (!ok) return std::unexpected(bad(command, "image placement exceeds finite geometry limits"));
  return {};
}

std::optional<std::pair<double, double>> crop_pdf(doc::Asset& asset) {
  // 1.
  asset.pdf_box.reset();
  // 2.
  if (asset.pdf_crop != doc::PdfCrop::crop && render::is_pdf(*asset.bytes)) {
    // The size returned is that of the chosen box, and the same box is stored in the asset, so the
    // two agree. None is returned for the `crop` setting, for bytes that are not a PDF and when no
    // such box is found; pdf_box is then empty.
    if (const auto box = render::pdf_crop_box_shared(asset.bytes, asset.page, asset.pdf_crop)) {
      asset.pdf_box = box->rect;
      return std::pair{box->width, box->height};
    }
  }
  // 3.
  return std::nullopt;
}

CmdResult load_cursor(Session& session, doc::Asset asset, double width, double height) {
  // Name and pixels are copied first, because the edit moves the asset away and the answer still
  // needs them.
  const std::string name = asset.name;
  // The answer reports pixels, with 0 × 0 when they are unknown, while the cursor keeps the
  // natural width and height for the drop.
  const auto pixels = asset.pixels.value_or(std::array<std::uint32_t, 2>{0, 0});
  // 1.
  auto added = session.edit([&](doc::Document& d, doc::Selection&) -> std::expected<doc::AssetId, EngineError> {
    asset.id = doc::AssetId{d.alloc()};
    return d.add_asset(std::move(asset));
  });
  // A failed edit returns before the cursor or the tool changes, so an earlier load stays in
  // place.
  if (!added) return std::unexpected(std::move(added.error()));
  // 2.
  session.place_load = std::make_shared<PlaceLoad>(PlaceLoad{*added, width, height, session.active()->uid});
  // 3.
  session.set_tool("placeGun");
  // 4.
  return json::Value{{"asset", added->value}, {"name", name}, {"width", pixels[0]}, {"height", pixels[1]},
                     {"loaded", true}};
}

CmdResult file_place(Session& session, const json::Value& params) {
  // Reading the source, 1.–3.
  std::optional<place_text::FileFingerprint> fingerprint;
  // Taken before read_given reads the file, so a change made during the read leaves a fingerprint
  // that no longer fits the disk. The test for "base64" mirrors the precedence in read_given. An
  // error in the path is passed over here, as read_given reports it.
  if (!(member(params, "base64") && member(params, "base64")->is_string()))
    if (const auto path = path_param(params, k_place); path && *path) fingerprint = fingerprint_of(**path);
  auto read = read_given(params);
  // Nothing is placed in this case: the request for a file picker is queued and the command
  // answers as done.
  if (!read) {
    session.ui_requests.emplace_back(ui_request::PickFile{"place", json::Value::object()});
    return ok();
  }
  if (!*read) return std::unexpected(std::move(read->error()));
  Source source = std::move(**read);
  // Bytes that came without a path have no file to compare with later.
  if (!source.path) fingerprint.reset();

  // Dispatch, 1.–5.
  if (is_layout_document(source.name))
    return place_layout_page(session, params, source.name, source.bytes);
  // Done ahead of media and text, so that an eps_box error ends the command instead of letting the
  // bytes pass on as something else.
  auto eps = eps_box(source.bytes, k_place);
  if (!eps) return std::unexpected(std::move(eps.error()));
  // Media is told by the name alone, text by the name and the bytes together, so a media name is
  // never looked at as text.
  if (const auto mime = doc::media_mime(source.name))
    return media::place_media(session, params, source.name, std::string(*mime), std::move(source.bytes), source.path);
  if (textimport::is_placed_as_text(source.name, source.bytes))
    return place_text::place_text(session, params, source.name, source.bytes, source.path, fingerprint);
  // Whatever no earlier branch claimed is tried as a graphic, and `measure` refuses what it can't
  // size.
  return place_graphic(session, params, std::move(source), *eps);
}

// Unlike file_place, this takes only graphics, ignores the selection and never asks for a file:
// without a source it is an error.
CmdResult place_load(Session& session, const json::Value& params) {
  // 1.
  auto source = read_source(params);
  if (!source) return std::unexpected(std::move(source.error()));
  doc::Asset asset;
  asset.bytes = base::Shared<doc::Bytes>(std::move(source->bytes));
  // 2.
  const auto pixels = pixel_size(asset.bytes, 0);
  // Checked before anything is added, so bytes without a pixel size never load the cursor.
  if (!pixels) return std::unexpected(bad(k_load, "unsupported or corrupt image"));
  // 3.
  auto eps = eps_box(*asset.bytes, k_load);
  if (!eps) return std::unexpected(std::move(eps.error()));
  // 4.
  std::pair<double, double> natural{static_cast<double>((*pixels)[0]), static_cast<double>((*pixels)[1])};
  // The natural size comes from the EPS box first, then from natural_size. With neither, one pixel
  // counts as one unit: 300 × 200 pixels load as 300 by 200.
  if (*eps) {
    natural = **eps;
  } else if (const auto size = natural_size(asset.bytes, 0)) {
    natural = *size;
  }
  // 5.
  asset.name = source->name;
  asset.mime = std::string(render::image_mime(*asset.bytes));
  asset.link = source->path;
  asset.pixels = *pixels;
  return load_cursor(session, std::move(asset), natural.first, natural.second);
}

CmdResult place_drop(Session& session, const json::Value& params) {
  // 1.
  if (!session.place_load) return std::unexpected(bad(k_drop, "nothing loaded in the place cursor"));
  const PlaceLoad load = *session.place_load;
  // 2. Asset ids repeat across documents: the cursor names an asset of the document it was loaded in.
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  if ((*state)->uid != load.uid || !(*state)->doc->assets->contains(load.asset)) {
    // The cursor is emptied because a retry could not succeed either. The refusals further down
    // leave it loaded, so the user can drop again elsewhere.
    session.place_load.reset();
    return std::unexpected(bad(k_drop, "the loaded graphic is no longer in the document"));
  }
  // 3.
  auto spread = spread_param(params, k_drop);
  if (!spread) return std::unexpected(std::move(spread.error()));
  const std::optional<std::uint64_t> frame_id = id_param(params, "frame");
  const std::optional<std::array<double, 4>> rect = rect_param(params, "rect");
  const double x = f64_or(params, "x", 0.0), y = f64_or(params, "y", 0.0);
  const double w = load.width, h = load.height;
  const doc::Document& current = *(*state)->doc;
  geom::Rect box;
  geom::Affine xf;
  if (frame_id) {
    // 4.
    const doc::ItemId id{*frame_id};
    const doc::Item* item = current.item(id);
    // Checked before the edit starts, since the box and the transform are worked out from this
    // frame; replace_content checks once more inside the edit.
    if (!item) return std::unexpected(no_such_item(id));
    if (!holds_graphic(*item)) return std::unexpected(cannot_hold(k_drop, id));
    box = item->inner_bounds();
    xf = filling(box, w, h);
  } else {
    // 5.
    if (!current.spread(*spread)) return std::unexpected(bad(k_drop, "no such spread"));
    // Both sides must exceed 2 units for the rectangle to count as dragged. A smaller one, such as
    // 1 × 50, is treated like a click and the graphic lands at x, y in its natural size.
    if (rect && (*rect)[2] - (*rect)[0] > 2 && (*rect)[3] - (*rect)[1] > 2) {
      const auto [x0, y0, x1, y1] = *rect;
      // The smaller scale keeps the whole graphic inside the rectangle, and the frame shrinks to
      // match it. A 400 × 200 graphic dragged over 100 × 100 at (10, 20) gets s = min(0.25, 0.5) =
      // 0.25 and a frame from (10, 20) to (110, 70).
      const double s = std::fmin((x1 - x0) / w, (y1 - y0) / h);
      box = {x0, y0, x0 + w * s, y0 + h * s};
      xf = {s, 0, 0, s, x0, y0};
    } else {
      box = {x, y, x + w, y + h};
      xf = {1, 0, 0, 1, x, y};
    }
  }
  // 6.
  if (auto valid = validate_placement(box, xf, k_drop, w, h); !valid) return std::unexpected(valid.error());
  // 7.
  const doc::LayerId layer = (*state)->active_layer;
  auto dropped = session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    // The asset entered the document when the cursor was loaded, so the drop only refers to it by
    // id.
    doc::Content content = graphic_content(load.asset, w, h, xf);
    doc::ItemId frame;
    if (frame_id) {
      // a.
      frame = doc::ItemId{*frame_id};
      if (auto put = replace_content(d, frame, k_drop, std::move(content)); !put) return std::unexpected(put.error());
    } else {
      // b.
      auto inserted = d.insert_item(*spread, new_frame(d, layer, box, std::move(content)));
      if (!inserted) return std::unexpected(EngineError::from(inserted.error()));
      frame = *inserted;
    }
    // c.
    selection = doc::Selection::of_items({frame});
    return json::Value{{"id", frame.value}};
  });
  // On failure the cursor stays loaded and the tool is unchanged. Only a finished drop uses up the
  // load, so each load serves one drop.
  if (!dropped) return dropped;
  // 8.
  session.place_load.reset();
  session.set_tool("selection");
  return dropped;
}

// Only reports names: the text is imported to see its styles, and neither the document nor the
// selection is changed.
CmdResult place_styles(Session& session, const json::Value& params) {
  // 1.
  auto source = read_source(params);
  if (!source) return std::unexpected(std::move(source.error()));
  // 2.
  auto imported = session.seams().import_text(source->name, source->bytes);
  if (!imported) return std::unexpected(bad(k_styles, imported.error().text()));
  // 3.
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::Styles& styles = *(*state)->doc->styles;
  // 4.
  json::Value paragraph = json::Value::array(), character = json::Value::array(), conflicts = json::Value::array();
  for (const auto& s : imported->para_styles) paragraph.push_back(s.name);
  for (const auto& s : imported->char_styles) character.push_back(s.name);
  // Names are compared within their own kind, so a paragraph style doesn't clash with a character
  // style of the same name. Paragraph conflicts come first in the one list, without a mark of
  // their kind; a name that clashes in both kinds appears twice.
  for (const auto& s : imported->para_styles)
    if (styles.para(s.name)) conflicts.push_back(s.name);
  for (const auto& s : imported->char_styles)
    if (styles.char_style(s.name)) conflicts.push_back(s.name);
  return json::Value{{"paragraph", std::move(paragraph)}, {"character", std::move(character)},
                     {"conflicts", std::move(conflicts)}};
}

}  // namespace vt::engine::cmd::file::place
