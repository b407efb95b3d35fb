/*
 * Reads colours from typed text and carries them to and from JSON. Text is trimmed, tried as a
 * name, then as hexadecimal digits. JSON goes through k_models, whose rows stand in the order of
 * the variant's alternatives: writing picks a row by the variant's index, reading finds it by
 * model name, and make turns the row number back into a colour. Reading assigns its output only
 * after every component has been read, so a failed read leaves it untouched.
 */
#include "color/color.h"

#include <array>

#include "base/ascii.h"
#include "base/json.h"
#include "base/utf8.h"

namespace vt::color {

namespace json = base::json;

namespace {

// [SECTION] Hexadecimal and named text

bool is_white_space(char32_t c) {
  // These are the code points with Unicode's White_Space property. The zero-width space U+200B is
  // not one of them and stops the trimming.
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
  while (!text.empty()) {
    const auto d = base::utf8::decode(text, 0);
    if (!is_white_space(d.code_point)) break;
    text.remove_prefix(d.length);
  }
  while (!text.empty()) {
    const std::size_t start = base::utf8::prev_boundary(text, text.size());
    const auto d = base::utf8::decode(text, start);
    // The decoded character must end exactly where the text does, or bytes after it would be cut
    // off along with it. For "red" and a no-break space, 3 + 2 = 5 matches the size and both bytes
    // go.
    if (start + d.length != text.size() || !is_white_space(d.code_point)) break;
    text.remove_suffix(text.size() - start);
  }
  return text;
}

constexpr auto hex_digit = base::ascii_hex_value;

// [SECTION] Stored form

struct ModelForm {
  std::string_view name;
  std::array<std::string_view, 4> keys;
  std::size_t count;
};

// Only the first count keys of a row are used; the empty ones are padding. Grey's single component
// shares the key "k" with CMYK's black, so the model name alone tells them apart.
constexpr std::array<ModelForm, 3> k_models{{
    {"rgb", {"r", "g", "b", ""}, 3},
    {"cmyk", {"c", "m", "y", "k"}, 4},
    {"gray", {"k", "", "", ""}, 1},
}};
// model_index searches this list and its result indexes k_models, so both must keep the same
// order.
constexpr std::array<std::string_view, 3> k_model_names{"rgb", "cmyk", "gray"};

// Slots beyond the model's own components are zero; callers take only the first count of them.
std::array<float, 4> components(const Color& c) {
  return std::visit(
      [](const auto& v) -> std::array<float, 4> {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, Color::Rgb>)
          return {v.r, v.g, v.b, 0.0f};
        else if constexpr (std::is_same_v<T, Color::Cmyk>)
          return {v.c, v.m, v.y, v.k};
        else
          return {v.k, 0.0f, 0.0f, 0.0f};
      },
      c.value);
}

Color make(std::size_t model, const std::array<float, 4>& v) {
  switch (model) {
    case 0:
      return Color::rgb(v[0], v[1], v[2]);
    case 1:
      return Color::cmyk(v[0], v[1], v[2], v[3]);
    default:
      return Color::gray(v[0]);
  }
}

json::Result<std::size_t> model_index(const json::Value& name) {
  if (!name.is_string()) return std::unexpected(json::invalid_type(name, "variant identifier"));
  const auto& s = name.get_ref<const std::string&>();
  for (std::size_t i = 0; i < k_model_names.size(); ++i)
    if (k_model_names[i] == s) return i;
  return std::unexpected(json::unknown_variant(s, k_model_names));
}

json::Status read_object(const json::Value& v, Color& out) {
  const auto tag = v.find("model");
  if (tag == v.end()) return std::unexpected(json::missing_field("model"));
  auto model = model_index(*tag);
  if (!model) return std::unexpected(model.error());
  const ModelForm& form = k_models[*model];
  std::array<float, 4> values{};
  for (std::size_t i = 0; i < form.count; ++i) {
    const auto it = v.find(form.keys[i]);
    if (it == v.end()) return std::unexpected(json::missing_field(form.keys[i]));
    if (auto s = json::Codec<float>::read(*it, values[i]); !s) return s;
  }
  out = make(*model, values);
  return {};
}

json::Status read_array(const json::Value& v, Color& out) {
  // This has to come before v[0], which an empty array does not have.
  if (v.empty()) return std::unexpected(json::invalid_length(0, "a colour model and its components"));
  auto model = model_index(v[0]);
  if (!model) return std::unexpected(model.error());
  const ModelForm& form = k_models[*model];
  // The length must be exact: 4 + 1 = 5 for CMYK, 2 for grey. It also keeps v[i + 1] below within
  // the array.
  if (v.size() != form.count + 1)
    return std::unexpected(json::invalid_length(
        v.size(), fmt::format("the model `{}` and its components ({} in all)", form.name, form.count + 1)));
  std::array<float, 4> values{};
  for (std::size_t i = 0; i < form.count; ++i)
    if (auto s = json::Codec<float>::read(v[i + 1], values[i]); !s) return s;
  out = make(*model, values);
  return {};
}

}  // namespace

std::optional<Color> Color::from_hex(std::string_view text) {
  // 1. Trim; 2. the five names, whole and case-blind, before anything else.
  text = trim_white_space(text);
  struct Named {
    std::string_view name;
    Color color;
  };
  static constexpr Named k_named[] = {
      {"red", rgb(1, 0, 0)},   {"green", rgb8(0, 128, 0)}, {"blue", rgb(0, 0, 1)},
      {"black", rgb(0, 0, 0)}, {"white", rgb(1, 1, 1)},
  };
  // Names are tried while a "#" is still in place, so "#red" is no name and then fails as digits.
  for (const auto& n : k_named)
    if (base::ascii_iequal(text, n.name)) return n.color;

  // 3. At most one "#", then hexadecimal digits only.
  if (text.starts_with('#')) text.remove_prefix(1);
  // Once this loop passes, hex_digit cannot give a negative value in the arithmetic below.
  for (const char c : text)
    if (hex_digit(c) < 0) return std::nullopt;

  // 4. By the count of digits; the alpha pair of eight digits is ignored.
  const auto pair = [&](std::size_t i) {
    // "80" gives 8 * 16 + 0 = 128, hence 128 / 255, about 0.502.
    return static_cast<float>(hex_digit(text[i]) * 16 + hex_digit(text[i + 1])) / 255.0f;
  };
  switch (text.size()) {
    case 3: {
      // Multiplying by 17 doubles the digit: "8" gives 136, the same as "88", and "f" gives 255.
      const auto one = [&](std::size_t i) { return static_cast<float>(hex_digit(text[i]) * 17) / 255.0f; };
      return rgb(one(0), one(1), one(2));
    }
    case 6:
    case 8:
      return rgb(pair(0), pair(2), pair(4));
    // An empty text or a lone "#" also ends here, with no digits left.
    default:
      return std::nullopt;
  }
}

void write_json(json::Out& o, const Color& c) {
  const ModelForm& form = k_models[c.value.index()];
  const auto values = components(c);
  o.begin_object();
  o.key("model");
  o.string(form.name);
  for (std::size_t i = 0; i < form.count; ++i) {
    o.key(form.keys[i]);
    o.number_f32(values[i]);
  }
  o.end_object();
}

json::Status read_json(const json::Value& v, Color& out) {
  if (v.is_object()) return read_object(v, out);
  if (v.is_array()) return read_array(v, out);
  return std::unexpected(json::invalid_type(v, "internally tagged enum Color"));
}

}  // namespace vt::color
