/*
 * Turns ink requests into vt_plate structures, runs the page with them through
 * raster::render_into_plate and reads back what the run left behind. discover makes a one-pixel
 * run whose callbacks and flag pointers collect facts about the page's inks; plate makes a
 * full-size run and converts its colour channels into one plane per ink. Both check their requests
 * through plate_request, so they refuse the same ones. A vt_plate holds bare pointers into the
 * request's strings and into local variables, and these must stay in place until the run ends. The
 * output-intent functions are separate and copy the shim's data into owned values.
 */
#include "pdfread/separations.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "pdfread/raster_internal.h"
#include "pdfread/shim.h"

namespace vt::pdf::separations {
namespace {

// Kind::icc is never produced: a kind without a case gives none, and on_spot_colorant then passes
// an empty alternate.
std::optional<raster::ColorSpaceSeen::Kind> kind_of(int kind) {
  switch (kind) {
    case VT_COLOR_GRAY: return raster::ColorSpaceSeen::Kind::gray;
    case VT_COLOR_RGB: return raster::ColorSpaceSeen::Kind::rgb;
    case VT_COLOR_CMYK: return raster::ColorSpaceSeen::Kind::cmyk;
    case VT_COLOR_LAB: return raster::ColorSpaceSeen::Kind::lab;
    default: return std::nullopt;
  }
}

// Carries both destinations through the single spot_self pointer. It only borrows them: the
// function belongs to discover's caller, the set to discover's result.
struct SpotSelf {
  const std::function<void(const SpotSeen&)>* on_spot;
  std::set<std::string, std::less<>>* inked;
};

// Called from inside the reader: nothing may unwind into it.
void on_spot_colorant(void* self, const char* name, int kind, int n, const float* alt) {
  // An exception from on_spot is dropped here and does not reach discover's caller. The name and
  // alternate are views, so on_spot must copy what it wants to keep.
  try {
    const auto k = kind_of(kind);
    SpotSeen seen{name ? std::string_view(name) : std::string_view(), k,
                  k && n > 0 ? std::span<const float>(alt, static_cast<std::size_t>(n)) : std::span<const float>()};
    (*static_cast<SpotSelf*>(self)->on_spot)(seen);
  } catch (...) {
  }
}

void on_spot_inked(void* self, const char* name) {
  try {
    auto& inked = *static_cast<SpotSelf*>(self)->inked;
    const std::string_view n = name ? std::string_view(name) : std::string_view();
    // The set's transparent comparison finds a string_view directly, so a string is built only for
    // a name not yet present.
    if (!inked.contains(n)) inked.emplace(n);
  } catch (...) {
  }
}

}  // namespace

namespace {

// The shim's request of a plate render; `separated` holds the names it points into.
std::expected<vt_plate, raster::Error> plate_request(const PlateRequest& r, std::vector<const char*>& separated) {
  // Each ink takes one of the red, green and blue channels of a render, hence 1 to 3 inks; the
  // check also keeps c at 2 or below in the loop.
  if (r.inks.empty() || r.inks.size() > k_inks_per_render) return std::unexpected(raster::Error{raster::ErrorKind::internal});
  vt_plate request{};
  request.mode = 2;
  request.count = static_cast<int>(r.inks.size());
  for (std::size_t c = 0; c < r.inks.size(); ++c) {
    const PlateInk& ink = r.inks[c];
    // A spot without a plate of its own would come back as an empty plate, passed off as one.
    if (!ink.process && std::find(r.separated.begin(), r.separated.end(), ink.spot) == r.separated.end())
      return std::unexpected(raster::Error{raster::ErrorKind::internal});
    if (ink.process && *ink.process > 3) return std::unexpected(raster::Error{raster::ErrorKind::internal});
    // Magenta is stored as process 1 with a null name, a spot as process -1 with a pointer to its
    // name. That pointer is into r, which must outlive the request.
    request.process[c] = ink.process ? static_cast<int>(*ink.process) : -1;
    request.name[c] = ink.process ? nullptr : ink.spot.c_str();
  }
  // Filled completely before data() is taken, because a later push_back could move the array and
  // leave request.separated dangling.
  separated.clear();
  for (const std::string& s : r.separated) separated.push_back(s.c_str());
  request.separated = separated.data();
  request.separated_count = separated.size();
  request.overprint = r.overprint ? 1 : 0;
  request.normal_nonseparable = r.normal_nonseparable ? 1 : 0;
  return request;
}

}  // namespace

std::expected<Discovered, raster::Error> discover(const read::Document& doc, std::uint32_t page,
                                                 raster::ColorFilter& colors,
                                                 const std::function<void(const SpotSeen&)>& on_spot,
                                                 const std::vector<PlateRequest>& requests,
                                                 std::shared_ptr<const read::Cancel> cancel) {
  // One name list per request, sized up front and not resized, so the pointers stored in each
  // batch stay good through the run.
  std::vector<std::vector<const char*>> names(requests.size());
  std::vector<vt_plate> batches;
  for (std::size_t b = 0; b < requests.size(); ++b) {
    auto request = plate_request(requests[b], names[b]);
    if (!request) return std::unexpected(request.error());
    batches.push_back(*request);
  }
  // Ints rather than bools, since vector<bool> has no plain array to hand to the shim; converted
  // once the run is over.
  std::vector<int> split(requests.size(), 0);
  int overprinted = 0, ink_blend = 0;
  // Slots 0 to 3 are the process inks in the order of process_inked, slot 4 is the colorant All.
  std::array<int, 5> inked{};
  Discovered out;
  SpotSelf self{&on_spot, &out.spots_inked};
  vt_plate request{};
  request.mode = 1;
  request.spot = on_spot_colorant;
  request.spot_self = &self;
  // Taken only after the loop, as growing batches may move its elements.
  request.batches = batches.data();
  request.batch_count = batches.size();
  request.batch_split = split.data();
  request.overprinted = &overprinted;
  request.inked = inked.data();
  request.spot_inked = on_spot_inked;
  request.ink_blend = &ink_blend;
  // Nothing is drawn: one pixel receives the run.
  raster::RasterSettings settings;
  settings.explicit_size = true;
  settings.width = settings.height = 1;
  // At this scale a page 842 points high covers 842 / 1024, about 0.82, of the pixel.
  settings.x_scale = settings.y_scale = 1.0f / 1024;
  settings.background = {255, 255, 255, 255};
  std::array<std::uint8_t, 4> pixel{};
  raster::Interpret interpret;
  interpret.cancel = std::move(cancel);
  interpret.colors = &colors;
  const auto done = raster::render_into_plate(doc, page, interpret, settings, pixel, &request);
  if (!done) return std::unexpected(done.error());
  out.split.assign(split.begin(), split.end());
  out.overprinted_colorants = overprinted != 0;
  for (std::size_t i = 0; i < 4; ++i) out.process_inked[i] = inked[i] != 0;
  out.all_inked = inked[4] != 0;
  out.ink_from_blend = ink_blend != 0;
  return out;
}

std::expected<Plane, raster::Error> plate(const read::Document& doc, std::uint32_t page, raster::ColorFilter& colors,
                                          const PlateRequest& r, const raster::RasterSettings& settings,
                                          std::shared_ptr<const read::Cancel> cancel) {
  std::vector<const char*> separated;
  auto made = plate_request(r, separated);
  if (!made) return std::unexpected(made.error());
  vt_plate request = *made;
  // The size limits are applied here, before anything is allocated, and the result gives the exact
  // buffer length the render demands. The settings used for drawing differ only in background, so
  // the size is the same.
  const auto dims = raster::dimensions(doc, page, settings);
  if (!dims) return std::unexpected(dims.error());
  int split = 0;
  request.split = &split;
  // The caller's background is replaced: unpainted film must be 255 in each channel to come out as
  // 0, no ink.
  raster::RasterSettings white = settings;
  white.background = {255, 255, 255, 255};
  Plane out;
  std::vector<std::uint8_t> rgba;
  // Widened before multiplying. At the limit of 64,000,000 pixels the RGBA buffer takes
  // 256,000,000 bytes, and each ink's plane 64,000,000 more.
  const std::size_t n = std::size_t{dims->width} * dims->height;
  try {
    rgba.resize(n * 4);
    out.values.resize(r.inks.size());
    for (auto& plane : out.values) plane.resize(n);
  } catch (const std::bad_alloc&) {
    return std::unexpected(raster::Error{raster::ErrorKind::buffer_alloc});
  }
  raster::Interpret interpret;
  interpret.cancel = std::move(cancel);
  interpret.colors = &colors;
  const auto done = raster::render_into_plate(doc, page, interpret, white, rgba, &request);
  if (!done) return std::unexpected(done.error());
  for (std::size_t c = 0; c < out.values.size(); ++c) {
    auto& plane = out.values[c];
    // Ink c is channel c of the film, inverted: for ink 1 at pixel 10 the byte is at 41, and a
    // value of 55 there gives 200. As c is at most 2, alpha is not read.
    for (std::size_t i = 0; i < n; ++i) plane[i] = static_cast<std::uint8_t>(255 - rgba[4 * i + c]);
  }
  out.width = dims->width;
  out.height = dims->height;
  // A split render still returns its planes, so the caller must test this flag before relying on
  // them.
  out.split = split != 0;
  return out;
}

std::vector<IntentEntry> output_intents(const read::Document& doc, std::uint32_t page, std::size_t max) {
  auto* pdf = static_cast<vt_pdf*>(doc.handle());
  vt_intent* list = nullptr;
  std::size_t count = 0;
  // A failed call gives the same empty list as a page without intents.
  if (vt_pdf_output_intents(pdf, static_cast<int>(page), max, &list, &count) != VT_OK) return {};
  std::vector<IntentEntry> out;
  try {
    for (std::size_t i = 0; i < count; ++i) {
      IntentEntry e;
      e.pdfx = list[i].pdfx != 0;
      // The flag keeps a missing entry apart from an empty string, and the explicit length keeps
      // zero bytes inside a text.
      for (std::size_t k = 0; k < 4; ++k)
        if (list[i].has_text[k]) e.texts[k] = std::string(list[i].text[k], list[i].text_len[k]);
      out.push_back(std::move(e));
    }
  } catch (...) {
    vt_intents_free(list, count);
    throw;
  }
  vt_intents_free(list, count);
  return out;
}

std::optional<std::vector<std::uint8_t>> intent_profile(const read::Document& doc, std::uint32_t page, std::size_t max,
                                                        std::size_t index, std::size_t limit) {
  auto* pdf = static_cast<vt_pdf*>(doc.handle());
  unsigned char* data = nullptr;
  std::size_t len = 0;
  // Index counts within the list cut to max, so pass the same page and max as to output_intents.
  if (vt_pdf_intent_profile(pdf, static_cast<int>(page), max, index, limit, &data, &len) != VT_OK) return std::nullopt;
  // Owned before the copy, so the shim's buffer is freed even if allocating the vector throws.
  std::unique_ptr<unsigned char, decltype(&std::free)> owned(data, &std::free);
  return std::vector<std::uint8_t>(data, data + len);
}

}  // namespace vt::pdf::separations
