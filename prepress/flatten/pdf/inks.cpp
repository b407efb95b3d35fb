/*
 * Resolves colours and colour spaces to inks of one page's set. ink_color gives the tints of a
 * solid colour, while space_inks gives ink ids with a Channels selection, which apply or apply_f32
 * then uses to pick the matching components. Both send colorant names through ink_of, whose cache
 * keeps ids the same for solid colours and images. Colours without colorants go through process,
 * which yields CMYK or nothing. take_set moves the set out, so it belongs after the last colour
 * has been resolved.
 */
#include "prepress/flatten/pdf/inks.h"

#include <algorithm>
#include <cmath>

namespace vt::prepress::flatten::pdf {

namespace {

// std::clamp hands NaN back unchanged, so the finite test is needed. It also turns +infinity into
// 0, not 1.
float unit(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

// The position of the matching process name is the ink id itself. The match is exact, so a name in
// other letter case counts as a spot.
std::optional<InkId> process_id(std::string_view name) {
  for (std::uint8_t i = 0; i < 4; ++i)
    if (name == process_name(static_cast<Process>(i))) return InkId{i};
  return std::nullopt;
}

template <class T>
std::vector<T> select(const Channels& channels, std::span<const T> in, std::size_t components) {
  // components matters only to Keep; Identity and Repeat ignore it.
  return std::visit(
      [&](const auto& c) -> std::vector<T> {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, Identity>) {
          return {in.begin(), in.end()};
        } else if constexpr (std::is_same_v<C, Repeat>) {
          std::vector<T> out;
          out.reserve(in.size() * c.count);
          // Repeat assumes one source component a pixel, so the output is already interleaved: 7 9
          // with a count of 3 becomes 7 7 7 9 9 9.
          for (const T v : in) out.insert(out.end(), c.count, v);
          return out;
        } else {
          // At least 1, or the loop would never advance on zero components. With flags {true,
          // false, true} and three components, 10 20 30 40 50 60 becomes 10 30 40 60.
          const std::size_t n = std::max<std::size_t>(components, 1);
          std::vector<T> out;
          for (std::size_t at = 0; at + n <= in.size(); at += n)
            for (std::size_t k = 0; k < n; ++k)
              if (k < c.keep.size() && c.keep[k]) out.push_back(in[at + k]);
          return out;
        }
      },
      channels);
}

}  // namespace

std::vector<std::uint8_t> apply(const Channels& channels, std::span<const std::uint8_t> samples, std::size_t components) {
  return select(channels, samples, components);
}

std::vector<float> apply_f32(const Channels& channels, std::span<const float> values, std::size_t components) {
  return select(channels, values, components);
}

// Halves round up: 0.5 gives 127.5 and so 128.
std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(std::min(255.0f, std::round(unit(v) * 255.0f))); }

// The result is no full copy: alternate refers to c and colorants holds views, so the Colour must
// be used while c is still alive.
Colour colour_of(const ::vt::pdf::read::InkColour& c) {
  Colour out;
  out.kind = c.kind();
  const auto v = c.values();
  out.values.assign(v.begin(), v.end());
  for (std::size_t i = 0; i < c.colorant_count(); ++i) out.colorants.push_back(c.colorant(i));
  out.alternate = [&c](std::size_t i) { return c.alternate(i); };
  return out;
}

PageInks::PageInks(InkSet set, std::shared_ptr<const CmsConversion> simulation)
    : set_(std::move(set)), simulation_(std::move(simulation)) {}

std::optional<InkId> PageInks::ink_of(std::string_view name, const std::function<Colour::Alternate()>& alternate) {
  // Process names are settled before the cache and the set, so a Separation with such a name
  // prints on the process ink and its alternate is not consulted.
  if (const auto p = process_id(name)) return p;
  if (const auto it = cache_.find(name); it != cache_.end()) return it->second;
  // This default colour stays when there is no alternate, and also stands in when the sRGB to Lab
  // conversion fails.
  SpotColor color = LabSpot{};
  const Colour::Alternate alt = alternate ? alternate() : Colour::Alternate{};
  switch (alt.kind) {
    case Colour::Alternate::Kind::cmyk:
      color = CmykSpot{{unit(alt.values[0]), unit(alt.values[1]), unit(alt.values[2]), unit(alt.values[3])}};
      break;
    case Colour::Alternate::Kind::srgb: {
      const std::array<std::uint8_t, 3> rgb{to_byte(alt.values[0]), to_byte(alt.values[1]), to_byte(alt.values[2])};
      color = srgb8_to_lab(rgb).value_or(LabSpot{});
      break;
    }
    case Colour::Alternate::Kind::lab: color = LabSpot{alt.values[0], alt.values[1], alt.values[2]}; break;
    case Colour::Alternate::Kind::none: break;
  }
  // Names from the interpreter are decoded already: decoding "#xx" again would corrupt them.
  const auto id = set_.add_decoded(Spot{std::string(name), color});
  // A refusal is cached as an empty id, so the set is asked once per name. The first alternate met
  // fixes the spot's colour; a later one under the same name is not looked at.
  cache_.emplace(std::string(name), id);
  return id;
}

