/*
 * Working-space names are resolved into profiles here, and those profiles drive the conversions
 * between RGB, CMYK, gray and Lab. A name is looked up among the built-in spaces and the
 * registered profiles; Cms::create joins one RGB and one CMYK result into a state that set_active
 * swaps in whole. Readers take a shared pointer from active(), so a state they hold outlives its
 * replacement. Most conversions meet in display sRGB, and when an ICC transform gives no answer
 * they drop to the plain formulas. Registering a profile changes the list, empties the proof
 * tables and then raises the generation, in that order.
 */
#include "color/settings.h"

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <shared_mutex>
#include <type_traits>
#include <variant>

#include <fmt/format.h>

#include "base/json.h"
#include "base/numeric.h"
#include "cms/builtin.h"
#include "color/icc_out.h"
#include "color/proof_internal.h"
#include "color/settings_internal.h"

namespace vt::color {

namespace json = base::json;

namespace {

// The shift gives 67,108,864 bytes; a file of exactly that size is still accepted.
constexpr std::uintmax_t k_max_profile_file = std::uintmax_t{64} << 20;

struct BuiltinSpace {
  std::string_view name;
  ProfileKind kind;
};
// Names in this table cannot be registered, because the lookups try built-in names first and a
// profile under such a name would never be reached. A new built-in space needs a row here as well
// as support in its lookup. The row order is the order profiles() reports.
constexpr BuiltinSpace k_builtin_spaces[] = {
    {k_srgb_space, ProfileKind::rgb},           {k_adobe_rgb_space, ProfileKind::rgb},
    {k_display_p3_space, ProfileKind::rgb},     {k_pro_photo_space, ProfileKind::rgb},
    {k_fogra39_space, ProfileKind::cmyk},       {k_generic_cmyk_space, ProfileKind::cmyk},
    {k_device_cmyk_space, ProfileKind::cmyk},
};

// Process-wide state. The active state's lock is never held with another of these.
std::shared_mutex g_active_lock;
// Null until the first active() or set_active().
std::shared_ptr<const Cms> g_active;
std::atomic<std::uint64_t> g_generation{0};
// The starting values of both flags describe the default state: plain sRGB, and a CMYK space that
// is not device CMYK. Code that reads them before any state is installed therefore gets the right
// answer.
std::atomic<bool> g_rgb_is_srgb{true};
std::atomic<bool> g_cmyk_is_device{false};
std::shared_mutex g_registered_lock;
// Holds at most one profile per name, since register_icc erases the old one before it appends.
std::vector<SharedIcc> g_registered;
std::mutex g_rgb_cache_lock;
std::vector<SharedIcc> g_rgb_cache;

// The function-local static is initialised once, even with several threads calling. A failed build
// is remembered too: the null stays for the life of the process and fogra39_or_generic then keeps
// choosing the generic press.
SharedIcc fogra39_space() {
  static const SharedIcc space = []() -> SharedIcc {
    auto p = icc::coated_fogra39();
    return p ? std::make_shared<const icc::IccProfile>(std::move(*p)) : nullptr;
  }();
  return space;
}

CmykSpace fogra39_or_generic() {
  if (SharedIcc f = fogra39_space()) return CmykSpace::make_icc(std::move(f));
  return CmykSpace::make_generic();
}

float clamp_unit(float v) {
  return static_cast<float>(base::clamp_num(v, 0.0, 1.0));
}

generic::Cmyk clamp_cmyk(const generic::Cmyk& v) {
  return {clamp_unit(v[0]), clamp_unit(v[1]), clamp_unit(v[2]), clamp_unit(v[3])};
}

/// The colour with each component held to 0 to 1: the readers take any number.
Color clamped(const Color& color) {
  return std::visit(
      [](const auto& v) -> Color {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, Color::Rgb>) return Color::rgb(clamp_unit(v.r), clamp_unit(v.g), clamp_unit(v.b));
        else if constexpr (std::is_same_v<T, Color::Cmyk>)
          return Color::cmyk(clamp_unit(v.c), clamp_unit(v.m), clamp_unit(v.y), clamp_unit(v.k));
        else return Color::gray(clamp_unit(v.k));
      },
      color.value);
}

const json::Record<ColorSettings>& settings_schema() {
  static const auto s = json::Record<ColorSettings>("ColorSettings")
                            .field("rgb", &ColorSettings::rgb, json::required)
                            .field("cmyk", &ColorSettings::cmyk, json::required)
                            .field("intent", &ColorSettings::intent, json::required)
                            .field("bpc", &ColorSettings::bpc, json::required);
  return s;
}

}  // namespace

