// Cross-reference formats (class 0x1355E, record chunk 0x13593): a name, a character style and the
// building blocks. The block count is checked against the bytes left before anything is reserved.
#include <algorithm>

#include <fmt/format.h>

#include "indd/model/xref.h"

namespace vt::indd::model::xref {

namespace {

constexpr std::uint32_t k_record = 0x13593;
// A block's type, its flags and the smallest name (a flag and an empty string's header).
constexpr std::size_t k_flags = 10;
constexpr std::size_t k_min_block = 4 + k_flags + 1 + 4;

constexpr std::string_view k_block_names[] = {"CustomStringBuildingBlock",    "",
                                              "",
                                              "PageNumberBuildingBlock",      "FullParagraphBuildingBlock",
                                              "ParagraphNumberBuildingBlock", "ParagraphTextBuildingBlock",
                                              "BookmarkNameBuildingBlock"};

}  // namespace

std::optional<std::string_view> BuildingBlock::type_name() const {
  if (kind >= std::size(k_block_names) || k_block_names[kind].empty()) return std::nullopt;
  return k_block_names[kind];
}

Result<std::optional<CrossReferenceFormat>> CrossReferenceFormat::read(std::uint32_t uid, const object::Object& object) {
  const auto record = object.chunk(k_record);
  if (!record) return std::nullopt;
  object::Cursor cur(*record, object.encoding());
  const auto fail = [](const Error& e) -> Result<std::optional<CrossReferenceFormat>> { return std::unexpected(e); };
  CrossReferenceFormat f;
  f.uid = uid;
  if (auto lead = cur.u8(); !lead) return fail(lead.error());
  auto name = cur.string();
  if (!name) return fail(name.error());
  f.name = std::move(*name);
  auto style = cur.u32();
  if (!style) return fail(style.error());
  f.style = *style;
  if (auto skipped = cur.skip(2); !skipped) return fail(skipped.error());
  auto count = cur.u32();
  if (!count) return fail(count.error());
  if (*count > cur.remaining() / k_min_block)
    return fail(Error::corrupt(fmt::format("cross-reference format {}: {} blocks run past the record", uid, *count)));
  f.blocks.reserve(*count);
  for (std::uint32_t i = 0; i < *count; ++i) {
    BuildingBlock b;
    auto kind = cur.u32();
    if (!kind) return fail(kind.error());
    b.kind = *kind;
    auto flags = cur.bytes(k_flags);
    if (!flags) return fail(flags.error());
    b.plain = std::ranges::all_of(*flags, [](std::uint8_t x) { return x == 0; });
    auto text = cur.name();
    if (!text) return fail(text.error());
    b.name = std::move(*text);
    f.blocks.push_back(std::move(b));
  }
  return f;
}

}  // namespace vt::indd::model::xref
