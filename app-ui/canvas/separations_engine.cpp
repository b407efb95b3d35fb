// The separations preview's part that reads the engine's sheets: the separator, the spreads'
// textures on the canvas, the current spread's sheet and the control channel's description. Built
// beside the PDF writer only (separations_absent.cpp stands in for it elsewhere).

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>

#include <fmt/format.h>

#include "app-ui/canvas/core.h"
#include "app-ui/canvas/frame.h"
#include "app-ui/canvas/input.h"
#include "app-ui/canvas/render.h"
#include "app-ui/canvas/separations.h"
#include "app-ui/canvas/view.h"
#include "app-ui/kit/widgets/textures.h"
#include "base/json.h"
#include "base/log.h"
#include "color/settings.h"
#include "doc/document.h"
#include "engine/separations/separations.h"
#include "tools/layout.h"

namespace vt::app_ui::canvas::separations {

namespace {

namespace eng = vt::engine::separations;
constexpr std::string_view k_log_target = "vellumtrove::canvas";
constexpr ui::Premul k_white{255, 255, 255, 255};
// Same corner order as the quad in paint_into: top left, top right, bottom right, bottom left. The
// two lists must change together.
constexpr std::array<ui::Vec2, 4> k_uv{ui::Vec2{0, 0}, ui::Vec2{1, 0}, ui::Vec2{1, 1}, ui::Vec2{0, 1}};

/// The engine separates unless a test gave a stand-in.
void default_separator(Preview& preview) {
  // Must run before a request or a separate call, because an empty std::function throws when
  // called.
  if (!preview.separator) preview.separator = engine_separator();
}

/// Edges touching count as meeting.
bool meets(const ui::Rect& a, const ui::Rect& b) noexcept {
  return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y;
}

bool inside(const ui::Rect& r, ui::Vec2 p) noexcept {
  return p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y;
}

// The values follow the order of Key's members. Uid, revision, spread and generation are all plain
// integers, so two of them swapped would still compile and break the matching of cached entries.
Key key_of(const AppCore& app, const engine::DocState& active, std::size_t spread, float dpi) {
  return Key{print_settings(app.state), active.uid, active.revision, spread, color::generation(), color::active(), dpi};
}

/// The sheet's alpha is straight; the quad blends premultiplied.
void premultiply(std::span<std::uint8_t> rgba) {
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const unsigned a = rgba[i + 3];
    // Adding 127 rounds to the nearest value: 200 at alpha 128 gives 25727 / 255 = 100. Alpha 255
    // leaves a colour as it is and alpha 0 makes it 0.
    for (std::size_t c = 0; c < 3; ++c) rgba[i + c] = std::uint8_t((rgba[i + c] * a + 127) / 255);
  }
}

std::array<std::uint8_t, 4> highlight_pixel() {
  std::array<std::uint8_t, 4> p{};
  for (std::size_t c = 0; c < 3; ++c) p[c] = std::uint8_t(eng::k_limit_highlight >> (8 * c));
  p[3] = 255;
  premultiply(p);
  return p;
}

/// The part `b` of the tinted picture: the grey picture with the pixels whose total reaches the
/// tint's threshold highlighted.
ui::Image tinted(const Tint& tint, const eng::InkTotals::Bounds& b) {
  static const std::array<std::uint8_t, 4> k_highlight = highlight_pixel();
  const eng::InkTotals& totals = *tint.totals;
  // The bounds are half-open: x1 and y1 lie just past the last column and row.
  const std::uint32_t w = b.x1 - b.x0, h = b.y1 - b.y0;
  ui::Image out{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4)};
  for (std::uint32_t y = 0; y < h; ++y) {
    // One pixel index serves both arrays: totals hold one number per pixel, grey four bytes. In a
    // sheet 100 wide, a part starting at x 5, y 2 begins at pixel 205, byte 820.
    const std::size_t from = std::size_t(b.y0 + y) * totals.width + b.x0;
    std::uint8_t* row = out.rgba.data() + std::size_t(y) * w * 4;
    std::memcpy(row, tint.grey.data() + from * 4, std::size_t(w) * 4);
    const std::uint32_t* t = totals.totals.data() + from;
    for (std::uint32_t x = 0; x < w; ++x)
      if (t[x] >= tint.first_over) std::memcpy(row + std::size_t(x) * 4, k_highlight.data(), 4);
  }
  return out;
}

