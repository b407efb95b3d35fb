#include "ui/font_atlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <imgui.h>
#include <imgui_freetype.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>

#include "base/log.h"
#include "base/utf8.h"

namespace vt::ui {

bool GlyphSet::add(char32_t c) {
  // A zero would end ImGui's range list early.
  if (c == 0 || c >= k_size || bits_.test(c)) return false;
  bits_.set(c);
  ++count_;
  return true;
}

bool GlyphSet::add(std::string_view utf8) {
  bool added = false;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const unsigned char byte = static_cast<unsigned char>(utf8[pos]);
    if (byte < 0x80) {
      added |= add(char32_t(byte));
      ++pos;
      continue;
    }
    const base::utf8::Decoded d = base::utf8::decode(utf8, pos);
    // An ill-formed sequence decodes as U+FFFD, which is a character of the set anyway.
    added |= add(d.code_point);
    pos += d.length > 0 ? d.length : 1;
  }
  return added;
}

bool FontFile::serves(char32_t c) const noexcept {
  if (only.empty()) return true;
  for (const CharRange& r : only)
    if (c >= r.first && c <= r.last) return true;
  return false;
}

std::vector<char32_t> GlyphSet::characters() const {
  std::vector<char32_t> out;
  out.reserve(count_);
  for (std::size_t c = 1; c < k_size; ++c)
    if (bits_.test(c)) out.push_back(char32_t(c));
  return out;
}

std::vector<std::uint16_t> GlyphSet::ranges(std::span<const CharRange> within) const {
  const auto in = [&](std::size_t c) {
    if (!bits_.test(c)) return false;
    if (within.empty()) return true;
    for (const CharRange& r : within)
      if (c >= r.first && c <= r.last) return true;
    return false;
  };
  std::vector<std::uint16_t> out;
  for (std::size_t c = 1; c < k_size; ++c) {
    if (!in(c)) continue;
    std::size_t end = c;
    while (end + 1 < k_size && in(end + 1)) ++end;
    out.push_back(std::uint16_t(c));
    out.push_back(std::uint16_t(end));
    c = end;
  }
  out.push_back(0);
  return out;
}

namespace {

constexpr std::string_view k_log_target = "vellumtrove::fonts";

/// The face's ascender to descender height in ems, which the atlas's FreeType builder makes the
/// size asked for; nothing when FreeType cannot open the face or it is not scalable.
std::optional<double> height_in_ems(const FontFile& file) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return std::nullopt;
  std::optional<double> out;
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(file.bytes.data()), FT_Long(file.bytes.size()),
                         FT_Long(file.index), &face) == 0) {
    const double height = double(face->ascender) - double(face->descender);
    if (FT_IS_SCALABLE(face) && face->units_per_EM > 0 && height > 0.0) out = height / face->units_per_EM;
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return out;
}

}  // namespace

std::vector<FontAtlas::Part> FontAtlas::plan(const FontDefinitions& definitions, const std::vector<std::string>& family,
                                             bool first_face_only) {
  std::vector<Part> parts;
  std::vector<char32_t> remaining = characters_, mine, rest;
  for (const std::string& name : family) {
    const auto found = definitions.data.find(name);
    if (found == definitions.data.end()) continue;
    const FontFile& file = found->second;
    if (file.bytes.empty() || file.bytes.size() > std::size_t(std::numeric_limits<int>::max())) continue;
    mine.clear();
    rest.clear();
    for (char32_t c : remaining) {
      const bool takes = file.serves(c) && (!file.covers || file.covers(c));
      (takes ? mine : rest).push_back(c);
      // Without a coverage answer the character stays for the faces after this one as well.
      if (takes && !file.covers) rest.push_back(c);
    }
    // A face after the first that would add no glyph is not opened at all.
    if (mine.empty() && !parts.empty()) continue;
    std::vector<std::uint16_t> ranges;
    for (std::size_t i = 0; i < mine.size();) {
      std::size_t j = i;
      while (j + 1 < mine.size() && mine[j + 1] == mine[j] + 1) ++j;
      ranges.push_back(std::uint16_t(mine[i]));
      ranges.push_back(std::uint16_t(mine[j]));
      i = j + 1;
    }
    ranges.push_back(0);
    // Moving a list keeps its buffer, so the pointers ImGui holds stay valid as lists are added.
    ranges_.push_back(std::move(ranges));
    parts.push_back({&name, &file, ranges_.size() - 1});
    remaining.swap(rest);
    if (first_face_only) break;
  }
  return parts;
}

