/*
 * Extracting turns one placed raster into at most five hex colours: `extract` finds the frame's
 * asset, checks its size, decodes it and passes the pixels through `grid_samples` to `palette`,
 * which cuts them into boxes and averages each box. Adding takes such a list back: `add` checks
 * the colours and writes them as swatches and a group inside one `session.edit`. The two commands
 * share no state, so a caller hands the "colors" of the first on to the second. A box's weight,
 * range and split channel are worked out once, in `make_box`, and hold for the samples it was
 * built from.
 */
#include "engine/cmd/color_theme/color_theme.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/json.h"
#include "color/swatch.h"
#include "doc/document.h"
#include "doc/styles.h"
#include "doc/white_space.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/session.h"
#include "images/images.h"

namespace vt::engine::cmd::color_theme {
namespace json = base::json;

namespace {

constexpr std::string_view k_extract = "color.extractTheme";
constexpr std::string_view k_add = "swatch.addColorTheme";
constexpr std::string_view k_default_group = "Color Theme";

std::uint8_t channel(const Sample& s, int c) { return c == 0 ? s.r : c == 1 ? s.g : s.b; }

// `weight` is the sum of the samples' alphas, not their number, and `range` is the widest spread
// among the three channels. A range of 0 means a single colour, which `palette` does not split.
// `palette` also divides by `weight`, so it builds boxes only from samples of non-zero weight.
struct Box {
  std::vector<Sample> samples;
  std::uint64_t weight = 0;
  int split_channel = 0;
  std::uint64_t range = 0;
};

Box make_box(std::vector<Sample> samples) {
  Box box;
  std::array<std::uint8_t, 3> lo{255, 255, 255}, hi{0, 0, 0};
  for (const Sample& s : samples) {
    box.weight += s.weight;
    for (int c = 0; c < 3; ++c) {
      lo[c] = std::min(lo[c], channel(s, c));
      hi[c] = std::max(hi[c], channel(s, c));
    }
  }
  // 2a. On equal ranges the higher channel wins.
  for (int c = 0; c < 3; ++c) {
    // With no samples `lo` is still 255 and `hi` still 0, and the unsigned difference would wrap
    // to a huge range.
    const std::uint64_t range = samples.empty() ? 0 : std::uint64_t{hi[c]} - lo[c];
    // Ranges of 40, 90 and 90 end on blue, because the later equal range replaces the earlier one.
    if (range >= box.range) {
      box.range = range;
      box.split_channel = c;
    }
  }
  box.samples = std::move(samples);
  return box;
}

// The pixels are display RGB already, so the means are written as they are: through the working
// space they would change with the colour settings.
std::string hex(std::uint64_t r, std::uint64_t g, std::uint64_t b) { return fmt::format("#{:02x}{:02x}{:02x}", r, g, b); }

// Exactly seven bytes, so a short form such as "#abc" is refused here and does not reach
// `Color::from_hex`.
bool is_hex_colour(const json::Value& v) {
  if (!v.is_string()) return false;
  const std::string& s = v.get_ref<const std::string&>();
  return s.size() == 7 && s[0] == '#' &&
         std::all_of(s.begin() + 1, s.end(), [](char ch) { return base::ascii_hex_value(ch) >= 0; });
}

}  // namespace

std::vector<Sample> grid_samples(const images::RgbaImage& image, std::uint32_t width, std::uint32_t height) {
  std::vector<Sample> out;
  if (width == 0 || height == 0) return out;
  // A side shorter than the grid gets one cell per pixel, so a small image is read whole and no
  // pixel is sampled twice.
  const std::uint64_t rows = std::min(height, k_grid_side), cols = std::min(width, k_grid_side);
  out.reserve(rows * cols);
  for (std::uint64_t r = 0; r < rows; ++r) {
    // This is (r + ½) · height / rows in whole numbers. For 4000 pixels and 128 rows the first
    // centre is 4000 / 256 = 15 and the last 255 · 4000 / 256 = 3984, so the result stays below
    // `height`.
    const std::uint64_t y = (2 * r + 1) * height / (2 * rows);
    for (std::uint64_t c = 0; c < cols; ++c) {
      const std::uint64_t x = (2 * c + 1) * width / (2 * cols);
      // The centres come from the header's size and the pixels from the decoder. Where the two
      // differ, the index below would leave the buffer.
      if (x >= image.width || y >= image.height) continue;
      const std::uint8_t* p = image.pixels.data() + (y * image.width + x) * 4;
      if (p[3] == 0) continue;
      out.push_back(Sample{p[0], p[1], p[2], p[3]});
    }
  }
  return out;
}

std::vector<std::string> palette(std::span<const Sample> samples) {
  // 1. A sample of weight 0 is no sample: a box of them would have no mean.
  std::vector<Sample> visible;
  std::ranges::copy_if(samples, std::back_inserter(visible), [](const Sample& s) { return s.weight != 0; });
  if (visible.empty()) return {};
  std::vector<Box> boxes;
  boxes.push_back(make_box(std::move(visible)));
  // 2.
  while (boxes.size() < k_max_colors) {
    // 2a-b. Ties go to the later box.
    std::optional<std::size_t> pick;
    std::uint64_t best = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      if (boxes[i].range == 0) continue;
      // Spread counts together with visible mass: range 200 at weight 2,550 scores 510,000 and
      // loses to range 50 at weight 25,500, which scores 1,275,000.
      const std::uint64_t score = boxes[i].range * boxes[i].weight;
      if (!pick || score >= best) {
        pick = i;
        best = score;
      }
    }
    // Each remaining box is one colour, so the palette ends with fewer than five.
    if (!pick) break;
    // 2c.
    Box box = std::move(boxes[*pick]);
    // The split box leaves the list before its halves join at the end, so the list grows by one
    // each round and four rounds reach the limit of five.
    boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(*pick));
    const int c = box.split_channel;
    // The cut can fall among samples with the same channel value. A stable sort keeps those in
    // their earlier order, so equal input gives equal boxes.
    std::ranges::stable_sort(box.samples, {}, [c](const Sample& s) { return channel(s, c); });
    // 2d. The box holds two values at least, so both halves are non-empty.
    const std::uint64_t half = box.weight >> 1;
    // Four samples of weight 255 have a half of 510, reached at index 1, so the split is 2.
    // Weights 10 and 250 have a half of 130, reached only at the last sample; the limit of size −
    // 1 then leaves that sample to the second box.
    std::size_t split = box.samples.size() - 1;
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < box.samples.size(); ++i) {
      sum += box.samples[i].weight;
      if (sum >= half) {
        split = std::min(i + 1, box.samples.size() - 1);
        break;
      }
    }
    // 2e.
    std::vector<Sample> second(box.samples.begin() + static_cast<std::ptrdiff_t>(split), box.samples.end());
    // The upper part was copied out above, before this drops it from the first box.
    box.samples.resize(split);
    boxes.push_back(make_box(std::move(box.samples)));
    boxes.push_back(make_box(std::move(second)));
  }
  // 3.
  std::vector<std::string> out;
  for (const Box& box : boxes) {
    std::array<std::uint64_t, 3> sum{};
    for (const Sample& s : box.samples)
      for (int c = 0; c < 3; ++c) sum[c] += std::uint64_t{channel(s, c)} * s.weight;
    // Whole-number division rounds down: 10 and 13 at equal weight average to 11.
    std::string text = hex(sum[0] / box.weight, sum[1] / box.weight, sum[2] / box.weight);
    // Different boxes can round to the same mean, which is another way to end with fewer than five
    // colours.
    if (std::ranges::find(out, text) == out.end()) out.push_back(std::move(text));
  }
  // 4.
  std::ranges::sort(out);
  return out;
}

