#pragma once
// What the page reader's tests share: reading a PDF's page, small pages, files of this process and
// test, and the list drawn on the shade canvas against mutool's render.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cairo-pdf.h>
#include <cairo.h>
#include <fmt/format.h>

#include <cstdio>
#include <expected>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/tests/tool_run.h"
#include "pdfread/tests/pdf_fixtures.h"
#include "prepress/flatten/pdf/inks.h"
#include "prepress/flatten/pdf/reader.h"
#include "prepress/flatten/shade/canvas.h"

namespace vt::prepress::flatten::pdf::test_kit {

using ::vt::geom::BezPath;
using ::vt::geom::PathElKind;
using Result = std::expected<std::pair<DisplayList, ReadReport>, ReadError>;

inline std::vector<std::uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

inline Result read_pdf(const std::string& pdf, const ReadOptions& options = {}, std::uint32_t index = 0) {
  const auto bytes = bytes_of(pdf);
  auto doc = open_for_reading(bytes);
  if (!doc) return std::unexpected(doc.error());
  auto color = read_color(*doc, index, options.fallback);
  if (!color) return std::unexpected(color.error());
  return read_page_in(*doc, index, options, std::move(*color));
}

// A one-page PDF: the page's resources and further objects numbered from 5.
inline std::string page(const std::string& content, const std::string& resources = "<< >>",
                 const std::vector<std::string>& extra = {}, const std::string& page_extra = "") {
  return test_pdf::one_page(content, 200, 100, page_extra, resources, extra);
}

/// An indirect stream object of `dict`'s entries and `content`.
inline std::string stream_object(const std::string& dict, const std::string& content) {
  return fmt::format("<< {} /Length {} >>\nstream\n{}\nendstream", dict, content.size(), content);
}

/// A coloured tiling pattern of 100-unit cells, drawing `content`.
inline std::string tiling_cell(const std::string& content) {
  return stream_object(
      "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 100 100] /XStep 100 /YStep 100 /Resources << >>",
      content);
}

inline void fills_of(const std::vector<Item>& items, std::vector<const FillItem*>& out) {
  for (const auto& it : items) {
    if (const auto* f = std::get_if<FillItem>(&it)) out.push_back(f);
    else if (const auto* g = std::get_if<GroupItem>(&it)) fills_of(g->items, out);
  }
}

inline std::size_t subpaths(const BezPath& p) {
  std::size_t n = 0;
  for (const auto& el : p.elements()) n += el.kind == PathElKind::move_to;
  return n;
}

inline std::vector<float> floats(const std::string& s) {
  std::vector<float> out;
  std::istringstream in(s);
  for (float v; in >> v;) out.push_back(v);
  return out;
}

// A file of this process and test under the temporary directory.
inline std::filesystem::path temp_path(const std::string& name) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return std::filesystem::path(::testing::TempDir()) /
         fmt::format("flatten-pdf-{}-{}-{}-{}", ::getpid(), info->test_suite_name(), info->name(), name);
}

inline std::string write_temp(const std::string& name, const std::string& contents) {
  const auto path = temp_path(name);
  std::ofstream(path, std::ios::binary) << contents;
  return path.string();
}

// mutool's CMYK render of a page (from 1) at 72 dpi: four bytes a pixel, 0 no ink; `antialias`
// bits of antialiasing (mutool's own default is 8).
inline std::vector<std::uint8_t> mutool_cmyk(const std::string& pdf, int& w, int& h, int antialias = 0, int page = 1) {
  const auto in = write_temp("draw.pdf", pdf), out = temp_path("draw.pam").string();
  const auto run = test_tools::run_command(
      fmt::format("mutool draw -q -r 72 -c cmyk -A {} -o '{}' '{}' {} 2>&1", antialias, out, in, page));
  std::ifstream f(out, std::ios::binary);
  std::string line;
  int depth = 0;
  while (std::getline(f, line) && line != "ENDHDR") {
    if (line.starts_with("WIDTH ")) w = std::stoi(line.substr(6));
    if (line.starts_with("HEIGHT ")) h = std::stoi(line.substr(7));
    if (line.starts_with("DEPTH ")) depth = std::stoi(line.substr(6));
  }
  std::vector<std::uint8_t> data(std::size_t(w) * std::size_t(h) * std::size_t(depth));
  f.read(reinterpret_cast<char*>(data.data()), std::streamsize(data.size()));
  std::filesystem::remove(in);
  std::filesystem::remove(out);
  if (!f || depth != 4) return {};
  return data;
}

// The page's list drawn on the shade canvas at 72 dpi against mutool's CMYK render, over the pixels
// whose 3 × 3 neighbourhood mutool paints alike (off edges; more than `flat_share` of the page),
// at most `tolerance` levels apart.
// Returns the canvas's ink values; the list must hold the process inks only. Antialiasing in mutool's render
// keeps the narrow notches of glyphs, which its plain render paints solid, out of the pixels compared.
inline std::vector<float> expect_drawn_like_mutool(const std::string& pdf, int tolerance = 2,
                                                   int antialias = 0, const ReadOptions& options = {},
                                                   double flat_share = 0.5) {
  const auto r = read_pdf(pdf, options);
  EXPECT_TRUE(r) << r.error().text();
  if (!r) return {};
  const auto& list = r->first;
  auto canvas = shade::Canvas::create(list.page, list.inks, 1.0);
  EXPECT_TRUE(canvas);
  if (!canvas) return {};
  canvas->draw(list.items);
  int w = 0, h = 0;
  const auto theirs = mutool_cmyk(pdf, w, h, antialias);
  EXPECT_FALSE(theirs.empty());
  EXPECT_EQ(std::size_t(w), canvas->width());
  EXPECT_EQ(std::size_t(h), canvas->height());
  if (theirs.empty() || std::size_t(w) != canvas->width() || std::size_t(h) != canvas->height()) return {};
  const auto ours = canvas->data();
  const auto at = [&](int x, int y, int k) { return theirs[(std::size_t(y) * w + x) * 4 + k]; };
  int compared = 0, worst = 0;
  for (int y = 1; y + 1 < h; ++y) {
    for (int x = 1; x + 1 < w; ++x) {
      bool flat = true;
      for (int dy = -1; dy <= 1 && flat; ++dy)
        for (int dx = -1; dx <= 1 && flat; ++dx)
          for (int k = 0; k < 4; ++k) flat = flat && std::abs(int(at(x + dx, y + dy, k)) - int(at(x, y, k))) <= 3;
      if (!flat) continue;
      ++compared;
      for (int k = 0; k < 4; ++k) {
        const int mine = to_byte(ours[(std::size_t(y) * w + x) * 4 + k]);
        worst = std::max(worst, std::abs(mine - int(at(x, y, k))));
      }
    }
  }
  EXPECT_GT(compared, int(w * h * flat_share));
  EXPECT_LE(worst, tolerance);
  return {ours.begin(), ours.end()};
}

// A page drawn by cairo's PDF surface, 200 × 100 points.
inline std::string cairo_pdf(const std::function<void(cairo_t*)>& draw) {
  std::string out;
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(
      [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
      },
      &out, 200, 100);
  cairo_t* cr = cairo_create(surface);
  draw(cr);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
  return out;
}

}  // namespace vt::prepress::flatten::pdf::test_kit