void write_json(json::Out& o, const ColorSettings& s) {
  settings_schema().write(o, s);
}
json::Status read_json(const json::Value& v, ColorSettings& out) {
  return settings_schema().read(v, out);
}

void write_json(json::Out& o, const ProfileInfo& p) {
  o.begin_object();
  o.key("name");
  o.string(p.name);
  o.key("kind");
  write_json(o, p.kind);
  o.key("builtin");
  o.boolean(p.builtin);
  o.end_object();
}

// A name counts as known only if it resolves now, so a registered profile of the wrong kind is
// replaced just like a missing one. Both defaults resolve without the registered list. Intent and
// black-point compensation pass through unchanged.
ColorSettings ColorSettings::with_known_profiles(const ColorSettings& settings) {
  ColorSettings out = settings;
  if (!rgb_space(settings.rgb)) out.rgb = std::string(k_srgb_space);
  if (!cmyk_space(settings.cmyk)) out.cmyk = std::string(k_fogra39_space);
  return out;
}

CmykSpace CmykSpace::make_generic() {
  return {CmykSpaceKind::generic, generic::shared(), nullptr};
}
// The conversions pick a pointer by `kind` and dereference it without a test, so `profile` must be
// non-null and of kind CMYK.
CmykSpace CmykSpace::make_icc(SharedIcc profile) {
  return {CmykSpaceKind::icc, nullptr, std::move(profile)};
}

// Success can hold a null pointer, which means plain sRGB with no transform needed. Callers must
// test the expected itself, not the pointer inside it.
std::expected<SharedIcc, CmsError> rgb_space(std::string_view name) {
  // 1.
  if (name == k_srgb_space) return SharedIcc{};
  {
    // 2-3. Built under the lock, so each built-in space is built once.
    const std::lock_guard lock(g_rgb_cache_lock);
    for (const SharedIcc& p : g_rgb_cache)
      if (p->name() == name) return p;
    // A name that is not built in, or whose build fails, falls through to the registered profiles.
    // The cache lock ends with this block, so it is not held while user_profile takes the
    // registered list's lock.
    if (auto built = icc::builtin_rgb(name)) {
      auto shared = std::make_shared<const icc::IccProfile>(std::move(*built));
      g_rgb_cache.push_back(shared);
      return shared;
    }
  }
  // 4.
  if (SharedIcc user = user_profile(name)) {
    // The name exists but has the wrong kind, so the error says unsupported rather than unknown.
    if (user->kind() == ProfileKind::rgb) return user;
    return std::unexpected(CmsError::unsupported(fmt::format("{} is not an RGB profile", name)));
  }
  // 5.
  return std::unexpected(CmsError::unknown_profile(std::string(name)));
}

std::expected<CmykSpace, CmsError> cmyk_space(std::string_view name) {
  // 1-3.
  if (name == k_device_cmyk_space) return CmykSpace{};
  if (name == k_fogra39_space) return fogra39_or_generic();
  if (name == k_generic_cmyk_space) return CmykSpace::make_generic();
  // 4.
  if (SharedIcc user = user_profile(name)) {
    if (user->kind() == ProfileKind::cmyk) return CmykSpace::make_icc(std::move(user));
    return std::unexpected(CmsError::unsupported(fmt::format("{} is not a CMYK profile", name)));
  }
  // 5.
  if (cms::builtin::stand_in_for(name) == cms::Builtin::coated_fogra39) return fogra39_or_generic();
  // 6.
  return std::unexpected(CmsError::unknown_profile(std::string(name)));
}

// The returned pointer shares ownership, so the profile stays valid after the lock is released and
// even after another of the same name replaces it.
SharedIcc user_profile(std::string_view name) {
  const std::shared_lock lock(g_registered_lock);
  for (const SharedIcc& p : g_registered)
    if (p->name() == name) return p;
  return nullptr;
}