/// The whole texture for a finite ink limit, from the entry's tint, made or remade for the plate
/// when it has none for it. None as for `texture_image`.
std::optional<ui::Image> tinted_image(Entry& entry, const Separations& choice) {
  // Needs a result that holds a sheet and a limit that is set; texture_of checks both before the
  // call.
  const Sheet& sheet = **entry.result;
  const std::uint32_t w = sheet.plates.width, h = sheet.plates.height;
  if (w == 0 || h == 0) return std::nullopt;
  const std::optional<std::size_t> plate = choice.ink ? sheet.ink(*choice.ink) : std::nullopt;
  if (!entry.tint || entry.tint->plate != plate) {
    // The ink totals do not depend on the plate shown, so switching plates keeps them and remakes
    // just the grey picture. The pointer is copied out before the assignment below replaces the
    // tint.
    std::shared_ptr<const eng::InkTotals> totals = entry.tint ? entry.tint->totals : nullptr;
    if (!totals) totals = std::make_shared<const eng::InkTotals>(eng::InkTotals::of(sheet.plates));
    entry.tint = Tint{plate, sheet.grey_image(plate), std::move(totals), 0};
    premultiply(entry.tint->grey);
  }
  // tinted copies rows out of grey without checking, so a picture of the wrong size must not get
  // through. The tint goes too, so that retint cannot use it.
  if (entry.tint->grey.size() != std::size_t(w) * h * 4) {
    entry.tint.reset();
    return std::nullopt;
  }
  entry.tint->first_over = eng::first_over(*choice.ink_limit);
  return tinted(*entry.tint, {0, 0, w, h});
}

bool finite_limit(const Separations& choice) { return choice.ink_limit && std::isfinite(*choice.ink_limit); }

/// A change of the finite limit alone on a texture drawn whole from the entry's tint: rewrites
/// the bounds of the pixels whose side of the limit changed, when there are any. False when the
/// texture has to be drawn again instead.
bool retint(Entry& entry, const Separations& choice, ui::TextureStore& store) {
  const auto& [texture, was] = *entry.drawn;
  // The partial rewrite needs a live texture already showing a finite limit for the same ink.
  // Going to or from no limit, or to another ink, may change pixels beyond those that crossed.
  if (!entry.tint || texture.id() == 0 || !finite_limit(was) || !finite_limit(choice) || was.ink != choice.ink)
    return false;
  // A texture larger than the store takes was scaled down, and its pixels are not the sheet's.
  if (std::max(texture.width(), texture.height()) > store.max_side()) return false;
  Tint& tint = *entry.tint;
  const std::uint64_t before = tint.first_over;
  tint.first_over = eng::first_over(*choice.ink_limit);
  // Pixels are highlighted from the threshold up, so a move from 300 to 250 flips those with
  // totals 250 to 299. What is rewritten is the rectangle around them, and tinted gives the
  // unflipped pixels in it the same value again. With none crossed, the texture is already right
  // for the new limit.
  if (const auto crossed = tint.totals->between(std::min(before, tint.first_over), std::max(before, tint.first_over))) {
    if (auto written = store.update_rect(texture.id(), crossed->x0, crossed->y0, tinted(tint, *crossed)); !written) {
      base::log(base::LogLevel::warn, k_log_target, fmt::format("separations: {}", written.error()));
      return false;
    }
  }
  entry.drawn->second = choice;
  return true;
}

}  // namespace

// Captures nothing and works from the job alone, as it may run on the worker while the interface
// thread changes its own state.
Separator engine_separator() {
  return [](const Job& job) -> Result {
    const PrintSettings& p = job.key.print;
    eng::Options options;
    if (p.flatten) options.flatten_ppi = p.flatten_ppi;
    options.compress_images = p.compress_images;
    // Reverses the cast in print_settings, where a text that names no standard became 0.
    options.standard = vt::pdf::Standard(vt::pdf::Standard::Kind(p.standard));
    auto sheet = eng::separate(*job.document, *job.cache, job.key.spread, options, job.key.dpi);
    if (!sheet) return std::unexpected(sheet.error().text());
    return std::make_shared<const Sheet>(std::move(*sheet));
  };
}