bool FontAtlas::try_build(ImFontAtlas& atlas, const FontDefinitions& definitions, std::span<const FontSize> sizes,
                          float pixels_per_point, bool first_faces_only) {
  atlas.Clear();
  baked_.clear();
  ranges_.clear();
  atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
  atlas.FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;
  // A family's chain is worked out once for all its sizes.
  std::map<std::string_view, std::vector<Part>> plans;
  // The size each face of a family is baked at as a share of the family's. The builder sizes a
  // face by its ascender to descender height: a fallback taller than the first face in ems (the
  // Arabic faces are half as tall again) would draw its letters smaller, so each is baked with
  // its em as large as the first face's.
  std::map<std::string_view, std::vector<float>> factors;
  for (const FontSize& size : sizes) {
    BakedFont baked{size, nullptr};
    const auto family = definitions.families.find(size.family);
    const float pixels = size.points * pixels_per_point;
    if (family != definitions.families.end() && pixels > 0.0f && std::isfinite(pixels)) {
      auto known = plans.find(family->first);
      if (known == plans.end()) {
        known = plans.emplace(family->first, plan(definitions, family->second, first_faces_only)).first;
        std::vector<float>& shares = factors[family->first];
        const std::optional<double> first =
            known->second.empty() ? std::nullopt : height_in_ems(*known->second.front().file);
        for (const Part& part : known->second) {
          const std::optional<double> own = &part == &known->second.front() ? first : height_in_ems(*part.file);
          shares.push_back(first && own ? float(*own / *first) : 1.0f);
        }
      }
      const std::vector<float>& shares = factors[family->first];
      for (std::size_t i = 0; i < known->second.size(); ++i) {
        const Part& part = known->second[i];
        ImFontConfig config;
        config.FontData = const_cast<std::byte*>(part.file->bytes.data());
        config.FontDataSize = int(part.file->bytes.size());
        // The bytes belong to the definitions, shared by every size and family that uses them. An
        // atlas copies the bytes of every face and size it does not own (27 MB for one language),
        // so it is told it owns them until it has built, then told it does not (`disown`).
        config.FontDataOwnedByAtlas = true;
        config.FontNo = int(part.file->index);
        config.SizePixels = pixels * shares[i];
        config.GlyphOffset.y = std::round(part.file->y_offset * pixels);
        config.OversampleH = config.OversampleV = 1;
        config.GlyphRanges = reinterpret_cast<const ImWchar*>(ranges_[part.ranges].data());
        config.MergeMode = baked.font != nullptr;
        std::snprintf(config.Name, sizeof config.Name, "%s %.1f", part.name->c_str(), double(size.points));
        ImFont* font = atlas.AddFont(&config);
        if (!baked.font) baked.font = font;
      }
    }
    baked_.push_back(baked);
  }
  if (atlas.Fonts.empty()) return false;
  const bool built = atlas.Build();
  // Before anything can clear the atlas, which would free what it owns.
  for (ImFontConfig& config : atlas.ConfigData) config.FontDataOwnedByAtlas = false;
  return built;
}

AtlasFigures FontAtlas::build(ImFontAtlas& atlas, const FontDefinitions& definitions, std::span<const FontSize> sizes,
                              const GlyphSet& glyphs, float pixels_per_point) {
  static_assert(sizeof(ImWchar) == sizeof(std::uint16_t), "ImGui is built with 16-bit characters");
  characters_ = glyphs.characters();
  if (!try_build(atlas, definitions, sizes, pixels_per_point, false)) {
    base::log(base::LogLevel::warn, k_log_target, "a fallback font could not be baked; using the first faces alone");
    if (!try_build(atlas, definitions, sizes, pixels_per_point, true)) {
      base::log(base::LogLevel::warn, k_log_target, "the interface fonts could not be baked; using the toolkit's own");
      atlas.Clear();
      baked_.clear();
      atlas.FontBuilderIO = nullptr;
      atlas.AddFontDefault();
      atlas.Build();
    }
  }
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  atlas.GetTexDataAsRGBA32(&pixels, &w, &h);
  AtlasFigures figures{w, h, std::size_t(w) * std::size_t(h) * 4, 0};
  for (const ImFont* font : atlas.Fonts) figures.glyphs += std::size_t(font->Glyphs.Size);
  return figures;
}

ImFont* FontAtlas::nearest(std::string_view family, float points) const {
  ImFont* best = nullptr;
  float distance = std::numeric_limits<float>::infinity();
  for (const BakedFont& b : baked_) {
    if (b.size.family != family || !b.font) continue;
    const float d = std::fabs(b.size.points - points);
    if (d < distance) {
      distance = d;
      best = b.font;
    }
  }
  return best;
}

}  // namespace vt::ui