// Every check runs before the list is touched, so a rejected profile leaves the list, the proof
// tables and the generation as they were. A Cms that already resolved a profile of this name keeps
// the old one; only states created afterwards see the new one.
std::expected<ProfileInfo, CmsError> register_icc(std::span<const std::byte> bytes, std::optional<std::string> name) {
  // 1.
  auto built = icc::IccProfile::from_bytes(std::move(name), bytes);
  if (!built) return std::unexpected(std::move(built.error()));
  // 2.
  if (built->kind() == ProfileKind::gray)
    return std::unexpected(CmsError::unsupported("grayscale profiles can't be working spaces yet"));
  // 3.
  for (const BuiltinSpace& b : k_builtin_spaces)
    if (b.name == built->name())
      return std::unexpected(CmsError::unsupported(fmt::format("{} clashes with a built-in profile name", b.name)));
  // 4.
  if (!built->usable())
    return std::unexpected(CmsError::unsupported(fmt::format("{}: no usable transform to/from sRGB", built->name())));
  // Copied out before `built` is moved from, because the erase below and the return value still
  // need the name.
  const ProfileInfo info{built->name(), built->kind(), false};
  // 5.
  {
    auto shared = std::make_shared<const icc::IccProfile>(std::move(*built));
    const std::unique_lock lock(g_registered_lock);
    // Removing first keeps names unique; it also means that a replaced profile moves to the end of
    // the registration order.
    std::erase_if(g_registered, [&](const SharedIcc& p) { return p->name() == info.name; });
    g_registered.push_back(std::move(shared));
  }
  // 6. After the registered list is released: the proof cache is always locked first.
  detail::clear_proof_luts();
  // 7-8.
  g_generation.fetch_add(1);
  return info;
}

std::vector<ProfileInfo> profiles() {
  std::vector<ProfileInfo> out;
  for (const BuiltinSpace& b : k_builtin_spaces) out.push_back({std::string(b.name), b.kind, true});
  const std::shared_lock lock(g_registered_lock);
  for (const SharedIcc& p : g_registered) out.push_back({p->name(), p->kind(), false});
  return out;
}

Float3 naive_cmyk_to_rgb(float c, float m, float y, float k) {
  return {(1 - c) * (1 - k), (1 - m) * (1 - k), (1 - y) * (1 - k)};
}

// Inverse of naive_cmyk_to_rgb for colours in range. For (0.5, 0.25, 0.25), k is 1 − 0.5 = 0.5, c
// is (1 − 0.5 − 0.5) / 0.5 = 0, and m and y are (1 − 0.25 − 0.5) / 0.5 = 0.5.
generic::Cmyk naive_rgb_to_cmyk(const Float3& rgb) {
  const float k = 1.0f - base::max_num(base::max_num(rgb[0], rgb[1]), rgb[2]);
  // Black has no ink share left to divide by: 1 − k would be 0 here.
  if (k >= 1.0f) return {0.0f, 0.0f, 0.0f, 1.0f};
  return {(1 - rgb[0] - k) / (1 - k), (1 - rgb[1] - k) / (1 - k), (1 - rgb[2] - k) / (1 - k), k};
}

std::expected<std::vector<std::byte>, CmsError> read_profile_file(const std::string& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec) return std::unexpected(CmsError::unreadable(fmt::format("{}: {}", path, ec.message())));
  if (!std::filesystem::is_regular_file(status))
    return std::unexpected(CmsError::unreadable(fmt::format("{}: not a regular file", path)));
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) return std::unexpected(CmsError::unreadable(fmt::format("{}: {}", path, ec.message())));
  // Tested before the buffer is allocated, so the reported size cannot demand more memory than the
  // cap.
  if (size > k_max_profile_file)
    return std::unexpected(CmsError::unreadable(fmt::format("{}: larger than 64 MiB", path)));
  std::ifstream in(path, std::ios::binary);
  std::vector<std::byte> bytes(static_cast<std::size_t>(size));
  // A short read means the file shrank after its size was taken, and a byte left after it means
  // the file grew. With a size of 100, 90 bytes fail the read and 101 fail the peek. An empty file
  // passes and gives an empty vector.
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())) ||
      in.peek() != std::char_traits<char>::eof())
    return std::unexpected(CmsError::unreadable(fmt::format("{}: the file changed while it was read", path)));
  return bytes;
}

