#pragma once
// Minimal PDFs of the smooth shadings beside the same shadings as the rasteriser takes them: the
// mesh data quantised once and written both as the PDF's stream and as our triangles, patches
// tessellated by evaluating the tensor-product surface on a grid. A one-page PDF maps the shading
// space onto the page with y down, as the flattener's page space runs.

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "geom/point.h"
#include "pdfread/tests/pdf_builder.h"
#include "prepress/flatten/shade/mesh.h"

namespace vt::prepress::flatten::shade::testing {

using ::vt::geom::Point;

struct Vertex {
  Point p;
  std::vector<float> c;  ///< colour components 0..1
};

/// Sixteen control points p[i][j] (i along u, j along v) and the colours at (0,0), (0,1), (1,1),
/// (1,0), as the PDF lists them.
struct Patch {
  std::array<std::array<Point, 4>, 4> p;
  std::array<std::vector<float>, 4> c;
};

inline double bern(int i, double t) {
  const double s = 1 - t;
  switch (i) {
    case 0: return s * s * s;
    case 1: return 3 * t * s * s;
    case 2: return 3 * t * t * s;
    default: return t * t * t;
  }
}

inline Point surface(const Patch& pa, double u, double v) {
  Point out{0, 0};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const double w = bern(i, u) * bern(j, v);
      out.x += w * pa.p[std::size_t(i)][std::size_t(j)].x;
      out.y += w * pa.p[std::size_t(i)][std::size_t(j)].y;
    }
  return out;
}

/// The Coons patch's interior control points from its boundary.
inline void coons_interior(Patch& pa) {
  auto& p = pa.p;
  const auto mix = [](std::initializer_list<std::pair<double, Point>> terms) {
    Point o{0, 0};
    for (const auto& [w, q] : terms) {
      o.x += w * q.x / 9;
      o.y += w * q.y / 9;
    }
    return o;
  };
  p[1][1] = mix({{-4, p[0][0]}, {6, p[0][1]}, {6, p[1][0]}, {-2, p[0][3]}, {-2, p[3][0]}, {3, p[3][1]}, {3, p[1][3]}, {-1, p[3][3]}});
  p[1][2] = mix({{-4, p[0][3]}, {6, p[0][2]}, {6, p[1][3]}, {-2, p[0][0]}, {-2, p[3][3]}, {3, p[3][2]}, {3, p[1][0]}, {-1, p[3][0]}});
  p[2][2] = mix({{-4, p[3][3]}, {6, p[3][2]}, {6, p[2][3]}, {-2, p[3][0]}, {-2, p[0][3]}, {3, p[2][0]}, {3, p[0][2]}, {-1, p[0][0]}});
  p[2][1] = mix({{-4, p[3][0]}, {6, p[3][1]}, {6, p[2][0]}, {-2, p[3][3]}, {-2, p[0][0]}, {3, p[0][1]}, {3, p[2][3]}, {-1, p[0][3]}});
}

inline std::vector<float> corner_mix(const Patch& pa, double u, double v) {
  std::vector<float> out(pa.c[0].size());
  for (std::size_t k = 0; k < out.size(); ++k)
    out[k] = float((1 - u) * (1 - v) * pa.c[0][k] + (1 - u) * v * pa.c[1][k] + u * v * pa.c[2][k] + u * (1 - v) * pa.c[3][k]);
  return out;
}

/// The patch as 2 × n² triangles over an n × n grid of (u, v).
inline void tessellate(const Patch& pa, int n, const TriangleSink& sink) {
  const auto vert = [&](int i, int j) {
    const double u = double(i) / n, v = double(j) / n;
    return MeshVertex{surface(pa, u, v), corner_mix(pa, u, v)};
  };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const MeshVertex a = vert(i, j), b = vert(i + 1, j), c = vert(i, j + 1), d = vert(i + 1, j + 1);
      sink(MeshTriangle{{a, b, d}});
      sink(MeshTriangle{{a, d, c}});
    }
}

/// Big-endian bits, as the mesh streams hold them.
class Bits {
 public:
  void put(std::uint64_t v, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      acc_ = std::uint8_t((acc_ << 1) | ((v >> i) & 1));
      if (++n_ == 8) {
        out_.push_back(char(acc_));
        acc_ = 0;
        n_ = 0;
      }
    }
  }
  std::string take() {
    while (n_ != 0) put(0, 1);
    return std::move(out_);
  }

 private:
  std::string out_;
  std::uint8_t acc_ = 0;
  int n_ = 0;
};

