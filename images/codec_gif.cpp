// giflib reports errors by return codes. Only the first frame is decoded (DGifSlurp would decode
// every frame), drawn onto the logical screen, which is transparent elsewhere.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "images/codec.h"

namespace vt::images::codec {

namespace {

struct Source {
  Bytes data;
  std::size_t pos = 0;
};

// giflib calls this for its input, with the Source found through UserData. Near the end of the
// data it hands over fewer bytes than asked, which giflib treats as a read error. `take` is capped
// at what is left, so `pos` never passes the size and the subtraction can't wrap.
int read_cb(GifFileType* gif, GifByteType* out, int n) {
  auto* s = static_cast<Source*>(gif->UserData);
  if (n <= 0) return 0;
  const std::size_t take = std::min<std::size_t>(static_cast<std::size_t>(n), s->data.size() - s->pos);
  std::memcpy(out, s->data.data() + s->pos, take);
  s->pos += take;
  return static_cast<int>(take);
}

struct Gif {
  GifFileType* gif = nullptr;
  ~Gif() {
    int error = 0;
    if (gif) DGifCloseFile(gif, &error);
  }
};

}  // namespace

std::optional<Image> decode_gif(Bytes data, const Limits& limits) {
  const auto screen = gif_size(data);
  if (!screen) return std::nullopt;
  // `src` is declared before `g`, so it is still alive when ~Gif closes the handle that points to
  // it.
  Source src{data, 0};
  Gif g;
  int error = 0;
  g.gif = DGifOpen(&src, read_cb, &error);
  if (!g.gif) return std::nullopt;
  Image out;
  out.width = screen->width;
  out.height = screen->height;
  out.type = out.source = ColourType::rgba8;
  if (!reserve_pixels(out.data, checked_area(out.width, out.height, 4), limits)) return std::nullopt;
  // Indices run from 0 to 255, so -1 matches no pixel until a graphics control block names a
  // transparent one.
  int transparent = -1;
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(g.gif, &record) != GIF_OK) return std::nullopt;
    if (record == TERMINATE_RECORD_TYPE) return std::nullopt;
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(g.gif, &code, &ext) != GIF_OK) return std::nullopt;
      // ext[0] is the sub-block's byte count and its data starts at ext + 1.
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
        GraphicsControlBlock gcb{};
        if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK) transparent = gcb.TransparentColor;
      }
      // The remaining sub-blocks must be read up to the null one before the next record type can
      // be asked for.
      while (ext) {
        if (DGifGetExtensionNext(g.gif, &ext) != GIF_OK) return std::nullopt;
      }
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(g.gif) != GIF_OK) return std::nullopt;
    const GifImageDesc& d = g.gif->Image;
    // The frame's own colour map wins over the screen's.
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : g.gif->SColorMap;
    if (!map || !map->Colors || d.Width <= 0 || d.Height <= 0) return std::nullopt;
    std::vector<GifPixelType> line;
    if (!reserve_pixels(line, std::uint64_t(d.Width), limits)) return std::nullopt;
    // Interlaced frames store rows in four passes.
    static constexpr int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
    const int passes = d.Interlace ? 4 : 1;
    for (int p = 0; p < passes; ++p) {
      // For an interlaced height of 10 the passes give rows 0 8, then 4, then 2 6, then 1 3 5 7 9.
      for (int y = d.Interlace ? start[p] : 0; y < d.Height; y += d.Interlace ? step[p] : 1) {
        // Rows outside the screen are read too: the compressed data is one sequence, so skipping a
        // read would shift all later rows.
        if (DGifGetLine(g.gif, line.data(), d.Width) != GIF_OK) return std::nullopt;
        const long long sy = static_cast<long long>(d.Top) + y;
        if (sy < 0 || sy >= out.height) continue;
        for (int x = 0; x < d.Width; ++x) {
          const long long sx = static_cast<long long>(d.Left) + x;
          if (sx < 0 || sx >= out.width) continue;
          const int index = line[static_cast<std::size_t>(x)];
          // The screen pixel stays untouched for the transparent index and for one past the map,
          // such as 5 in a map of 4 colours.
          if (index == transparent || index >= map->ColorCount) continue;
          std::uint8_t* o = out.data.data() + (static_cast<std::size_t>(sy) * out.width + static_cast<std::size_t>(sx)) * 4;
          o[0] = map->Colors[index].Red;
          o[1] = map->Colors[index].Green;
          o[2] = map->Colors[index].Blue;
          o[3] = 255;
        }
      }
    }
    return out;
  }
}

}  // namespace vt::images::codec
