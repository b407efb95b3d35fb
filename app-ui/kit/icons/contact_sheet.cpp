// The contact sheet: every icon at 48 and 20 points, drawn by the icon painter through Cairo into
// one PNG with its name under it, for a person to review the drawings.
//
//   vt_icons_contact_sheet [out.png]      (default: icons.png)

#include <cairo.h>

#include <cstdio>
#include <string>

#include "app-ui/kit/icons/icons.h"
#include "app-ui/kit/icons/tests/cairo_replay.h"

int main(int argc, char** argv) {
  using namespace vt;
  const std::string out = argc > 1 ? argv[1] : "icons.png";
  constexpr int k_columns = 10, k_cell_w = 110, k_cell_h = 86;
  const auto names = app_ui::icons::names();
  const int rows = static_cast<int>((names.size() + k_columns - 1) / k_columns);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, k_columns * k_cell_w, rows * k_cell_h);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  app_ui::icons::CairoTarget target(cr);
  ui::Painter painter(target, 1.0f, {{0, 0}, {float(k_columns * k_cell_w), float(rows * k_cell_h)}});
  constexpr ui::Premul k_ink{40, 40, 40, 255};
  for (std::size_t i = 0; i < names.size(); ++i) {
    const float x = float(int(i) % k_columns * k_cell_w), y = float(int(i) / k_columns * k_cell_h);
    // The cell's squares: the large one and the size the panels use.
    cairo_set_source_rgba(cr, 0, 0, 0, 0.06);
    cairo_rectangle(cr, x + 10, y + 6, 48, 48);
    cairo_rectangle(cr, x + 70, y + 20, 20, 20);
    cairo_fill(cr);
    cairo_select_font_face(cr, "Source Sans 3", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    app_ui::icons::paint(painter, {{x + 10, y + 6}, {x + 58, y + 54}}, names[i], k_ink);
    app_ui::icons::paint(painter, {{x + 70, y + 20}, {x + 90, y + 40}}, names[i], k_ink);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 8.5);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    cairo_move_to(cr, x + 6, y + 72);
    cairo_show_text(cr, std::string(names[i]).c_str());
  }
  cairo_destroy(cr);
  const bool ok = cairo_surface_write_to_png(surface, out.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  if (!ok) {
    std::fprintf(stderr, "could not write %s\n", out.c_str());
    return 1;
  }
  std::printf("%zu icons in %s\n", names.size(), out.c_str());
  return 0;
}
