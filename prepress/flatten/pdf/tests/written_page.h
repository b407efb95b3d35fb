#pragma once
// Pages of our own writer showing text in an embedded subset of a face, for the tests of the page
// reader and of the flattener that reads them.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "pdf/write/font.h"
#include "pdf/write/write.h"

namespace vt::prepress::flatten::pdf::test_kit {

inline constexpr const char* kTtf = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

inline std::vector<std::uint8_t> file_bytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A page of our own writer, 200 × 100 points, whose content shows text with /F, a subset of the
// face at `font_path`; `resources` holds the page's other resources. DejaVu Sans keeps printable
// ASCII in code order from glyph 3, so `shown` can name its glyphs.
inline std::string written(const std::string& content, const char* font_path = kTtf,
                    const std::string& resources = "<< >>") {
  namespace w = ::vt::pdf::write;
  const auto program = file_bytes(font_path);
  std::string out;
  const auto run = w::guard([&]() -> std::expected<void, w::WriteError> {
    auto font = w::font(std::as_bytes(std::span(program)), 0, std::nullopt);
    if (!font) return std::unexpected(font.error());
    auto writer = w::Writer::create(w::Settings{}, w::Metadata{});
    const auto page = writer.add_page(w::PageBoxes{200, 100, std::nullopt, std::nullopt});
    if (!page) return std::unexpected(page.error());
    for (char32_t ch = 32; ch < 127; ++ch) (*font)->use(std::uint32_t(ch) - 29, std::u32string(1, ch));
    auto res = QPDFObjectHandle::parse(resources);
    auto fonts = QPDFObjectHandle::newDictionary();
    fonts.replaceKey("/F", (*font)->object(writer));
    res.replaceKey("/Font", fonts);
    writer.page(*page).replaceKey("/Resources", res);
    writer.set_content(*page, content);
    auto bytes = std::move(writer).finish();
    if (!bytes) return std::unexpected(bytes.error());
    out.assign(bytes->begin(), bytes->end());
    return {};
  });
  EXPECT_TRUE(run.has_value());
  return out;
}

// The hex string showing `text` in DejaVu Sans.
inline std::string shown(const std::string& text) {
  std::string out = "<";
  for (const char ch : text) out += fmt::format("{:04X}", unsigned(ch) - 29);
  return out + ">";
}

}  // namespace vt::prepress::flatten::pdf::test_kit
