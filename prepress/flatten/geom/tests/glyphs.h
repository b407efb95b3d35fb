/*
 * Loads one character's unscaled outline from a fixed font file and replays it through FreeType's
 * decomposition callbacks into a path in page units. Failure at any step leaves the result empty,
 * and the library and face are released on the way out.
 */
#pragma once
// Glyph outlines of DejaVu Sans as test shapes, read through FreeType.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <optional>
#include <string_view>

#include "geom/bezpath.h"

namespace vt::prepress::flatten::geom::testing {

inline constexpr const char* k_dejavu_sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

/// The outline of `ch` at `size` points with its origin at `origin` (y down, as on the page); none
/// when the font cannot be read.
inline std::optional<::vt::geom::BezPath> glyph(char32_t ch, double size, ::vt::geom::Point origin) {
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) != 0) return std::nullopt;
  FT_Face face = nullptr;
  std::optional<::vt::geom::BezPath> result;
  if (FT_New_Face(lib, k_dejavu_sans, 0, &face) == 0) {
    if (FT_Load_Char(face, ch, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0) {
      // Handed to the callbacks as their `user` pointer, because lambdas used as C function
      // pointers cannot capture. Font units are scaled by size over em, so at size 60 and an em of
      // 2048 a unit is about 0.029. Subtracting y turns the font's upward axis into the page's
      // downward one.
      struct Ctx {
        ::vt::geom::BezPath path;
        double scale;
        ::vt::geom::Point origin;
        bool open = false;
        ::vt::geom::Point at(const FT_Vector* v) const { return {origin.x + v->x * scale, origin.y - v->y * scale}; }
      } ctx{{}, size / face->units_per_EM, origin};
      FT_Outline_Funcs funcs{};
      // FreeType does not announce the end of a contour, so the next move closes the previous one,
      // and the last is closed after decomposition.
      funcs.move_to = [](const FT_Vector* to, void* user) {
        auto* c = static_cast<Ctx*>(user);
        if (c->open) c->path.close_path();
        c->path.move_to(c->at(to));
        c->open = true;
        return 0;
      };
      funcs.line_to = [](const FT_Vector* to, void* user) {
        auto* c = static_cast<Ctx*>(user);
        c->path.line_to(c->at(to));
        return 0;
      };
      funcs.conic_to = [](const FT_Vector* ctrl, const FT_Vector* to, void* user) {
        auto* c = static_cast<Ctx*>(user);
        c->path.quad_to(c->at(ctrl), c->at(to));
        return 0;
      };
      funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        auto* c = static_cast<Ctx*>(user);
        c->path.curve_to(c->at(c1), c->at(c2), c->at(to));
        return 0;
      };
      if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &ctx) == 0) {
        if (ctx.open) ctx.path.close_path();
        result = std::move(ctx.path);
      }
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(lib);
  return result;
}

}  // namespace vt::prepress::flatten::geom::testing
