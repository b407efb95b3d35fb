/*
 * Declares the layer command handlers, which share one signature, and the colour table that both
 * creating a layer and setting its colour read.
 */
#pragma once
// The layer commands of the page layout family: order, options, merging, deleting, the active layer.

#include <array>
#include <cstdint>
#include <string_view>

#include "base/json_fwd.h"
#include "engine/command.h"

namespace vt::engine::cmd::layout::layers {

// `name` is what a request may send, matched without regard to ASCII case; `rgb` holds red, green
// and blue as bytes.
struct LayerColour {
  std::string_view name;
  std::array<std::uint8_t, 3> rgb;
};

/// Named layer colours; new layers take them in turn.
inline constexpr std::array<LayerColour, 16> k_colours = {{
    {"Light Blue", {43, 155, 255}}, {"Red", {255, 0, 0}},        {"Green", {79, 255, 79}},
    {"Blue", {0, 0, 255}},          {"Yellow", {255, 255, 79}},  {"Magenta", {255, 79, 255}},
    {"Cyan", {0, 255, 255}},        {"Gray", {128, 128, 128}},   {"Black", {0, 0, 0}},
    {"Orange", {255, 102, 0}},      {"Dark Green", {0, 84, 0}},  {"Teal", {0, 153, 153}},
    {"Tan", {204, 153, 102}},       {"Brown", {153, 51, 0}},     {"Violet", {153, 51, 255}},
    {"Gold", {255, 153, 0}},
}};

// `to` is the position the layer has once the move is done.
CmdResult move(Session& session, const base::json::Value& params);
CmdResult select_items(Session& session, const base::json::Value& params);
CmdResult new_layer(Session& session, const base::json::Value& params);
CmdResult set_layer(Session& session, const base::json::Value& params);
// Deletes the layer's items along with it; `merge` is the way to keep them.
CmdResult remove(Session& session, const base::json::Value& params);
CmdResult merge(Session& session, const base::json::Value& params);
// Replies with the number of layers removed, which may be 0.
CmdResult delete_unused(Session& session, const base::json::Value& params);
CmdResult others(Session& session, const base::json::Value& params);
CmdResult activate(Session& session, const base::json::Value& params);

}  // namespace vt::engine::cmd::layout::layers
