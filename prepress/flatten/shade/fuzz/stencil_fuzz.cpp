// Stencil tracing and mask resampling on samples and sizes read from bytes, as an image's come
// from a page: no fault; a traced list covers exactly the painted samples, within the limit, and a
// resampled mask has the asked size.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/fault.h"
#include "prepress/flatten/shade/stencil.h"

namespace fs = vt::prepress::flatten::shade;

// Bytes in order: row length (2 bytes), rows (4 bytes, any value, so that a row count far past the
// samples meets the short-input refusal), limit (1 byte), target width and height (1 byte each),
// then the samples.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 9) return 0;
  const std::size_t row_len = std::size_t(data[0]) | std::size_t(data[1]) << 8;
  const std::size_t rows = std::size_t(data[2]) | std::size_t(data[3]) << 8 | std::size_t(data[4]) << 16 |
                           std::size_t(data[5]) << 24;
  const std::size_t limit = data[6];
  const std::size_t tw = data[7], th = data[8];
  const std::span<const std::uint8_t> samples(data + 9, size - 9);
  if (const auto rects = fs::trace_stencil(samples, row_len, rows, limit)) {
    VT_CHECK(rects->size() <= limit, "more rectangles than the limit");
    std::vector<std::uint8_t> cover(row_len * rows, 0);
    for (const auto& r : *rects) {
      VT_CHECK(r.x0 < r.x1 && r.y0 < r.y1 && r.x1 <= double(row_len) && r.y1 <= double(rows), "rectangle out of range");
      for (auto y = std::size_t(r.y0); y < std::size_t(r.y1); ++y)
        for (auto x = std::size_t(r.x0); x < std::size_t(r.x1); ++x) ++cover[y * row_len + x];
    }
    for (std::size_t i = 0; i < cover.size(); ++i)
      VT_CHECK(cover[i] == (samples[i] >= 128 ? 1 : 0), "rectangles do not cover the painted samples once");
  }
  const std::size_t sw = row_len % 257, sh = samples.size() / (sw ? sw : 1);
  const auto out = fs::resample(samples, sw, sh % 257, tw, th);
  VT_CHECK(out.size() == tw * th, "resampled mask of the wrong size");
  return 0;
}