std::optional<ui::Image> texture_image(const Sheet& sheet, const Separations& choice) {
  const std::uint32_t w = sheet.plates.width, h = sheet.plates.height;
  if (w == 0 || h == 0) return std::nullopt;
  const std::optional<std::size_t> plate = choice.ink ? sheet.ink(*choice.ink) : std::nullopt;
  // The limit's presence travels as a flag, so the 0.0 stands for no limit and not for a limit of
  // zero.
  ui::Image image{w, h, sheet.image(plate, choice.ink_limit.has_value(), choice.ink_limit.value_or(0.0f))};
  if (image.rgba.size() != std::size_t(w) * h * 4) return std::nullopt;
  premultiply(image.rgba);
  return image;
}

// [SECTION] The canvas layer

std::optional<ui::TextureId> texture_of(Entry& entry, const Separations& choice, ui::TextureStore& store) {
  if (!entry.result) return std::nullopt;
  // retint dereferences drawn, so the test for a missing drawing must come first. It runs when the
  // choice differs, and a false from it leads to a full redraw.
  if (!entry.drawn || (entry.drawn->second != choice && !retint(entry, choice, store))) {
    entry.drawn.reset();
    std::optional<ui::Image> image;
    if (finite_limit(choice)) {
      image = tinted_image(entry, choice);
    } else {
      entry.tint.reset();
      image = texture_image(**entry.result, choice);
    }
    if (!image) return std::nullopt;
    const std::uint32_t w = image->width, h = image->height;
    const std::string name = fmt::format("separations-{}", entry.key.spread);
    const auto id = widgets::load_texture(store, name, std::move(*image), ui::Alpha::premultiplied);
    if (!id) base::log(base::LogLevel::warn, k_log_target, id.error());
    // Id 0 marks a refused texture, which retint also turns down, so a changed choice asks the
    // store again.
    entry.drawn.emplace(render::Texture(store, id.value_or(0), w, h), choice);
  }
  if (entry.drawn->first.id() == 0) return std::nullopt;
  return entry.drawn->first.id();
}

void paint(CanvasCore& app, ui::Context& ctx, ui::Painter& painter, const Xf& xf,
           const engine::CanvasLayout& layout, const ui::Rect& content) {
  paint_into(app, ctx, ctx.textures(), painter, xf, layout, content);
}