// [SECTION] Cms

std::expected<Cms, CmsError> Cms::create(const ColorSettings& settings) {
  // Both spaces must resolve before a state is returned, so there is no half-resolved Cms. The RGB
  // name is looked up first, and its error is the one reported if both are bad.
  Cms out;
  out.settings_ = settings;
  auto rgb = rgb_space(settings.rgb);
  if (!rgb) return std::unexpected(std::move(rgb.error()));
  auto cmyk = cmyk_space(settings.cmyk);
  if (!cmyk) return std::unexpected(std::move(cmyk.error()));
  out.rgb_ = std::move(*rgb);
  out.cmyk_ = std::move(*cmyk);
  return out;
}

// active() calls this while holding the active state's write lock, so it must not take any of this
// module's other locks. The settings keep their default names even if the CMYK space ends up as
// the generic press.
Cms Cms::default_state() {
  Cms out;
  out.cmyk_ = fogra39_or_generic();
  return out;
}

// RGB components are numbers in the working space; they are converted only when that space is not
// plain sRGB, and are returned unconverted if the transform fails. They are not clamped here,
// unlike gray, where an ink amount of 0.2 becomes 0.8 in all three channels.
Float3 Cms::display_rgb(const Color& color) const {
  if (const auto* rgb = std::get_if<Color::Rgb>(&color.value)) {
    const Float3 v{rgb->r, rgb->g, rgb->b};
    if (rgb_) {
      if (auto converted = rgb_->to_srgb(v, Intent::relative_colorimetric, false)) return *converted;
    }
    return v;
  }
  if (const auto* cmyk = std::get_if<Color::Cmyk>(&color.value))
    return cmyk_to_srgb_in(cmyk_, {cmyk->c, cmyk->m, cmyk->y, cmyk->k}, false, settings_.bpc);
  const float v = 1.0f - clamp_unit(std::get<Color::Gray>(color.value).k);
  return {v, v, v};
}

Float3 Cms::cmyk_to_srgb_in(const CmykSpace& space, const generic::Cmyk& cmyk, bool simulate_paper,
                            bool black_point_compensation) {
  const generic::Cmyk v = clamp_cmyk(cmyk);
  switch (space.kind) {
    case CmykSpaceKind::generic: return space.generic->to_srgb(v, simulate_paper);
    case CmykSpaceKind::icc:
      // Simulating paper needs the absolute intent, which keeps the paper's own tint instead of
      // mapping it to white. Black-point compensation is switched off with it.
      if (auto rgb = space.icc->to_srgb(v, simulate_paper ? Intent::absolute_colorimetric : Intent::relative_colorimetric,
                                        black_point_compensation && !simulate_paper))
        return *rgb;
      break;
    case CmykSpaceKind::device: break;
  }
  return naive_cmyk_to_rgb(v[0], v[1], v[2], v[3]);
}

// Unlike the opposite direction, this clamps neither its input nor its result; convert() does that
// for its callers. Device CMYK and a failed ICC transform both end at the plain formula.
generic::Cmyk Cms::srgb_to_cmyk_in(const CmykSpace& space, const Float3& srgb, Intent intent,
                                   bool black_point_compensation) {
  switch (space.kind) {
    case CmykSpaceKind::generic: return space.generic->from_srgb(srgb, intent, black_point_compensation);
    case CmykSpaceKind::icc:
      if (auto v = space.icc->from_srgb(srgb, intent, black_point_compensation); v && v->size() == 4)
        return {(*v)[0], (*v)[1], (*v)[2], (*v)[3]};
      break;
    case CmykSpaceKind::device: break;
  }
  return naive_rgb_to_cmyk(srgb);
}

generic::Cmyk Cms::srgb_to_cmyk(const Float3& srgb, Intent intent) const {
  return srgb_to_cmyk_in(cmyk_, srgb, intent, settings_.bpc);
}

