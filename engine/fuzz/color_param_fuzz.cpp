// The colour reader of command parameters on arbitrary JSON text. An accepted colour has every
// component finite and within 0..1, gives a value name and a hexadecimal text, and its stored form
// reads back as the very same colour; a hexadecimal text it gives reads back as an RGB colour.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "base/fault.h"
#include "base/json.h"
#include "color/swatch.h"
#include "engine/cmd/style/swatches.h"

namespace {

bool sound(float v) { return std::isfinite(v) && v >= 0.0f && v <= 1.0f; }

void check(const vt::base::json::Value& value) {
  namespace json = vt::base::json;
  using vt::color::Color;
  const auto c = vt::engine::cmd::style::parse_color(value);
  if (!c) return;
  std::visit(
      [](const auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, Color::Rgb>)
          VT_CHECK(sound(m.r) && sound(m.g) && sound(m.b), "RGB components within 0..1");
        else if constexpr (std::is_same_v<M, Color::Cmyk>)
          VT_CHECK(sound(m.c) && sound(m.m) && sound(m.y) && sound(m.k), "CMYK components within 0..1");
        else
          VT_CHECK(sound(m.k), "the grey component within 0..1");
      },
      c->value);
  VT_CHECK(!vt::color::value_name(*c).empty(), "a value name");
  const auto again = vt::engine::cmd::style::parse_color(json::to_value(*c));
  VT_CHECK(again && *again == *c, "the stored form reads back as the same colour");
  const auto hex = vt::engine::cmd::style::parse_color(json::Value(c->to_hex()));
  VT_CHECK(hex && std::holds_alternative<Color::Rgb>(hex->value), "the hexadecimal text reads back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto value = vt::base::json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!value) return 0;
  check(*value);
  // The reader also meets colours one level down, as stops and arguments hold them.
  if (value->is_array() || value->is_object())
    for (const auto& element : *value) check(element);
  return 0;
}
