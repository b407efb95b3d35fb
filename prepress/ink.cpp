/*
 * Names printing inks by small ids and carries colours made of their tints through to plate tints
 * and PDF colours. An id is an index into the set's ink list: 0 to 3 are the process inks, spots
 * follow in the order they were added, and no method removes one, so an id stays good. Aliases and
 * the spots printing as process are kept beside the inks and take effect in plate_of and resolve.
 * The PDF conversion applies neither, so a caller who wants them resolves the colour first.
 */
#include "prepress/ink.h"

#include <algorithm>
#include <cmath>

#include "base/ascii.h"
#include "base/utf8.h"
#include "color/lab.h"

namespace vt::prepress {

namespace {

constexpr std::string_view kProcessNames[] = {"Cyan", "Magenta", "Yellow", "Black"};

constexpr auto hex = base::ascii_hex_value;

// Infinity gives 0 rather than 1. The test comes first because NaN would pass through clamp
// unchanged.
float unit(float v) {
  return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

/// 1 − (1 − a)(1 − b): two coverages of one ink laid over each other.
float over(float a, float b) {
  return 1 - (1 - a) * (1 - b);
}

}  // namespace

std::string_view process_name(Process p) {
  return kProcessNames[static_cast<std::size_t>(p)];
}

// The result views either `name` or `storage`, so both must outlive it. Normalising twice can
// change a name: "#2341" gives "#41", and that would give "A". This is why names already decoded
// go to add_decoded and lookup_decoded.
std::string_view normalize_name(std::string_view name, std::string& storage) {
  if (name.starts_with('/')) name.remove_prefix(1);
  if (name.find('#') == std::string_view::npos) {
    if (base::utf8::is_valid(name)) return name;
    // A name spelt with raw bytes must give the ink its escaped spelling gives.
    storage = base::utf8::sanitize(name);
    return storage;
  }
  std::string bytes;
  bytes.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    // An escape needs both of its digits; otherwise the "#" stays as an ordinary character, as in
    // "A#2".
    if (name[i] == '#' && i + 2 < name.size() && hex(name[i + 1]) >= 0 && hex(name[i + 2]) >= 0) {
      bytes.push_back(char(hex(name[i + 1]) * 16 + hex(name[i + 2])));
      i += 2;
    } else {
      bytes.push_back(name[i]);
    }
  }
  // The UTF-8 repair waits until all escapes are decoded, since one character may span several:
  // "#C3#A9" is valid only as a pair of bytes.
  storage = base::utf8::sanitize(bytes);
  return storage;
}

std::string normalize_name(std::string_view name) {
  std::string storage;
  return std::string(normalize_name(name, storage));
}

std::uint8_t byte(float value) {
  if (!std::isfinite(value)) return 0;
  return std::uint8_t(std::min(255.0f, std::round(std::clamp(value, 0.0f, 1.0f) * 255.0f)));
}

InkSet::InkSet() {
  for (std::uint8_t p = 0; p < 4; ++p) inks_.emplace_back(Process(p));
}

std::optional<InkId> InkSet::add(const Ink& ink) {
  if (const auto* p = std::get_if<Process>(&ink)) return InkId(*p);
  auto spot = std::get<Spot>(ink);
  spot.name = normalize_name(spot.name);
  return add_decoded(std::move(spot));
}

std::optional<InkId> InkSet::add_decoded(Spot spot) {
  // 1. The special colorants are not inks.
  if (spot.name == "None" || spot.name == "All") return std::nullopt;
  // 2. The first definition of a name wins.
  if (auto known = lookup_decoded(spot.name)) return known;
  // 3.
  if (inks_.size() >= kMaxInks) return std::nullopt;
  // The size is at most 65,535 here, the largest value an InkId holds.
  const auto id = InkId(inks_.size());
  // The map copies the name before the next line moves the spot away.
  spot_ids_.emplace(spot.name, id);
  inks_.emplace_back(std::move(spot));
  return id;
}

std::optional<InkId> InkSet::lookup(std::string_view name) const {
  std::string storage;
  return lookup_decoded(normalize_name(name, storage));
}

std::optional<InkId> InkSet::lookup_decoded(std::string_view name) const {
  // Process names are tried first, so adding a spot called "Cyan" answers id 0 and drops its
  // colour.
  for (std::size_t p = 0; p < 4; ++p) {
    if (name == kProcessNames[p]) return InkId(p);
  }
  auto it = spot_ids_.find(name);
  if (it == spot_ids_.end()) return std::nullopt;
  return it->second;
}

InkId InkSet::chain_end(InkId id) const {
  for (std::size_t steps = 0; steps < inks_.size(); ++steps) {
    auto next = aliases_.find(id);
    if (next == aliases_.end()) break;
    id = next->second;
  }
  return id;
}

bool InkSet::prints_as_process(InkId id) const {
  return is_spot(id) && (all_to_process || to_process_.contains(id));
}

bool InkSet::alias(InkId from, InkId to) {
  // 1.
  if (!is_spot(from) || !has(to)) return false;
  // 2.
  if (from == to) {
    aliases_.erase(from);
    return true;
  }
  // 3. The chain from `to` must not come back to `from`.
  InkId at = to;
  // With 5 printing on 6, a request for 6 on 5 starts at 5, reaches 6 and is refused. An older
  // alias of `from` does not matter, because the walk stops on reaching `from`.
  for (std::size_t steps = 0; steps < inks_.size(); ++steps) {
    if (at == from) return false;
    auto next = aliases_.find(at);
    if (next == aliases_.end()) break;
    at = next->second;
  }
  // 4.
  aliases_[from] = to;
  return true;
}

std::optional<InkId> InkSet::alias_of(InkId id) const {
  auto it = aliases_.find(id);
  if (it == aliases_.end()) return std::nullopt;
  return it->second;
}

std::optional<InkId> InkSet::plate_of(InkId id) const {
  if (!has(id)) return std::nullopt;
  // The end of the chain decides, not the ink asked for. If 4 prints on 5 and just 4 is marked as
  // process, the answer is 5; if 5 is marked, there is none.
  InkId end = chain_end(id);
  if (prints_as_process(end)) return std::nullopt;
  return end;
}

bool InkSet::set_to_process(InkId id, bool on) {
  if (!is_spot(id)) return false;
  if (on) {
    to_process_.insert(id);
  } else {
    to_process_.erase(id);
  }
  return true;
}

std::optional<std::array<float, 4>> InkSet::spot_cmyk(InkId id, const CmykConversion& conversion) const {
  // 1.
  if (!is_spot(id)) return std::nullopt;
  const auto& color = std::get<Spot>(inks_[id]).color;
  // 2.
  if (const auto* c = std::get_if<CmykSpot>(&color)) {
    return std::array<float, 4>{unit(c->cmyk[0]), unit(c->cmyk[1]), unit(c->cmyk[2]), unit(c->cmyk[3])};
  }
  // 3. Lab to D50 XYZ.
  const auto& lab = std::get<LabSpot>(color);
  const float fy = (lab.l + 16) / 116, fx = fy + lab.a / 500, fz = fy - lab.b / 200;
  auto component = [](float f) {
    const float cube = f * f * f;
    // Dark values take the straight-line part of the Lab curve. The two branches meet at L* = 8,
    // where both give about 0.008856.
    return cube > 0.008856452f ? cube : (116 * f - 16) / 903.2963f;
  };
  const std::array<float, 3> xyz{0.9642f * component(fx), component(fy), 0.8249f * component(fz)};
  // 4.
  if (auto cmyk = conversion.from_pcs_xyz(xyz)) return cmyk;
  // 5. The sRGB appearance, as plain CMYK with the grey taken out.
  const auto rgb = color::lab_to_srgb(color::Lab{lab.l, lab.a, lab.b});
  // Tested before the conversion to bytes, which would turn a non-finite channel into 0 and so
  // into full ink.
  if (!std::isfinite(rgb[0]) || !std::isfinite(rgb[1]) || !std::isfinite(rgb[2])) return std::nullopt;
  const float c = 1 - byte(rgb[0]) / 255.0f, m = 1 - byte(rgb[1]) / 255.0f, y = 1 - byte(rgb[2]) / 255.0f;
  // The part common to all three moves to black: sRGB bytes 204, 102, 51 give 0.2, 0.6, 0.8, and
  // so CMYK 0, 0.4, 0.6, 0.2.
  const float k = std::min({c, m, y});
  return std::array<float, 4>{c - k, m - k, y - k, k};
}

InkColor InkSet::resolve(const InkColor& color, const CmykConversion& conversion) const {
  // 1.
  const auto* in = std::get_if<Tints>(&color);
  if (in == nullptr) return color;
  // 2.
  Tints out;
  std::array<float, 4> process{};
  bool converted = false;
  auto merge = [&](InkId id, float t) {
    auto it = std::find_if(out.tints.begin(), out.tints.end(), [&](const auto& e) { return e.first == id; });
    if (it != out.tints.end()) {
      it->second = over(it->second, t);
    } else {
      out.tints.emplace_back(id, t);
    }
  };
  for (auto [id, t] : in->tints) {
    const InkId r = has(id) ? chain_end(id) : id;
    if (prints_as_process(r)) {
      // A spot without a CMYK equivalent falls through to merge and keeps its own tint.
      if (auto cmyk = spot_cmyk(r, conversion)) {
        for (std::size_t ch = 0; ch < 4; ++ch) process[ch] = over(process[ch], (*cmyk)[ch] * t);
        converted = true;
        continue;
      }
    }
    merge(r, t);
  }
  // 3.
  if (!converted) return out;
  // 4. Process tints of the list fold into the converted spots' CMYK.
  Tints folded;
  std::vector<std::pair<InkId, float>> rest;
  for (auto [id, t] : out.tints) {
    if (id < 4) {
      process[id] = over(process[id], t);
    } else {
      rest.emplace_back(id, t);
    }
  }
  // Once a spot has been converted, all four process inks are listed, even at zero, ahead of the
  // remaining spots.
  for (InkId p = 0; p < 4; ++p) folded.tints.emplace_back(p, process[p]);
  folded.tints.insert(folded.tints.end(), rest.begin(), rest.end());
  return folded;
}

std::optional<PdfColor> to_pdf_color(const InkColor& color, const InkSet& set,
                                     const CmykConversion& conversion) {
  // 1. and 2.
  if (const auto* all = std::get_if<All>(&color)) {
    return PdfSeparation{SpecialColorant::all, {255, 255, 255, 255}, byte(all->tint)};
  }
  if (std::holds_alternative<NoInk>(color)) return PdfSeparation{SpecialColorant::none, {0, 0, 0, 0}, 0};
  // 3.
  const auto& tints = std::get<Tints>(color).tints;
  if (tints.empty()) return std::nullopt;
  // 4.
  std::map<InkId, float> values;
  // The map sorts by id, so its last key alone tells whether a spot is present, and process inks
  // lead a DeviceN. An entry starts at 0, which leaves the first tint as it is; 0.5 given twice
  // becomes 0.75.
  for (auto [id, t] : tints) {
    if (id >= set.inks().size()) return std::nullopt;
    auto& v = values[id];
    v = over(v, unit(t));
  }
  auto alternate = [&](InkId id) -> std::optional<std::array<std::uint8_t, 4>> {
    auto cmyk = set.spot_cmyk(id, conversion);
    if (!cmyk) return std::nullopt;
    return std::array<std::uint8_t, 4>{byte((*cmyk)[0]), byte((*cmyk)[1]), byte((*cmyk)[2]),
                                       byte((*cmyk)[3])};
  };
  auto name = [&](InkId id) -> const std::string& { return std::get<Spot>(set.inks()[id]).name; };
  // 5.
  if (values.rbegin()->first < 4) {
    PdfCmyk out;
    for (auto [id, v] : values) out.cmyk[id] = byte(v);
    return out;
  }
  // 6.
  if (values.size() == 1) {
    // A single ink here is a spot, since colours of process inks alone have already returned.
    auto [id, v] = *values.begin();
    auto alt = alternate(id);
    if (!alt || name(id).empty()) return std::nullopt;
    return PdfSeparation{name(id), *alt, byte(v)};
  }
  // 7.
  if (values.size() > kMaxDeviceNColorants) return std::nullopt;
  PdfDeviceN out;
  for (auto [id, v] : values) {
    if (id < 4) {
      out.colorants.emplace_back(Process(id));
    } else {
      auto alt = alternate(id);
      if (!alt || name(id).empty()) return std::nullopt;
      out.colorants.emplace_back(SpotColorant{name(id), *alt});
    }
    // Pushed in the same pass as the colorant, so both lists keep the same order and length.
    out.values.push_back(byte(v));
  }
  return out;
}

}  // namespace vt::prepress
