/*
 * Two commands that set how text wraps around items and how their corners are shaped. Each reads
 * and checks its parameters first, then hands `set_flag` a lambda that writes the result into one
 * item, so a refused parameter changes nothing. Settings travel as optionals: an empty one means
 * the item keeps its own value, which lets one call change a single side or corner.
 */
#include "engine/cmd/object/wrap.h"

#include "base/json.h"

#include <array>
#include <cmath>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "doc/item.h"
#include "doc/text_frame.h"
#include "engine/cmd/object/object.h"
#include "engine/cmd/readers.h"
#include "engine/session.h"
#include "geom/corners.h"

namespace vt::engine::cmd::object {
namespace json = base::json;
namespace {

constexpr std::string_view k_wrap = "object.textWrap";
constexpr std::string_view k_corners = "object.cornerOptions";

// A key holding null counts as present, which is what tells `mode: null` apart from no mode at
// all.
bool has(const json::Value& params, std::string_view key) { return params.is_object() && params.contains(key); }

template <class E>
std::optional<E> named(const json::Value& v) {
  if (!v.is_string()) return std::nullopt;
  return base::enum_from_name<E>(v.get<std::string>());
}

/// Each side none when kept; all none when the value does not read as an offset.
std::array<std::optional<double>, 4> offsets(const json::Value& params) {
  std::array<std::optional<double>, 4> out;
  if (!has(params, "offset")) return out;
  const json::Value& v = params["offset"];
  if (v.is_number()) {
    out.fill(v.get<double>());
    return out;
  }
  if (!v.is_array() || v.size() != 4) return out;
  // All four entries are checked before the first is stored, so [1, "x", 2, 3] changes no side
  // rather than just the first.
  for (const json::Value& side : v)
    if (!side.is_number() && !side.is_null()) return out;
  for (std::size_t i = 0; i < 4; ++i)
    if (v[i].is_number()) out[i] = v[i].get<double>();
  return out;
}

}  // namespace

CmdResult text_wrap(Session& session, const json::Value& params) {
  // 1.
  std::optional<doc::WrapSide> side;
  if (has(params, "side")) {
    side = named<doc::WrapSide>(params["side"]);
    if (!side) return std::unexpected(bad(k_wrap, "unknown side"));
  }
  // 2.
  std::optional<doc::ContourType> contour;
  if (has(params, "contour")) {
    contour = named<doc::ContourType>(params["contour"]);
    if (!contour || *contour == doc::ContourType::detect_edges || *contour == doc::ContourType::alpha_channel ||
        *contour == doc::ContourType::photoshop_path)
      return std::unexpected(bad(k_wrap, "unsupported contour type"));
  }
  // 3.
  std::optional<doc::WrapMode> mode;
  if (has(params, "mode")) {
    if (!params["mode"].is_null()) {
      mode = named<doc::WrapMode>(params["mode"]);
      if (!mode) return std::unexpected(bad(k_wrap, "unknown mode"));
    }
  } else if (!side && !contour) {
    // With no mode, side or contour given, the wrap is switched to the bounding box. A call with
    // just a side leaves the mode of the item as it is.
    mode = doc::WrapMode::bounding_box;
  }
  // 4., 5.
  const std::array<std::optional<double>, 4> offset = offsets(params);
  // Tests whether a value is there, not its size: an offset of 0 counts as given.
  const bool offset_given = offset[0] || offset[1] || offset[2] || offset[3];
  std::optional<bool> invert;
  if (has(params, "invert") && params["invert"].is_boolean()) invert = params["invert"].get<bool>();
  // 6.
  bool content = false;
  if (has(params, "content") && params["content"].is_boolean()) {
    content = params["content"].get<bool>();
  } else if (!has(params, "ids") && !has(params, "id")) {
    // With neither ids nor a content flag, the selection decides whether the graphic inside the
    // frame is meant. When ids are given, the default is the item itself.
    auto state = session.doc();
    if (!state) return std::unexpected(std::move(state.error()));
    content = (*state)->selection.content;
  }
  // 7., 8.
  return set_flag(
      session, params,
      [&](doc::Item& item) {
        auto* graphic = item.content.graphic_mut();
        // `make_mut` runs just when the item's own wrap is the target. An item without a graphic
        // takes that branch even when content was asked for.
        doc::TextWrap& wrap = content && graphic ? graphic->wrap : item.wrap.make_mut();
        if (mode) wrap.mode = *mode;
        for (std::size_t i = 0; i < 4; ++i)
          if (offset[i]) wrap.offsets[i] = *offset[i];
        if (invert) wrap.invert = *invert;
        if (side) wrap.side = *side;
        if (contour) wrap.contour = *contour;
        // A new contour type or offset drops the stored path; changing the mode, side or invert
        // flag alone keeps it.
        if (contour || offset_given) wrap.path.reset();
      },
      false);
}

CmdResult corner_options(Session& session, const json::Value& params) {
  std::array<std::optional<geom::Corner>, 4> corners;
  if (has(params, "corners")) {
    // 1.
    if (auto read = json::Codec<decltype(corners)>::read(params["corners"], corners); !read)
      return std::unexpected(
          bad(k_corners, fmt::format("corners: four {{shape, size}} or null entries ({})", read.error().message)));
    for (const auto& c : corners)
      if (c && !(std::isfinite(c->size) && c->size >= 0))
        return std::unexpected(bad(k_corners, "corner sizes must be finite and not negative"));
  } else {
    // 2.
    geom::CornerShape shape = geom::CornerShape::rounded;
    // An unreadable shape falls back to rounded and an unreadable size to 12, whereas the
    // `corners` form refuses entries it cannot read.
    if (has(params, "shape") && !geom::read_json(params["shape"], shape)) shape = geom::CornerShape::rounded;
    const double size = has(params, "size") && params["size"].is_number() ? params["size"].get<double>() : 12.0;
    const geom::CornerOptions uniform = geom::CornerOptions::uniform(shape, size);
    for (std::size_t i = 0; i < 4; ++i) corners[i] = uniform.corners[i];
  }
  // 3., 4.
  return set_flag(
      session, params,
      [&](doc::Item& item) {
        // Four null entries never reach `make_mut`, so they leave the item's corners untouched.
        for (std::size_t i = 0; i < 4; ++i)
          if (corners[i]) item.corners.make_mut().corners[i] = *corners[i];
      },
      false);
}

}  // namespace vt::engine::cmd::object