CmdResult extract(Session& session, const json::Value& params) {
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  // A handle of its own for the whole call, as the item, the asset and its bytes below are all
  // references into this document.
  const base::Shared<doc::Document> document = (*state)->doc;
  const doc::Document& d = *document;
  // 1.
  doc::ItemId id{};
  // An "id" of the wrong kind is an error; the selection is consulted only when the key is absent.
  if (const json::Value* given = member(params, "id")) {
    if (!is_index(*given)) return std::unexpected(bad(k_extract, "id must be an image frame id"));
    id = doc::ItemId{given->get<std::uint64_t>()};
  } else {
    const std::vector<doc::ItemId>& selected = (*state)->selection.items;
    if (selected.size() != 1) return std::unexpected(bad(k_extract, "select one placed raster image"));
    id = selected.front();
  }
  const doc::Item* item = d.item(id);
  const doc::Graphic* graphic = item ? item->graphic() : nullptr;
  if (!graphic) return std::unexpected(bad(k_extract, "select one placed raster image"));
  // 2.
  const auto asset = d.assets->find(graphic->asset);
  if (asset == d.assets->end() || !asset->second->is_raster())
    return std::unexpected(bad(k_extract, "a raster image is required"));
  const doc::Bytes& bytes = *asset->second->bytes;
  // 3. Measured from the header, so an image past the cap is never decoded.
  const std::optional<images::PixelSize> size = images::pixel_size(bytes);
  if (!size) return std::unexpected(bad(k_extract, "cannot read image dimensions"));
  // The width is widened before multiplying: 65,536 × 65,536 in 32 bits would wrap to 0 and pass
  // the cap.
  if (size->width == 0 || size->height == 0 ||
      std::uint64_t{size->width} * size->height > k_max_pixels)
    return std::unexpected(bad(k_extract, "the image must contain between 1 and 16 million pixels"));
  // 4.
  const std::optional<images::RgbaImage> image = images::decode_rgba(bytes);
  // `grid_samples` reads four bytes per pixel without checking the buffer's length, so the length
  // is settled here.
  if (!image || image->pixels.size() != std::size_t{image->width} * image->height * 4)
    return std::unexpected(bad(k_extract, "cannot decode this image"));
  // 5-6.
  const std::vector<std::string> colors = palette(grid_samples(*image, size->width, size->height));
  if (colors.empty()) return std::unexpected(bad(k_extract, "the image has no visible sampled pixels"));
  // 7.
  return json::Value{{"from", id.value}, {"colors", colors}};
}