// Within a frame, results are collected, the stamp moves on and the visible count is set; then
// each spread is requested before it is drawn, so that one separated on this thread appears at
// once.
void paint_into(CanvasCore& app, ui::Context& ctx, ui::TextureStore* store, ui::Painter& painter, const Xf& xf,
                const engine::CanvasLayout& layout, const ui::Rect& content) {
  Preview& preview = app.pictures().separations;
  const SeparationsSetting& setting = app.separations_setting();
  // 1.
  if (!setting.on) {
    preview.entries.clear();
    return;
  }
  // 2.
  const Separations choice{setting.plate, setting.ink_limit};
  // Kept for locate, which computes its resolution without a painter.
  preview.pixels_per_point = painter.pixels_per_point();
  const float dpi = dpi_for(xf.zoom, preview.pixels_per_point);
  // 3.
  preview.poll();
  // A new stamp opens the frame's allowance of one separation on this thread and dates the entries
  // used in it.
  ++preview.stamp;
  // 4.
  preview.probe.reset();
  const input::Pointer& pointer = input::pointer(ctx);
  const std::optional<geom::Point> at =
      pointer.pos && inside(content, *pointer.pos) ? std::optional(xf.to_canvas(*pointer.pos)) : std::nullopt;
  // 5.
  const engine::DocState* active = app.session.active();
  if (!active) return;
  const doc::Document& document = *active->doc;
  std::vector<std::pair<const tools::SpreadSlot*, const doc::Spread*>> shown;
  for (const tools::SpreadSlot& slot : layout.slots) {
    if (slot.spread.is_parent()) continue;
    const doc::Spread* spread = document.spread(slot.spread);
    if (spread && meets(xf.rect(slot.xf.transform_rect_bbox(spread->bounds())), content)) shown.emplace_back(&slot, spread);
  }
  // Set before the requests below, since a result made at once goes through insert, which evicts
  // by this count. With 10 spreads visible the cache holds up to 10, with 2 up to 6.
  preview.visible = shown.size();
  default_separator(preview);
  const ui::ClipScope clip(painter, content);
  // 6.
  for (const auto& [slot, spread] : shown) {
    const std::size_t index = slot->spread.index;
    // 6.1
    if (at) {
      const geom::Point p = slot->to_spread(*at);
      const geom::Rect b = spread->bounds();
      // The far edges are left out, so a point on an edge shared by two spreads falls in one of
      // them.
      if (p.x >= b.x0 && p.x < b.x1 && p.y >= b.y0 && p.y < b.y1)
        preview.probe = std::pair(index, std::array{p.x, p.y});
    }
    // 6.2, 6.3
    preview.request(Job{key_of(app, *active, index, dpi), active->doc, render::composition_cache(app)}, ctx.repainter());
    // 6.4
    Entry* entry = preview.shown(index, active->uid);
    if (!entry) continue;
    // Marked before the store is checked, so visible spreads stay recent for eviction even when
    // nothing is drawn.
    entry->used = preview.stamp;
    if (!store) continue;
    const std::optional<ui::TextureId> texture = texture_of(*entry, choice, *store);
    if (!texture) continue;
    const Sheet& sheet = **entry->result;
    // Maps a plate pixel through spread and canvas to the screen, so the quad follows the slot's
    // transform. The sheet's own size is used, which lets one made at 72 dpi cover the same area
    // while the 144 dpi one is on its way.
    const auto corner = [&](double column, double row) {
      const std::array<double, 2> s = sheet.to_spread(column, row);
      return xf.to_screen(slot->to_canvas(geom::Point{s[0], s[1]}));
    };
    const double w = sheet.plates.width, h = sheet.plates.height;
    painter.image_quad(*texture, {corner(0, 0), corner(w, 0), corner(w, h), corner(0, h)}, k_uv, k_white,
                       ui::Alpha::premultiplied);
  }
}

// [SECTION] The current spread's sheet

namespace {

/// The key of the spread at the centre of the view and what the cache holds for it (steps 1 to 4
/// of `current_sheet`).
struct Located {
  Key key;
  // Points into the preview's entries, so a later poll, insert or request may leave it dangling;
  // read it first.
  const Entry* entry = nullptr;
};

std::expected<Located, std::string> locate(CanvasCore& app) {
  // 1.
  const engine::DocState* active = app.session.active();
  if (!active) return std::unexpected(std::string("no document"));
  // 2.
  std::size_t spread = 0;
  // Without a current spread the one holding the first page is taken; a document with neither has
  // nothing to separate.
  if (const std::optional<doc::SpreadRef> current = view::current_spread(app)) {
    if (current->is_parent()) return std::unexpected(std::string("parent spreads aren't separated"));
    spread = current->index;
  } else if (const std::optional<doc::PageLoc> first = active->doc->page_loc(0)) {
    spread = first->spread;
  } else {
    return std::unexpected(std::string("no spread"));
  }
  // 3.
  Preview& preview = app.pictures().separations;
  const state::View* v = app.view();
  const double ppp = preview.pixels_per_point > 0.0 ? preview.pixels_per_point : 1.0;
  const float dpi = v ? dpi_for(v->zoom, ppp) : 72.0f;
  Located out{key_of(app, *active, spread, dpi), nullptr};
  // 4.
  preview.poll();
  // Searched after the poll, so a finished result is found and the pointer is taken once the
  // entries have settled. Resolution is ignored: a sheet made at 72 dpi answers at a zoom that
  // asks for 144, but one of an older revision does not.
  for (const Entry& e : preview.entries)
    if (e.key.same_but_dpi(out.key)) out.entry = &e;
  return out;
}

}  // namespace

