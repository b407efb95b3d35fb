/*
 * Shows how a colour would look on another device or to a colour-blind viewer, directly or through
 * a cached lookup table. Cms::proof_srgb does the exact work for one colour; ProofLut::build
 * samples it over a grid, and apply interpolates between the samples. Cms::proof_lut keeps recent
 * tables in a process-wide list behind one mutex, keyed by the settings and the setup. The
 * remaining code turns targets and setups into text or JSON and back.
 */
#include "color/proof.h"

#include <cmath>
#include <mutex>

#include <fmt/format.h>

#include "base/json.h"
#include "base/numeric.h"
#include "color/proof_internal.h"
#include "color/settings.h"

namespace vt::color {

namespace json = base::json;

namespace {

constexpr std::size_t k_max_proof_luts = 8;

// Guards g_proof_luts, and is also held while a table is being built.
std::mutex g_proof_lock;
std::vector<std::pair<std::string, std::shared_ptr<const ProofLut>>> g_proof_luts;  // oldest first

// Indexed by the variant's alternative index in ProofTarget::id, so the order here must follow the
// order of the alternatives in ProofTarget::value.
constexpr std::string_view k_kinds[] = {"workingCmyk", "cmyk",       "legacyMacRgb", "srgb",
                                        "monitorRgb",  "protanopia", "deuteranopia"};

// Rows for linear light, not encoded values. Each row of both matrices sums to 1 within rounding,
// so greys stay grey.
constexpr Matrix3 k_protanopia{0.152286f,  1.052583f,  -0.204868f, 0.114503f, 0.786281f,
                               0.099216f,  -0.003882f, -0.048116f, 1.051998f};
constexpr Matrix3 k_deuteranopia{0.367322f, 0.860646f, -0.227968f, 0.280085f, 0.672501f,
                                 0.047413f, -0.011820f, 0.042940f, 0.968881f};

float unit(float v) {
  return static_cast<float>(base::clamp_num(v, 0.0, 1.0));
}

Float3 simulate_cvd(const Float3& srgb, const Matrix3& m) {
  Float3 out = mat_mul(m, srgb_linear(srgb));
  // The products can leave 0..1: full green gives a red of 1.052583 under k_protanopia, so each
  // component is clamped before it is encoded.
  for (float& c : out) c = linear_to_srgb(unit(c));
  return out;
}

const json::Variant<decltype(ProofTarget::value)>& target_schema() {
  using V = decltype(ProofTarget::value);
  static const auto s = json::Variant<V>("ProofTarget", json::Adjacent{"kind", "profile"})
                            .unit<ProofTarget::WorkingCmyk>("workingCmyk")
                            .value<ProofTarget::Cmyk>("cmyk", &ProofTarget::Cmyk::profile)
                            .unit<ProofTarget::LegacyMacRgb>("legacyMacRgb")
                            .unit<ProofTarget::Srgb>("srgb")
                            .unit<ProofTarget::MonitorRgb>("monitorRgb")
                            .unit<ProofTarget::Protanopia>("protanopia")
                            .unit<ProofTarget::Deuteranopia>("deuteranopia");
  return s;
}

const json::Record<ProofSetup>& setup_schema() {
  static const auto s =
      json::Record<ProofSetup>("ProofSetup")
          .field("target", &ProofSetup::target, json::required)
          .field("intent", &ProofSetup::intent, json::required)
          .field("simulatePaper", &ProofSetup::simulate_paper)
          .field("separations", &ProofSetup::separations,
                 [](const std::optional<std::vector<std::string>>& v) { return !v.has_value(); });
  return s;
}

/// A key in which no two different settings, targets, intents or flags meet: names are
/// length-prefixed, so a "|" inside one cannot imitate a separator.
std::string cache_key(const ColorSettings& s, const ProofSetup& setup) {
  const std::string target = setup.target.id();
  // The name "sRGB" enters as "4:sRGB". The separations are left out because proof_srgb does not
  // read them; any further input it starts to read must join this key, or a table built for other
  // values would be returned.
  return fmt::format("{}:{},{}:{},{},{}|{}:{}|{}|{}", s.rgb.size(), s.rgb, s.cmyk.size(), s.cmyk,
                     debug_name(s.intent), s.bpc, target.size(), target, debug_name(setup.intent),
                     setup.simulate_paper);
}

}  // namespace

std::string ProofTarget::id() const {
  // Only this alternative carries data, so its profile name has to be part of the id.
  if (const auto* c = std::get_if<Cmyk>(&value)) return "cmyk:" + c->profile;
  return std::string(k_kinds[value.index()]);
}

// Accepts every string that id() produces, plus some short aliases. Matching is exact and
// case-sensitive. A bare "cmyk" means the working space here, whereas the JSON kind "cmyk" names a
// profile.
std::optional<ProofTarget> ProofTarget::parse(std::string_view text) {
  // 1-7.
  if (text.starts_with("cmyk:")) return ProofTarget{Cmyk{std::string(text.substr(5))}};
  if (text == "cmyk" || text == "workingCmyk") return ProofTarget{WorkingCmyk{}};
  if (text == "srgb" || text == "sRGB") return ProofTarget{Srgb{}};
  if (text == "macRgb" || text == "legacyMacRgb") return ProofTarget{LegacyMacRgb{}};
  if (text == "monitor" || text == "monitorRgb") return ProofTarget{MonitorRgb{}};
  if (text == "protanopia") return ProofTarget{Protanopia{}};
  if (text == "deuteranopia") return ProofTarget{Deuteranopia{}};
  return std::nullopt;
}

void write_json(json::Out& o, const ProofTarget& t) {
  target_schema().write(o, t.value);
}

json::Status read_json(const json::Value& v, ProofTarget& out) {
  // The two-element array form: kind, then content.
  if (v.is_array()) {
    if (v.size() != 2) return std::unexpected(json::invalid_length(v.size(), "an array of 2 elements"));
    json::Value object = json::Value::object();
    object["kind"] = v[0];
    object["profile"] = v[1];
    // The array is rewritten as an object, so both forms pass the same checks below; ["srgb",
    // null] is read like an object with a null profile. The recursion ends after one step, since
    // the new value is not an array.
    return read_json(object, out);
  }
  // Kinds without data accept a "profile" only when it is null.
  if (v.is_object() && v.contains("profile") && v.contains("kind") && v["kind"] != "cmyk" && !v["profile"].is_null())
    return std::unexpected(json::invalid_type(v["profile"], "null"));
  return target_schema().read(v, out.value);
}

void write_json(json::Out& o, const ProofSetup& s) {
  setup_schema().write(o, s);
}
json::Status read_json(const json::Value& v, ProofSetup& out) {
  return setup_schema().read(v, out);
}

Float3 Cms::proof_srgb(const Float3& srgb, const ProofSetup& setup) const {
  // Clamped first, so every branch below starts from 0..1, including those that return the colour
  // as it is.
  const Float3 v{unit(srgb[0]), unit(srgb[1]), unit(srgb[2])};
  // Separates the colour into the target's inks with the proof's intent, then converts those inks
  // back to sRGB, so that what the inks cannot reproduce shows up as a change.
  const auto round_trip = [&](const CmykSpace& space) {
    return cmyk_to_srgb_in(space, srgb_to_cmyk_in(space, v, setup.intent, settings_.bpc), setup.simulate_paper,
                           settings_.bpc);
  };
  const auto& t = setup.target.value;
  if (std::holds_alternative<ProofTarget::WorkingCmyk>(t)) return round_trip(cmyk_);
  if (const auto* c = std::get_if<ProofTarget::Cmyk>(&t)) {
    const auto space = cmyk_space(c->profile);
    // A profile that cannot be found is not an error: the colour comes back unproofed, merely
    // clamped.
    return space ? round_trip(*space) : v;
  }
  // Reads the values as if encoded with a plain 1.8 gamma and encodes them again with the sRGB
  // curve: 0.5 decodes to 0.287 and returns as about 0.572, so midtones get lighter.
  if (std::holds_alternative<ProofTarget::LegacyMacRgb>(t))
    return {linear_to_srgb(std::pow(v[0], 1.8f)), linear_to_srgb(std::pow(v[1], 1.8f)),
            linear_to_srgb(std::pow(v[2], 1.8f))};
  if (std::holds_alternative<ProofTarget::Protanopia>(t)) return simulate_cvd(v, k_protanopia);
  if (std::holds_alternative<ProofTarget::Deuteranopia>(t)) return simulate_cvd(v, k_deuteranopia);
  // The sRGB and monitor targets end here and change nothing.
  return v;
}

std::shared_ptr<const ProofLut> Cms::proof_lut(const ProofSetup& setup) const {
  // 1.
  const std::string key = cache_key(settings_, setup);
  // 2-3. Built under the lock, so each table is built once.
  const std::lock_guard lock(g_proof_lock);
  // A hit does not move its entry, so eviction follows the order of building, not of last use.
  for (const auto& [k, table] : g_proof_luts)
    if (k == key) return table;
  // The mutex is not recursive, so nothing that build reaches may call proof_lut or
  // proof_lut_count, or the thread would block itself.
  auto table = std::make_shared<const ProofLut>(ProofLut::build(*this, setup));
  // Dropping the oldest entry releases only the list's reference; callers that still hold the
  // table can go on using it.
  if (g_proof_luts.size() >= k_max_proof_luts) g_proof_luts.erase(g_proof_luts.begin());
  g_proof_luts.emplace_back(key, table);
  return table;
}

ProofLut ProofLut::build(const Cms& state, const ProofSetup& setup) {
  ProofLut lut;
  lut.entries_.reserve(points * points * points);
  // Red varies slowest and blue fastest; apply computes its index from this same order, so the two
  // must change together.
  for (std::size_t i = 0; i < points; ++i)
    for (std::size_t j = 0; j < points; ++j)
      for (std::size_t k = 0; k < points; ++k)
        lut.entries_.push_back(state.proof_srgb(
            {static_cast<float>(i) * 0.0625f, static_cast<float>(j) * 0.0625f, static_cast<float>(k) * 0.0625f}, setup));
  return lut;
}

Float3 ProofLut::apply(const Float3& srgb) const {
  // 1.
  std::array<std::size_t, 3> n{};
  Float3 f{};
  for (std::size_t c = 0; c < 3; ++c) {
    const float v = unit(srgb[c]) * 16.0f;
    // Capping the cell at 15 keeps the upper neighbour inside the grid: an input of 1 gives v =
    // 16, cell 15 and fraction 1, which lands exactly on the last sample.
    n[c] = std::min<std::size_t>(base::sat_cast<std::size_t>(std::floor(v)), 15);
    f[c] = v - static_cast<float>(n[c]);
  }
  // 2-3.
  const std::size_t base_index = (n[0] * points + n[1]) * points + n[2];
  Float3 out{0.0f, 0.0f, 0.0f};
  // The bits of corner choose the lower or upper neighbour on each axis, 4 for red, 2 for green
  // and 1 for blue. The eight weights sum to 1.
  for (std::size_t corner = 0; corner < 8; ++corner) {
    const bool r = corner & 4, g = corner & 2, b = corner & 1;
    const float w = (r ? f[0] : 1 - f[0]) * (g ? f[1] : 1 - f[1]) * (b ? f[2] : 1 - f[2]);
    // A colour on a grid point, such as 0.5 on all axes with cell 8 and fraction 0, reads just one
    // entry.
    if (w == 0.0f) continue;
    const Float3& e = entries_[base_index + (r ? points * points : 0) + (g ? points : 0) + (b ? 1 : 0)];
    for (std::size_t c = 0; c < 3; ++c) out[c] += w * e[c];
  }
  return out;
}

std::array<std::uint8_t, 3> ProofLut::apply8(std::uint8_t r, std::uint8_t g, std::uint8_t b) const {
  const Float3 v = apply({r / 255.0f, g / 255.0f, b / 255.0f});
  std::array<std::uint8_t, 3> out{};
  // Rounds to the nearest code instead of cutting off: 0.5 becomes 127.5 and then 128.
  for (std::size_t c = 0; c < 3; ++c) out[c] = base::sat_cast<std::uint8_t>(std::fmin(std::round(unit(v[c]) * 255.0f), 255.0f));
  return out;
}

std::size_t proof_lut_count() {
  // Waits for a table that is being built, because proof_lut holds this lock throughout.
  const std::lock_guard lock(g_proof_lock);
  return g_proof_luts.size();
}

void detail::clear_proof_luts() {
  const std::lock_guard lock(g_proof_lock);
  g_proof_luts.clear();
}

}  // namespace vt::color