Float3 Cms::cmyk_to_srgb(const generic::Cmyk& cmyk, bool simulate_paper) const {
  return cmyk_to_srgb_in(cmyk_, cmyk, simulate_paper, settings_.bpc);
}

// CMYK passes through as it is, and gray goes to the black ink alone, so neither is separated
// again into four inks. The intent therefore matters only for RGB, which goes through display
// sRGB.
generic::Cmyk Cms::to_cmyk(const Color& color, Intent intent) const {
  if (const auto* cmyk = std::get_if<Color::Cmyk>(&color.value)) return {cmyk->c, cmyk->m, cmyk->y, cmyk->k};
  if (const auto* gray = std::get_if<Color::Gray>(&color.value)) return {0.0f, 0.0f, 0.0f, gray->k};
  return srgb_to_cmyk(display_rgb(color), intent);
}

// The generic and ICC spaces go to Lab directly, so ink colours are not first squeezed through
// sRGB. Only device CMYK, or a transform that fails, takes the sRGB route.
Lab Cms::cmyk_to_lab(const generic::Cmyk& cmyk) const {
  const generic::Cmyk v = clamp_cmyk(cmyk);
  switch (cmyk_.kind) {
    case CmykSpaceKind::generic: return cmyk_.generic->to_lab_rel(v);
    case CmykSpaceKind::icc:
      if (auto lab = cmyk_.icc->to_lab(v)) return *lab;
      break;
    case CmykSpaceKind::device: break;
  }
  return srgb_to_lab(naive_cmyk_to_rgb(v[0], v[1], v[2], v[3]));
}

Lab Cms::lab(const Color& color) const {
  if (const auto* cmyk = std::get_if<Color::Cmyk>(&color.value))
    return cmyk_to_lab({cmyk->c, cmyk->m, cmyk->y, cmyk->k});
  return srgb_to_lab(display_rgb(color));
}

// The variant index is cast to ColorModel, so the enum must list the models in the order of the
// variant's alternatives. A colour already in the target model is only clamped, and the intent
// reaches the CMYK branch alone.
Color Cms::convert(const Color& color, ColorModel target, Intent intent) const {
  // Every component answered lies in 0 to 1: the plain paths give RGB outside it (cyan's red
  // is below 0), which is no colour of the target.
  // 1.
  const auto model = static_cast<ColorModel>(color.value.index());
  if (model == target) return clamped(color);
  switch (target) {
    case ColorModel::rgb: {
      // 2.
      Float3 v = display_rgb(color);
      // display_rgb answers in sRGB, but an RGB colour holds working-space numbers, so the value
      // must be mapped back into that space.
      if (rgb_) {
        if (auto w = rgb_->from_srgb(v, Intent::relative_colorimetric, false); w && w->size() == 3)
          v = {(*w)[0], (*w)[1], (*w)[2]};
      }
      return Color::rgb(clamp_unit(v[0]), clamp_unit(v[1]), clamp_unit(v[2]));
    }
    case ColorModel::cmyk: {
      // 3.
      const generic::Cmyk v = clamp_cmyk(to_cmyk(color, intent));
      return Color::cmyk(v[0], v[1], v[2], v[3]);
    }
    case ColorModel::gray: {
      // 4.
      const Float3 srgb = xyz_to_srgb(lab_to_xyz({lab(color).l, 0.0f, 0.0f}));
      // Only lightness is kept, so the three channels agree apart from rounding and one of them is
      // enough. White has L 100, which gives a channel of 1 and a gray of 0.
      return Color::gray(clamp_unit(1.0f - srgb[1]));
    }
  }
  return color;
}

// For an ICC space the error is the colour difference between the displayed colour and the same
// colour after a trip into the inks and back to Lab. CMYK and gray colours, device CMYK and failed
// transforms all report 0, which out_of_gamut reads as in gamut.
float Cms::gamut_error(const Color& color) const {
  if (!std::holds_alternative<Color::Rgb>(color.value)) return 0.0f;
  const Float3 display = display_rgb(color);
  const Lab lab1 = srgb_to_lab(display);
  switch (cmyk_.kind) {
    case CmykSpaceKind::generic: return cmyk_.generic->gamut_error(lab1);
    case CmykSpaceKind::device: return 0.0f;
    case CmykSpaceKind::icc: {
      const auto device = cmyk_.icc->from_srgb(display, Intent::relative_colorimetric, false);
      if (!device) return 0.0f;
      const auto lab2 = cmyk_.icc->to_lab(*device);
      return lab2 ? delta_e2000(lab1, *lab2) : 0.0f;
    }
  }
  return 0.0f;
}