std::optional<std::array<float, 4>> PageInks::process(const Colour& colour) const {
  const auto& v = colour.values;
  switch (colour.kind) {
    case Colour::Kind::gray:
      if (v.size() < 1) return std::nullopt;
      // Grey counts light and ink counts coverage: grey 0.25 becomes black 0.75. A non-finite grey
      // is read as 0 and prints full black.
      return std::array<float, 4>{0, 0, 0, 1 - unit(v[0])};
    case Colour::Kind::cmyk:
      if (v.size() < 4) return std::nullopt;
      return std::array<float, 4>{unit(v[0]), unit(v[1]), unit(v[2]), unit(v[3])};
    case Colour::Kind::rgb: {
      if (v.size() < 3) return std::nullopt;
      const std::array<float, 3> rgb{unit(v[0]), unit(v[1]), unit(v[2])};
      if (!simulation_) return device_cmyk_of_rgb(rgb);
      std::array<float, 4> out{};
      // A failed conversion means no colour here, whereas the image path falls back to the device
      // formulas.
      if (!simulation_->from_srgb(rgb, out)) return std::nullopt;
      return out;
    }
    case Colour::Kind::lab: {
      if (v.size() < 3) return std::nullopt;
      // Lab values exceed 0 to 1, so unit would destroy them; only non-finite ones are replaced.
      const std::array<float, 3> lab{std::isfinite(v[0]) ? v[0] : 0, std::isfinite(v[1]) ? v[1] : 0,
                                     std::isfinite(v[2]) ? v[2] : 0};
      if (simulation_) {
        std::array<float, 4> out{};
        if (!simulation_->from_pcs_xyz(lab_to_xyz(lab), out)) return std::nullopt;
        return out;
      }
      // Without a simulation Lab takes a detour through 8-bit sRGB to reach the same device
      // formulas as RGB.
      std::array<std::uint8_t, 3> rgb{};
      if (!lab_to_srgb8(lab, rgb)) return std::nullopt;
      return device_cmyk_of_rgb({rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f});
    }
    default: return std::nullopt;
  }
}

std::optional<InkColor> PageInks::ink_color(const Colour& colour) {
  if (colour.kind != Colour::Kind::colorants) {
    const auto cmyk = process(colour);
    if (!cmyk) return std::nullopt;
    Tints t;
    for (std::uint8_t i = 0; i < 4; ++i) t.tints.emplace_back(InkId{i}, (*cmyk)[i]);
    return InkColor{std::move(t)};
  }
  // Uses the shorter of the two lists, so a colour with fewer values than colorants is not read
  // past its end.
  const std::size_t n = std::min(colour.colorants.size(), colour.values.size());
  // None colorants of a DeviceN print nothing; All stands for every ink only as the sole colorant.
  std::size_t printing = 0, all = n;
  for (std::size_t i = 0; i < n; ++i) {
    if (colour.colorants[i] == "None") continue;
    ++printing;
    if (colour.colorants[i] == "All") all = i;
  }
  if (printing == 0) return InkColor{NoInk{}};
  // all equal to n means that no All was found. {All, None} has one printing colorant and becomes
  // All; {All, X} has two, so the loop below skips All and keeps only X.
  if (printing == 1 && all < n) return InkColor{All{unit(colour.values[all])}};
  Tints t;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string_view name = colour.colorants[i];
    if (name == "None" || name == "All") continue;
    const auto id = ink_of(name, [&] { return colour.alternate ? colour.alternate(i) : Colour::Alternate{}; });
    if (!id) {
      // Counted at every use, not once per name. If all the spots are refused the result is an
      // empty tint list, unlike space_inks, which then returns none.
      ++dropped_;
      continue;
    }
    t.tints.emplace_back(*id, unit(colour.values[i]));
  }
  return InkColor{std::move(t)};
}

std::optional<Inks> PageInks::space_inks(const Colour& space) {
  switch (space.kind) {
    case Colour::Kind::gray: return Inks{GrayInks{}};
    case Colour::Kind::cmyk: return Inks{ProcessInks{}};
    case Colour::Kind::colorants: break;
    default: return std::nullopt;
  }
  const std::size_t n = space.colorants.size();
  if (n == 1 && space.colorants[0] == "All") {
    ListedInks all;
    // Lists the inks known at this moment; a spot that joins the set later is not part of this
    // list.
    for (std::size_t i = 0; i < set_.inks().size(); ++i) all.ids.push_back(static_cast<InkId>(i));
    all.channels = Repeat{all.ids.size()};
    return Inks{std::move(all)};
  }
  ListedInks out;
  std::vector<bool> keep(n, false);
  for (std::size_t i = 0; i < n; ++i) {
    const std::string_view name = space.colorants[i];
    if (name == "None" || name == "All") continue;
    const auto id = ink_of(name, [&] { return space.alternate ? space.alternate(i) : Colour::Alternate{}; });
    if (!id) {
      ++dropped_;
      continue;
    }
    out.ids.push_back(*id);
    keep[i] = true;
  }
  if (out.ids.empty()) return std::nullopt;
  // Identity holds only if no colorant was skipped. {A, None, B} leaves two ids for three
  // components, so the flags {true, false, true} are needed to keep samples and ids aligned.
  if (out.ids.size() == n) out.channels = Identity{};
  else out.channels = Keep{std::move(keep)};
  return Inks{std::move(out)};
}

}  // namespace vt::prepress::flatten::pdf
