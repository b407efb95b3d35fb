#include "ui/font_atlas.h"

#include <imgui.h>
#include <imgui_freetype.h>

#include <cmath>
#include <cstdio>
#include <limits>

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

}  // namespace

bool FontAtlas::try_build(ImFontAtlas& atlas, const FontDefinitions& definitions, std::span<const FontSize> sizes,
                          float pixels_per_point, bool first_faces_only) {
  atlas.Clear();
  baked_.clear();
  ranges_.clear();
  // One list per distinct limit: most faces share the unlimited one. Moving a list keeps its buffer,
  // so the pointers ImGui holds stay valid as lists are added.
  std::vector<std::pair<const std::vector<CharRange>*, std::size_t>> lists;
  const auto ranges_for = [&](const std::vector<CharRange>& only) -> const std::vector<std::uint16_t>& {
    for (const auto& [limit, at] : lists)
      if (*limit == only) return ranges_[at];
    lists.emplace_back(&only, ranges_.size());
    ranges_.push_back(glyphs_->ranges(only));
    return ranges_.back();
  };
  atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
  atlas.FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;
  for (const FontSize& size : sizes) {
    BakedFont baked{size, nullptr};
    const auto family = definitions.families.find(size.family);
    const float pixels = size.points * pixels_per_point;
    if (family != definitions.families.end() && pixels > 0.0f && std::isfinite(pixels)) {
      for (const std::string& name : family->second) {
        const auto file = definitions.data.find(name);
        if (file == definitions.data.end() || file->second.bytes.empty() ||
            file->second.bytes.size() > std::size_t(std::numeric_limits<int>::max()))
          continue;
        ImFontConfig config;
        config.FontData = const_cast<std::byte*>(file->second.bytes.data());
        config.FontDataSize = int(file->second.bytes.size());
        // The bytes belong to the definitions, shared by every size and family that uses them.
        config.FontDataOwnedByAtlas = false;
        config.FontNo = int(file->second.index);
        config.SizePixels = pixels;
        config.GlyphOffset.y = std::round(file->second.y_offset * pixels);
        config.OversampleH = config.OversampleV = 1;
        const std::vector<std::uint16_t>& ranges = ranges_for(file->second.only);
        // A face that may serve none of the characters adds nothing.
        if (ranges.size() < 2 && baked.font) continue;
        config.GlyphRanges = reinterpret_cast<const ImWchar*>(ranges.data());
        config.MergeMode = baked.font != nullptr;
        std::snprintf(config.Name, sizeof config.Name, "%s %.1f", name.c_str(), double(size.points));
        ImFont* font = atlas.AddFont(&config);
        if (!baked.font) baked.font = font;
        if (first_faces_only) break;
      }
    }
    baked_.push_back(baked);
  }
  if (atlas.Fonts.empty()) return false;
  return atlas.Build();
}

AtlasFigures FontAtlas::build(ImFontAtlas& atlas, const FontDefinitions& definitions, std::span<const FontSize> sizes,
                              const GlyphSet& glyphs, float pixels_per_point) {
  static_assert(sizeof(ImWchar) == sizeof(std::uint16_t), "ImGui is built with 16-bit characters");
  glyphs_ = &glyphs;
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