/// Positions on a 16-bit grid over the page and colours on an 8-bit one, so that both sides read
/// the same numbers.
struct Quant {
  double w, h;
  [[nodiscard]] std::uint16_t qx(double x) const { return std::uint16_t(std::lround(x / w * 65535)); }
  [[nodiscard]] std::uint16_t qy(double y) const { return std::uint16_t(std::lround(y / h * 65535)); }
  [[nodiscard]] Point at(Point p) const { return {qx(p.x) * w / 65535, qy(p.y) * h / 65535}; }
  static std::uint8_t qc(float c) { return std::uint8_t(std::lround(std::clamp(c, 0.0f, 1.0f) * 255)); }
  static float col(float c) { return float(qc(c)) / 255.0f; }
};

inline std::string decode(const Quant& q, std::size_t comps) {
  std::string d = fmt::format("/Decode [0 {} 0 {}", q.w, q.h);
  for (std::size_t i = 0; i < comps; ++i) d += " 0 1";
  return d + "]";
}

/// The page, `w` × `h` points, painting shading object `shading` over it.
inline std::string page_with(test_pdf::Builder& b, int shading, double w, double h) {
  const int content = b.add_stream("", fmt::format("q 1 0 0 -1 0 {} cm /Sh0 sh Q", h));
  const int pages = b.add("");
  const int page = b.add(fmt::format("<< /Type /Page /Parent {} 0 R /MediaBox [0 0 {} {}] /Contents {} 0 R "
                                     "/Resources << /Shading << /Sh0 {} 0 R >> >> >>",
                                     pages, w, h, content, shading));
  b.set(pages, fmt::format("<< /Type /Pages /Kids [{} 0 R] /Count 1 >>", page));
  const int root = b.add(fmt::format("<< /Type /Catalog /Pages {} 0 R >>", pages));
  return b.build(root);
}

/// A colour space with its ink conversion: DeviceCMYK as is, or a Separation named "Spot".
struct Space {
  bool cmyk = true;
  [[nodiscard]] std::size_t comps() const { return cmyk ? 4 : 1; }
  [[nodiscard]] std::string pdf() const {
    return cmyk ? "/DeviceCMYK"
                : "[/Separation /Spot /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.6 1 0] /N 1 >>]";
  }
  [[nodiscard]] InkConversion conversion() const {
    return [](std::span<const float> c, std::size_t, const CmykConversion*) { return std::vector<float>(c.begin(), c.end()); };
  }
};

/// The mesh shading as a PDF and as our shading paint. Triangles are listed independently (flag 0).
struct MeshFixture {
  std::string pdf;
  ShadingPaint paint;
};

/// The page painting shading object `sh`, and the same shading drawing `data` in order.
inline MeshFixture fixture(test_pdf::Builder& b, int sh, ShadingType type, const Space& space, double w, double h,
                           std::shared_ptr<std::vector<MeshTriangle>> data) {
  MeshFixture f;
  f.pdf = page_with(b, sh, w, h);
  f.paint.type = type;
  f.paint.components = f.paint.ink_channels = space.comps();
  f.paint.triangles = [data](const TriangleSink& sink) {
    for (const auto& t : *data) sink(t);
  };
  f.paint.to_inks = space.conversion();
  return f;
}

inline MeshFixture free_form(const std::vector<std::array<Vertex, 3>>& tris, const Space& space, double w, double h) {
  const Quant q{w, h};
  Bits bits;
  auto data = std::make_shared<std::vector<MeshTriangle>>();
  for (const auto& t : tris) {
    MeshTriangle mt;
    for (std::size_t k = 0; k < 3; ++k) {
      bits.put(0, 8);
      bits.put(q.qx(t[k].p.x), 16);
      bits.put(q.qy(t[k].p.y), 16);
      mt.v[k].p = q.at(t[k].p);
      for (float c : t[k].c) {
        bits.put(Quant::qc(c), 8);
        mt.v[k].values.push_back(Quant::col(c));
      }
    }
    data->push_back(std::move(mt));
  }
  test_pdf::Builder b;
  const int sh = b.add_stream(fmt::format("/ShadingType 4 /ColorSpace {} /BitsPerCoordinate 16 /BitsPerComponent 8 "
                                          "/BitsPerFlag 8 {}",
                                          space.pdf(), decode(q, space.comps())),
                              bits.take());
  return fixture(b, sh, ShadingType::free_form, space, w, h, std::move(data));
}