bool Cms::out_of_gamut(const Color& color) const {
  return gamut_error(color) > 2.0f;
}

std::shared_ptr<const cms::Profile> Cms::cmyk_icc_profile() const {
  switch (cmyk_.kind) {
    case CmykSpaceKind::icc: return cmyk_.icc->profile();
    case CmykSpaceKind::device: return nullptr;
    case CmykSpaceKind::generic: return icc_out::settings_profile();
  }
  return nullptr;
}

namespace detail {

OutputIntent icc_output_intent(const icc::IccProfile& space, bool fogra39_fitted) {
  // The bytes are always those of the profile this state resolved; FOGRA39 is claimed only when
  // that profile is the fitted one. A stand-in is a custom condition under its own description,
  // so that nothing presents it as FOGRA39.
  const cms::Profile& profile = *space.profile();
  if (space.name() == k_fogra39_space) {
    if (fogra39_fitted) return OutputIntent{space.name(), profile.to_bytes(), "FOGRA39"};
    return OutputIntent{profile.description, profile.to_bytes(), "Custom"};
  }
  return OutputIntent{space.name(), profile.to_bytes(), "Custom"};
}

}  // namespace detail

// Device CMYK has no profile of its own, so it shares the generic press's bytes and name here,
// although cmyk_icc_profile answers null for it.
std::expected<OutputIntent, CmsError> Cms::output_intent() const {
  if (cmyk_.kind == CmykSpaceKind::icc) {
    const bool fitted = cmyk_.icc->name() == k_fogra39_space && cms::builtin::fogra39_is_fitted();
    return detail::icc_output_intent(*cmyk_.icc, fitted);
  }
  auto bytes = icc_out::generic_cmyk_icc();
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return OutputIntent{std::string(k_generic_cmyk_space), std::move(*bytes), "Custom"};
}

// [SECTION] The active state

std::shared_ptr<const Cms> active() {
  {
    const std::shared_lock lock(g_active_lock);
    if (g_active) return g_active;
  }
  const std::unique_lock lock(g_active_lock);
  // Tested again because another thread may have installed a state between the two locks; without
  // the test, that state would be overwritten by the default.
  if (!g_active) g_active = std::make_shared<const Cms>(Cms::default_state());
  return g_active;
}

ColorSettings active_settings() {
  return active()->settings();
}

// The new state is built before anything shared changes, so a failure leaves the old one in place.
// The comparison goes through active(), which installs the default state if there is none, so
// setting the default settings first does not count as a change.
std::expected<void, CmsError> set_active(const ColorSettings& settings) {
  // 1.
  auto built = Cms::create(settings);
  if (!built) return std::unexpected(std::move(built.error()));
  // 2.
  const bool differs = !(active()->settings() == settings);
  // 3.
  g_rgb_is_srgb.store(built->rgb() == nullptr);
  // Both flags are taken from `built` before it is moved from below.
  g_cmyk_is_device.store(built->cmyk().kind == CmykSpaceKind::device);
  // 4.
  auto shared = std::make_shared<const Cms>(std::move(*built));
  {
    const std::unique_lock lock(g_active_lock);
    g_active = std::move(shared);
  }
  // 5. After the swap, so that a reader seeing the new value finds the new state.
  if (differs) g_generation.fetch_add(1);
  return {};
}

std::uint64_t generation() {
  return g_generation.load();
}
bool rgb_is_srgb() {
  // The relaxed load orders nothing else, so the flag may briefly disagree with the active state.
  // Code that needs the two to match should ask one active() state instead.
  return g_rgb_is_srgb.load(std::memory_order_relaxed);
}
bool cmyk_is_device() {
  return g_cmyk_is_device.load(std::memory_order_relaxed);
}

}  // namespace vt::color
