/*
 * Tries a font program out by writing a one-page PDF in memory that shows the given glyphs, and
 * reports only whether every step succeeded.
 */
#include "prepress/flatten/font/probe.h"

#include <cstddef>
#include <string>

#include <fmt/format.h>

#include "pdf/write/font.h"
#include "pdf/write/write.h"

namespace vt::prepress::flatten::font {

bool embeds(std::span<const std::uint8_t> program, std::uint32_t index, std::span<const std::uint32_t> glyphs) {
  namespace w = ::vt::pdf::write;
  const auto run = w::guard([&]() -> std::expected<void, w::WriteError> {
    auto font = w::font(std::as_bytes(program), index, std::nullopt);
    if (!font) return std::unexpected(font.error());
    auto writer = w::Writer::create(w::Settings{}, w::Metadata{});
    const auto page = writer.add_page(w::PageBoxes{10, 10, std::nullopt, std::nullopt});
    if (!page) return std::unexpected(page.error());
    std::string shown;
    // Glyphs are registered with the font before its object is requested below. Each is also shown
    // as a two-byte code in four hex digits, so glyph 65 adds "0041".
    for (const std::uint32_t g : glyphs) {
      (*font)->use(g);
      shown += fmt::format("{:04X}", g & 0xffff);
    }
    auto dict = (*font)->object(writer);
    auto resources = QPDFObjectHandle::newDictionary();
    auto fonts = QPDFObjectHandle::newDictionary();
    fonts.replaceKey("/F", dict);
    resources.replaceKey("/Font", fonts);
    writer.page(*page).replaceKey("/Resources", resources);
    writer.set_content(*page, fmt::format("BT /F 10 Tf 0 0 Td <{}> Tj ET", shown));
    // Finishing consumes the writer, so it comes last; the bytes are dropped because only success
    // or failure counts.
    auto bytes = std::move(writer).finish();
    if (!bytes) return std::unexpected(bytes.error());
    return {};
  });
  return run.has_value();
}

}  // namespace vt::prepress::flatten::font