CmdResult add(Session& session, const json::Value& params) {
  // 1.
  const json::Value* given = member(params, "colors");
  // The upper limit is the one `palette` keeps, so a theme from `extract` fits as it is.
  if (!given || !given->is_array() || given->empty() || given->size() > k_max_colors)
    return std::unexpected(bad(k_add, "colors must contain one to five RGB hex colours"));
  std::vector<color::Color> colors;
  // The whole list is parsed before the edit begins, so a bad last colour leaves the document
  // untouched.
  for (const json::Value& v : *given) {
    if (!is_hex_colour(v)) return std::unexpected(bad(k_add, "each colour must be #rrggbb"));
    const std::optional<color::Color> c = color::Color::from_hex(v.get_ref<const std::string&>());
    if (!c) return std::unexpected(bad(k_add, "invalid colour"));
    colors.push_back(*c);
  }
  // 2.
  const std::string wanted(doc::trim_white_space(str_param(params, "name").value_or(std::string(k_default_group))));
  // Only an absent name gets the default; one made of white space trims to nothing and is refused.
  // The limit counts bytes, so 100 characters of three bytes each are too long.
  if (wanted.empty() || wanted.size() > k_max_group_name)
    return std::unexpected(bad(k_add, "the group name must contain 1 to 256 bytes"));
  // 3.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // a.
    const std::string group = doc::Styles::unique_name(wanted, [&](std::string_view n) {
      return std::ranges::any_of(d.color_groups, [&](const doc::ColorGroup& g) { return g.name == n; });
    });
    // b. Each swatch is in the list before the next name is chosen.
    std::vector<std::string> names;
    for (std::size_t n = 0; n < colors.size(); ++n) {
      // Numbered from the group's final name, not the requested one: a group "Ocean" with two
      // colours asks for "Ocean 1" and "Ocean 2".
      std::string name = doc::Styles::unique_name(fmt::format("{} {}", group, n + 1),
                                                  [&](std::string_view taken) { return d.swatch(taken) != nullptr; });
      d.swatches_mut().push_back(color::Swatch::color(name, colors[n]));
      names.push_back(std::move(name));
    }
    // c.
    d.color_groups.push_back(doc::ColorGroup{group, names});
    // 4.
    return json::Value{{"name", group}, {"swatches", names}};
  });
}

// Availability asks for a document only; whether a raster image is selected is found out by
// `extract` when it runs.
std::vector<CommandSpec> specs() {
  return {
      row(std::nullopt, k_extract, "Extract Color Theme", {}, "{id?: selected image frame} → {from, colors: [up to five RGB hex colours]} — samples the source raster, ignoring transparent pixels; at most 16 million pixels", has_doc, extract, false, false),
      row(std::nullopt, k_add, "Color Theme…", {}, "{colors: [one to five RGB hex colours], name?: group name} → {name, swatches} — adds the previewed palette as one undoable swatch group", has_doc, add, true, true),
  };
}

}  // namespace vt::engine::cmd::color_theme
