// libwebp decodes into our buffer; the demuxer finds the first frame of an animation and the ICCP
// chunk.
#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>

#include "images/codec.h"

namespace vt::images::codec {

namespace {

// Owns the demuxer and, once `has_frame` is set, the frame iterator. The iterator is released
// first, while its demuxer still exists.
struct Demux {
  WebPDemuxer* demux = nullptr;
  WebPIterator frame{};
  bool has_frame = false;
  ~Demux() {
    if (has_frame) WebPDemuxReleaseIterator(&frame);
    WebPDemuxDelete(demux);
  }
};

// The demuxer refers to `data` without copying it, so those bytes must outlive `d`.
bool open(Demux& d, Bytes data) {
  WebPData w{data.data(), data.size()};
  d.demux = WebPDemux(&w);
  return d.demux != nullptr;
}

}  // namespace

std::optional<PixelSize> webp_size(Bytes data) {
  int w = 0, h = 0;
  if (!WebPGetInfo(data.data(), data.size(), &w, &h) || w <= 0 || h <= 0) return std::nullopt;
  return PixelSize{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)};
}

std::optional<Image> decode_webp(Bytes data, Target target, const Limits& limits) {
  Demux d;
  if (!open(d, data)) return std::nullopt;
  const auto cw = WebPDemuxGetI(d.demux, WEBP_FF_CANVAS_WIDTH), ch = WebPDemuxGetI(d.demux, WEBP_FF_CANVAS_HEIGHT);
  // Frames count from 1; 0 would ask libwebp for the last one.
  if (!WebPDemuxGetFrame(d.demux, 1, &d.frame)) return std::nullopt;
  d.has_frame = true;
  const WebPIterator& f = d.frame;
  // The frame must lie wholly inside the canvas, because the write position and remaining space
  // below are computed from its offsets. The sums are 64-bit so that they can't wrap.
  if (cw == 0 || ch == 0 || f.width <= 0 || f.height <= 0 || std::uint64_t(f.x_offset) + f.width > cw ||
      std::uint64_t(f.y_offset) + f.height > ch)
    return std::nullopt;
  WebPBitstreamFeatures features{};
  if (WebPGetFeatures(f.fragment.bytes, f.fragment.size, &features) != VP8_STATUS_OK) return std::nullopt;
  // A frame smaller than the canvas leaves part of it uncovered, so even an opaque 80×100 frame on
  // a 100×100 canvas counts as having alpha.
  const bool alpha = features.has_alpha || f.width != static_cast<int>(cw) || f.height != static_cast<int>(ch);
  Image out;
  out.width = cw;
  out.height = ch;
  out.source = alpha ? ColourType::rgba8 : ColourType::rgb8;
  out.type = target == Target::rgba8 ? ColourType::rgba8 : out.source;
  const std::size_t px = channels(out.type);
  if (!reserve_pixels(out.data, checked_area(cw, ch, px), limits)) return std::nullopt;
  const std::size_t stride = std::size_t{cw} * px;
  // Decoding starts at the frame's top-left corner but steps by the canvas stride. On a 10×10 RGBA
  // canvas an 8×9 frame at (2, 1) starts at byte 40 + 8 = 48, leaving 352 bytes; it needs 8 · 40 +
  // 32 = 352, an exact fit.
  std::uint8_t* at = out.data.data() + std::size_t(f.y_offset) * stride + std::size_t(f.x_offset) * px;
  const std::size_t span = out.data.size() - (at - out.data.data());
  const auto* ok = px == 4 ? WebPDecodeRGBAInto(f.fragment.bytes, f.fragment.size, at, span, static_cast<int>(stride))
                           : WebPDecodeRGBInto(f.fragment.bytes, f.fragment.size, at, span, static_cast<int>(stride));
  if (!ok) return std::nullopt;
  return out;
}

std::optional<std::vector<std::uint8_t>> webp_icc(Bytes data) {
  Demux d;
  if (!open(d, data)) return std::nullopt;
  if (!(WebPDemuxGetI(d.demux, WEBP_FF_FORMAT_FLAGS) & ICCP_FLAG)) return std::nullopt;
  WebPChunkIterator chunk{};
  if (!WebPDemuxGetChunk(d.demux, "ICCP", 1, &chunk)) return std::nullopt;
  // The bytes are copied out before the iterator that lends them is released.
  std::vector<std::uint8_t> out(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
  WebPDemuxReleaseChunkIterator(&chunk);
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace vt::images::codec