Result current_sheet(CanvasCore& app) {
  const auto located = locate(app);
  if (!located) return std::unexpected(located.error());
  // A cached failure is returned as well, so the same key is not separated again.
  if (located->entry) return located->entry->result;
  // 5.
  Preview& preview = app.pictures().separations;
  default_separator(preview);
  Done done = separate(Job{located->key, app.session.active()->doc, render::composition_cache(app)}, preview.separator);
  preview.last_ms = done.ms;
  preview.insert(done.key, done.result);
  return std::move(done.result);
}

std::optional<Result> current_sheet_or_queue(CanvasCore& app) {
  // Outside a running interface (no toolkit handle to wake it) the sheet is made here.
  if (!app.repaint_context()) return current_sheet(app);
  const auto located = locate(app);
  // Wrapped as a Result, because an empty optional means still on its way and not failed.
  if (!located) return Result(std::unexpected(located.error()));
  if (located->entry) return located->entry->result;
  Preview& preview = app.pictures().separations;
  default_separator(preview);
  preview.request(Job{located->key, app.session.active()->doc, render::composition_cache(app)}, *app.repaint_context());
  // Without a worker the request separates here.
  for (const Entry& e : preview.entries)
    if (e.key.same_but_dpi(located->key)) return e.result;
  // Still with the worker, or put off to another frame that request asked for; the caller has to
  // ask again.
  return std::nullopt;
}

// [SECTION] The control channel

base::json::Value inspect(const Preview& preview, const SeparationsSetting& setting,
                          std::optional<std::pair<std::uint64_t, std::uint64_t>> active) {
  using Json = base::json::Value;
  if (!setting.on) return Json(nullptr);
  Json sheets = Json::array();
  for (const Entry& e : preview.entries) {
    // Document and revision alone decide "current"; an entry made with other print settings or at
    // another resolution still reports true.
    Json s{{"spread", e.key.spread},
           {"dpi", e.key.dpi},
           {"current", active && active->first == e.key.document_uid && active->second == e.key.revision}};
    if (e.result) {
      Json inks = Json::object();
      for (const auto& [name, spot] : (*e.result)->inks())
        if (const std::optional<std::size_t> plate = (*e.result)->ink(name)) inks[name] = *plate;
      s["inks"] = std::move(inks);
    } else {
      s["error"] = e.result.error();
    }
    sheets.push_back(std::move(s));
  }
  return Json{{"plate", setting.plate ? Json(*setting.plate) : Json("all")},
              {"inkLimit", setting.ink_limit ? Json(*setting.ink_limit) : Json(nullptr)},
              {"pending", preview.queued.size()},
              {"lastMs", preview.last_ms},
              {"sheets", std::move(sheets)}};
}

base::json::Value inspect(const CanvasCore& app) {
  const engine::DocState* active = app.session.active();
  return inspect(app.pictures().separations, app.separations_setting(),
                 active ? std::optional(std::pair(active->uid, active->revision)) : std::nullopt);
}

// [SECTION] The seams

void connect(Seams& seams) {
  seams.layer = [](const Paint& p) {
    paint(p.app, p.ctx, p.painter, p.xf, p.layout, p.rects.content);
  };
  // Passes on three outcomes: none while pending, the failure as text, or the sheet's spread,
  // resolution and inks.
  seams.sheet = [](CanvasCore& app) -> std::optional<std::expected<SeparationsSheet, std::string>> {
    const std::optional<Result> queued = current_sheet_or_queue(app);
    if (!queued) return std::nullopt;
    const Result& sheet = *queued;
    if (!sheet) return std::unexpected(sheet.error());
    SeparationsSheet out{(*sheet)->spread, (*sheet)->plates.ppi, {}};
    for (auto& [name, spot] : (*sheet)->inks()) out.inks.push_back(SeparationsSheet::Ink{std::move(name), spot});
    return out;
  };
  seams.inspect = [](const CanvasCore& app) { return inspect(app); };
}

}  // namespace vt::app_ui::canvas::separations
