#pragma once
// Encapsulated PostScript without a PostScript interpreter: the size from the structuring comments'
// bounding box, and a picture for the screen: the embedded TIFF preview, else a drawing of files
// made only of flat-coloured filled rectangles, else a neutral placeholder. The content test is
// shared with the native writer, so it lives with the file format.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "format/eps.h"
#include "images/image.h"

namespace vt::images::eps {

using format::is_eps;
using Bytes = std::span<const std::uint8_t>;

inline constexpr std::size_t k_comment_window = 65'536;
inline constexpr double k_min_points = 0.001, k_max_points = 20'000;
inline constexpr std::uint64_t k_max_preview_pixels = 67'108'864;
inline constexpr std::uint32_t k_max_side = 4'000;
inline constexpr double k_max_scale = 8, k_placeholder_scale = 2;
inline constexpr std::size_t k_max_tokens = 2'000'000;
inline constexpr std::size_t k_max_rectangles = 200'000;
inline constexpr std::size_t k_max_saves = 64;

struct Sections {
  Bytes postscript;
  std::optional<Bytes> preview;  ///< a TIFF
};
[[nodiscard]] Sections sections(Bytes data);

struct Box {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  [[nodiscard]] double width() const { return x1 - x0; }
  [[nodiscard]] double height() const { return y1 - y0; }
  friend bool operator==(const Box&, const Box&) = default;
};
/// Exactly four finite numbers with x0 < x1 and y0 < y1.
[[nodiscard]] std::optional<Box> parse_box(std::string_view value);
/// The last parsable `key` line outside embedded documents and data blocks, searched from the end.
[[nodiscard]] std::optional<Box> trailer_box(std::string_view text, std::string_view key);
/// The HiRes box before the plain one, each from the header or, when it says "(atend)", the trailer;
/// 64 KiB at each end of the PostScript section are read.
[[nodiscard]] std::optional<Box> bounding_box(Bytes data);

/// The box's size in points, each side within 0.001 to 20,000.
[[nodiscard]] std::optional<NaturalSize> eps_size(Bytes data);
/// The size of the picture `eps_proxy` makes: the preview's, the drawing's or the placeholder's.
[[nodiscard]] std::optional<PixelSize> eps_pixel_size(Bytes data);

struct Proxy {
  std::vector<std::uint8_t> bytes;  ///< the TIFF preview as stored, or a PNG
  double width = 0, height = 0;     ///< the box in points
};
[[nodiscard]] std::optional<Proxy> eps_proxy(Bytes data);
[[nodiscard]] std::optional<std::vector<std::uint8_t>> eps_png(Bytes data);

/// The drawing's tokens: comments dropped, split at white space, braces on their own; at most
/// 2,000,000 are handed out.
class Tokens {
 public:
  explicit Tokens(std::string_view text) : rest_(text) {}
  [[nodiscard]] std::optional<std::string_view> next();
  [[nodiscard]] std::size_t read() const { return read_; }

 private:
  std::string_view rest_;
  std::string_view word_;
  std::size_t read_ = 0;
};

/// What a run of the rectangle interpreter did; `ok` is false on any failure.
struct Drawing {
  bool ok = false;
  std::size_t rectangles = 0;
  std::size_t tokens = 0;
};
/// Draws `text` for `box` at `scale` into `canvas` (W × H straight RGBA, transparent to start), or
/// only checks it when `canvas` is null; the pixels are meaningful only when the result is ok.
[[nodiscard]] Drawing render_rectangles(std::string_view text, const Box& box, double scale, std::uint32_t w,
                                        std::uint32_t h, std::vector<std::uint8_t>* canvas);

}  // namespace vt::images::eps