/// A lattice of `cols` × `rows` vertices.
inline MeshFixture lattice(const std::vector<Vertex>& grid, std::size_t cols, const Space& space, double w, double h) {
  const Quant q{w, h};
  Bits bits;
  std::vector<MeshVertex> vs;
  for (const auto& v : grid) {
    bits.put(q.qx(v.p.x), 16);
    bits.put(q.qy(v.p.y), 16);
    MeshVertex m{q.at(v.p), {}};
    for (float c : v.c) {
      bits.put(Quant::qc(c), 8);
      m.values.push_back(Quant::col(c));
    }
    vs.push_back(std::move(m));
  }
  auto data = std::make_shared<std::vector<MeshTriangle>>();
  const std::size_t rows = grid.size() / cols;
  for (std::size_t r = 0; r + 1 < rows; ++r)
    for (std::size_t c = 0; c + 1 < cols; ++c) {
      const auto& a = vs[r * cols + c];
      const auto& bq = vs[r * cols + c + 1];
      const auto& cq = vs[(r + 1) * cols + c];
      const auto& d = vs[(r + 1) * cols + c + 1];
      data->push_back({{a, bq, cq}});
      data->push_back({{bq, d, cq}});
    }
  test_pdf::Builder b;
  const int sh = b.add_stream(fmt::format("/ShadingType 5 /ColorSpace {} /BitsPerCoordinate 16 /BitsPerComponent 8 "
                                          "/VerticesPerRow {} {}",
                                          space.pdf(), cols, decode(q, space.comps())),
                              bits.take());
  return fixture(b, sh, ShadingType::lattice_form, space, w, h, std::move(data));
}

/// Coons (type 6: the twelve boundary points) or tensor-product (type 7: all sixteen) patches.
inline MeshFixture patches(std::vector<Patch> list, bool tensor, const Space& space, double w, double h, int grid = 24) {
  const Quant q{w, h};
  Bits bits;
  // The PDF's order: the boundary from p00 round to p10, then p11, p12, p22, p21.
  static constexpr std::array<std::array<int, 2>, 16> k_order{{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3}, {3, 3}, {3, 2},
                                                               {3, 1}, {3, 0}, {2, 0}, {1, 0}, {1, 1}, {1, 2}, {2, 2}, {2, 1}}};
  for (auto& pa : list) {
    bits.put(0, 8);
    for (std::size_t k = 0; k < (tensor ? 16u : 12u); ++k) {
      auto& pt = pa.p[std::size_t(k_order[k][0])][std::size_t(k_order[k][1])];
      pt = q.at(pt);
      bits.put(q.qx(pt.x), 16);
      bits.put(q.qy(pt.y), 16);
    }
    if (!tensor) coons_interior(pa);
    for (auto& c : pa.c)
      for (float& v : c) {
        bits.put(Quant::qc(v), 8);
        v = Quant::col(v);
      }
  }
  test_pdf::Builder b;
  const int sh = b.add_stream(fmt::format("/ShadingType {} /ColorSpace {} /BitsPerCoordinate 16 /BitsPerComponent 8 "
                                          "/BitsPerFlag 8 {}",
                                          tensor ? 7 : 6, space.pdf(), decode(q, space.comps())),
                              bits.take());
  MeshFixture f;
  f.pdf = page_with(b, sh, w, h);
  f.paint.type = tensor ? ShadingType::tensor : ShadingType::coons;
  f.paint.components = f.paint.ink_channels = space.comps();
  auto data = std::make_shared<std::vector<Patch>>(std::move(list));
  f.paint.triangles = [data, grid](const TriangleSink& sink) {
    for (const auto& pa : *data) tessellate(pa, grid, sink);
  };
  f.paint.to_inks = space.conversion();
  return f;
}

/// `mutool draw` of the page as CMYK at `dpi`: four bytes a pixel, 0 no ink.
struct Pam {
  int width = 0, height = 0, depth = 0;
  std::vector<std::uint8_t> data;
};
inline std::optional<Pam> mutool_cmyk(const std::string& pdf, const std::filesystem::path& dir, int dpi) {
  const auto in = dir / "mutool.pdf", out = dir / "mutool.pam";
  std::ofstream(in, std::ios::binary).write(pdf.data(), std::streamsize(pdf.size()));
  const std::string cmd = fmt::format("mutool draw -q -r {} -c cmyk -A 0 -o {} {} > /dev/null 2>&1", dpi, out.string(), in.string());
  if (std::system(cmd.c_str()) != 0) return std::nullopt;
  std::ifstream f(out, std::ios::binary);
  std::string line;
  Pam pam;
  while (std::getline(f, line) && line != "ENDHDR") {
    if (line.starts_with("WIDTH ")) pam.width = std::stoi(line.substr(6));
    if (line.starts_with("HEIGHT ")) pam.height = std::stoi(line.substr(7));
    if (line.starts_with("DEPTH ")) pam.depth = std::stoi(line.substr(6));
  }
  pam.data.resize(std::size_t(pam.width) * std::size_t(pam.height) * std::size_t(pam.depth));
  f.read(reinterpret_cast<char*>(pam.data.data()), std::streamsize(pam.data.size()));
  if (!f || pam.depth < 4) return std::nullopt;
  return pam;
}

}  // namespace vt::prepress::flatten::shade::testing
