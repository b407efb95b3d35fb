/*
 * Gives a parsed ICC profile a name and a kind and converts colours through transforms built on
 * demand. Profiles enter through from_profile, which refuses colour spaces other than RGB, CMYK
 * and Gray; from_bytes parses first, and the builtin functions pass in ready ones. A conversion
 * picks the cache cell for its direction and settings, fills it once with build and runs the
 * transform through eval. A transform that can't be built stays in its cell as a null pointer,
 * which eval reports as an empty result, so the failure is not retried.
 */
#include "color/icc.h"

#include <cmath>
#include <mutex>

#include <fmt/format.h>

#include "base/utf8.h"

namespace vt::color::icc {
namespace {

constexpr std::size_t k_cells = 8;  // four intents, compensation off and on

// Each intent takes two neighbouring cells: value 1 with compensation on gives 3. A new intent
// needs a larger k_cells, or the at() lookups will throw.
std::size_t cell_index(Intent intent, bool black_point_compensation) {
  return static_cast<std::size_t>(intent) * 2 + (black_point_compensation ? 1 : 0);
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f || c == 0x3000;
}

/// NULs and Unicode white space off both ends, in any mix: a description made only of padding
/// leaves nothing, however the padding interleaves.
std::string trimmed_description(std::string_view text) {
  // Both kinds of padding are tested together, since trimming one and then the other would leave a
  // remainder when they alternate.
  const auto is_padding = [](char32_t c) { return c == 0 || is_white_space(c); };
  std::size_t begin = 0;
  while (begin < text.size()) {
    const auto d = base::utf8::decode(text, begin);
    if (!is_padding(d.code_point)) break;
    begin += d.length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Steps back by whole code points, because several of the white-space characters take more
    // than one byte in UTF-8.
    const std::size_t start = base::utf8::prev_boundary(text, end);
    if (!is_padding(base::utf8::decode(text, start).code_point)) break;
    end = start;
  }
  return std::string(text.substr(begin, end - begin));
}

// Missing channels become 0 and surplus ones are dropped, so two values for a CMYK profile arrive
// as those two followed by 0, 0. Callers thus never fail merely for passing the wrong number of
// values.
std::vector<float> fitted(std::span<const float> values, std::size_t channels) {
  std::vector<float> v(channels, 0.0f);
  std::copy_n(values.begin(), std::min(values.size(), channels), v.begin());
  return v;
}

}  // namespace

// A once_flag can be neither copied nor moved, so the cells live behind a pointer, which lets the
// profile itself move. A moved-from profile has no cells left and must not be asked to convert.
struct IccProfile::Cells {
  struct Cell {
    std::once_flag once;
    std::shared_ptr<const cms::Transform> transform;
  };
  std::array<Cell, k_cells> to_srgb;
  std::array<Cell, k_cells> from_srgb;
  Cell to_lab;
};

IccProfile::IccProfile(std::string name, ProfileKind kind, std::shared_ptr<const cms::Profile> profile)
    : name_(std::move(name)), kind_(kind), profile_(std::move(profile)), cells_(std::make_unique<Cells>()) {}
// Defaulted here, after Cells is complete, because destroying the unique_ptr needs the full type.
IccProfile::IccProfile(IccProfile&&) noexcept = default;
IccProfile& IccProfile::operator=(IccProfile&&) noexcept = default;
IccProfile::~IccProfile() = default;

std::expected<IccProfile, CmsError> IccProfile::from_bytes(std::optional<std::string> name,
                                                           std::span<const std::byte> bytes) {
  auto parsed = cms::Profile::parse(bytes);
  if (!parsed) return std::unexpected(CmsError::invalid_profile(parsed.error().display()));
  return from_profile(std::move(name), std::make_shared<const cms::Profile>(std::move(*parsed)));
}

std::expected<IccProfile, CmsError> IccProfile::from_profile(std::optional<std::string> name,
                                                             std::shared_ptr<const cms::Profile> profile) {
  // 1.
  ProfileKind kind;
  // The pointer is dereferenced at once, so it must not be null. The kind fixed here later decides
  // the channel count that every conversion passes to eval.
  switch (profile->color_space.kind) {
    case cms::ColorSpaceKind::rgb: kind = ProfileKind::rgb; break;
    case cms::ColorSpaceKind::cmyk: kind = ProfileKind::cmyk; break;
    case cms::ColorSpaceKind::gray: kind = ProfileKind::gray; break;
    default:
      return std::unexpected(CmsError::unsupported(
          fmt::format("profile colour space {} is not RGB, CMYK or Gray", profile->color_space.name())));
  }
  // 2.
  // A name given, even an empty one, is kept; only a description that trims to nothing is replaced.
  std::string chosen = name ? std::move(*name) : trimmed_description(profile->description);
  if (!name && chosen.empty()) chosen = fmt::format("Untitled {} profile", debug_name(kind));
  // 3.
  return IccProfile(std::move(chosen), kind, std::move(profile));
}

std::size_t IccProfile::channels() const {
  switch (kind_) {
    case ProfileKind::rgb: return 3;
    case ProfileKind::cmyk: return 4;
    case ProfileKind::gray: return 1;
  }
  return 0;
}

// Converts from the profile to sRGB. Threads asking for the same cell wait for one build, and
// afterwards the pointer is only read, so no lock is needed. If the build throws, the flag stays
// unset and the next call tries again; a null result, by contrast, is kept. The returned
// shared_ptr keeps the transform alive independently of the profile.
std::shared_ptr<const cms::Transform> IccProfile::to_xf(Intent intent, bool black_point_compensation) const {
  Cells::Cell& cell = cells_->to_srgb.at(cell_index(intent, black_point_compensation));
  std::call_once(cell.once, [&] {
    cell.transform = build(*profile_, cms::builtin::srgb(), intent, black_point_compensation);
  });
  return cell.transform;
}

std::shared_ptr<const cms::Transform> IccProfile::inverse_xf(Intent intent, bool black_point_compensation) const {
  Cells::Cell& cell = cells_->from_srgb.at(cell_index(intent, black_point_compensation));
  std::call_once(cell.once, [&] {
    // Same scheme as to_xf with source and destination exchanged; the cells are separate because a
    // transform runs one way only.
    cell.transform = build(cms::builtin::srgb(), *profile_, intent, black_point_compensation);
  });
  return cell.transform;
}

// One cell is enough, as the intent and compensation are fixed.
std::shared_ptr<const cms::Transform> IccProfile::lab_xf() const {
  Cells::Cell& cell = cells_->to_lab;
  std::call_once(cell.once, [&] {
    cell.transform =
        build(*profile_, cms::builtin::profile(cms::Builtin::lab_d50), Intent::relative_colorimetric, false);
  });
  return cell.transform;
}

// Builds and caches both directions for one setting, so the first call can be slow. A true result
// does not cover the other intents, whose transforms may still be null.
bool IccProfile::usable() const {
  return to_xf(Intent::relative_colorimetric, false) != nullptr &&
         inverse_xf(Intent::relative_colorimetric, false) != nullptr;
}

std::optional<Float3> IccProfile::to_srgb(std::span<const float> values, Intent intent,
                                          bool black_point_compensation) const {
  // The temporary shared_ptr lives until the end of the full expression, so the raw pointer stays
  // valid throughout eval.
  const auto out = eval(to_xf(intent, black_point_compensation).get(), fitted(values, channels()), 3);
  if (!out || out->size() != 3) return std::nullopt;
  return Float3{(*out)[0], (*out)[1], (*out)[2]};
}

std::optional<std::vector<float>> IccProfile::from_srgb(const Float3& srgb, Intent intent,
                                                        bool black_point_compensation) const {
  return eval(inverse_xf(intent, black_point_compensation).get(), srgb, channels());
}

std::optional<Lab> IccProfile::to_lab(std::span<const float> values) const {
  const auto out = eval(lab_xf().get(), fitted(values, channels()), 3);
  if (!out) return std::nullopt;
  // Undoes the 0..1 encoding of Lab. L = 50 arrives as 0.5, but a neutral a or b arrives as 128 /
  // 255, about 0.502; 0.5 itself decodes to -0.5.
  return Lab{100.0f * (*out)[0], 255.0f * (*out)[1] - 128.0f, 255.0f * (*out)[2] - 128.0f};
}

std::shared_ptr<const cms::Transform> build(const cms::Profile& source, const cms::Profile& destination,
                                            Intent intent, bool black_point_compensation) {
  cms::TransformOptions options;
  options.black_point_compensation = black_point_compensation;
  options.exact_float = true;
  options.intent = intent;
  auto t = cms::Transform::with_options(source, destination, options);
  // The reason for the failure is dropped here; callers see only the null pointer.
  if (!t) return nullptr;
  return std::make_shared<const cms::Transform>(std::move(*t));
}

std::optional<std::vector<float>> eval(const cms::Transform* transform, std::span<const float> in,
                                       std::size_t outputs) {
  // Checks the sizes before running, so a transform whose channel counts differ from the caller's
  // yields an empty result.
  if (transform == nullptr || in.size() != transform->inputs() || outputs != transform->outputs())
    return std::nullopt;
  std::vector<float> out(outputs, 0.0f);
  if (!transform->eval(in, out)) return std::nullopt;
  // One infinite or NaN channel rejects the whole result, so callers never receive a partly usable
  // colour.
  for (const float v : out)
    if (!std::isfinite(v)) return std::nullopt;
  return out;
}

// Passing a name means from_profile keeps it as it is and never consults the profile's own
// description.
std::expected<IccProfile, CmsError> builtin(std::string name, cms::Builtin member) {
  return IccProfile::from_profile(std::move(name), std::make_shared<const cms::Profile>(cms::builtin::profile(member)));
}

// Names must match exactly, including case and spacing. An unknown name and a profile that fails
// to build both give an empty result, so the caller can't tell them apart.
std::optional<IccProfile> builtin_rgb(std::string_view name) {
  struct Entry {
    std::string_view name;
    cms::Builtin member;
  };
  static constexpr Entry k_entries[] = {{"sRGB IEC61966-2.1", cms::Builtin::srgb},
                                        {"Display P3", cms::Builtin::display_p3},
                                        {"Adobe RGB (1998) compatible", cms::Builtin::adobe_rgb},
                                        {"ProPhoto RGB", cms::Builtin::pro_photo}};
  for (const Entry& e : k_entries)
    if (e.name == name) {
      auto p = builtin(std::string(e.name), e.member);
      if (p) return std::move(*p);
      return std::nullopt;
    }
  return std::nullopt;
}

std::expected<IccProfile, CmsError> coated_fogra39() {
  return builtin(std::string(k_fogra39_name), cms::Builtin::coated_fogra39);
}

}  // namespace vt::color::icc
