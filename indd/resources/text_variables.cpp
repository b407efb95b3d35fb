// Text variables (class 0xCAB4, record chunk 0x28BD) and their instances in text (class 0xCA64,
// name chunk 0x100B). Texts are counted UTF-16 units; a count is never trusted past the bytes left.
#include <algorithm>

#include <fmt/format.h>

#include "indd/model/variable.h"

namespace vt::indd::model::variable {

namespace {

// Turns a variable's record into its name, format, class id and trailing data, and an instance's
// chunk into a name. The bytes after the class id are examined twice: settings_of tries them as
// structured settings, and a tail of exactly twenty bytes is also compared with the pattern for
// its class. A failure in the leading fields fails the read, while a tail that fits neither shape
// just leaves those results unset.
constexpr std::uint32_t k_record = 0x28BD;
constexpr std::uint32_t k_instance_name = 0x100B;
constexpr std::size_t k_fixed_settings = 20;

struct TypeName {
  std::uint32_t class_id;
  std::string_view name;
};
constexpr TypeName k_types[] = {
    {0xCAA1, "OutputDateType"},   {0xCAA3, "CustomTextType"},          {0xCAA6, "FileNameType"},
    {0xCAA8, "LastPageNumberType"}, {0xCAA9, "ChapterNumberType"},      {0xCAAA, "MatchParagraphStyleType"},
    {0xCAAB, "ModificationDateType"}, {0xCAAC, "CreationDateType"},     {0xCAB5, "XrefPageNumberType"},
    {0xCAB6, "XrefChapterNumberType"}, {0xCAC0, "LiveCaptionType"},
};

Result<std::string> counted_text(object::Cursor& cur) {
  auto n = cur.u32();
  if (!n) return std::unexpected(n.error());
  // A zero count is an empty text and ends here, without a call to segments.
  if (*n == 0) return std::string();
  return cur.segments(*n);
}

// The cursor is taken by value, so the caller's position does not move and the same bytes can be
// examined again. The settings count only if they use up the tail exactly; one byte left over
// gives nullopt.
std::optional<Settings> settings_of(object::Cursor cur) {
  Settings s;
  for (std::uint32_t& w : s.options) {
    auto v = cur.u32();
    if (!v) return std::nullopt;
    w = *v;
  }
  auto before = counted_text(cur);
  if (!before) return std::nullopt;
  auto after = counted_text(cur);
  if (!after || cur.remaining() != 0) return std::nullopt;
  s.text_before = std::move(*before);
  s.text_after = std::move(*after);
  return s;
}

bool zeros(std::span<const std::uint8_t> b) { return std::ranges::all_of(b, [](std::uint8_t x) { return x == 0; }); }

}  // namespace

Result<std::optional<TextVariable>> TextVariable::read(std::uint32_t uid, const object::Object& object) {
  const auto record = object.chunk(k_record);
  if (!record) return std::nullopt;
  object::Cursor cur(*record, object.encoding());
  TextVariable v;
  v.uid = uid;
  auto name = counted_text(cur);
  if (!name) return std::unexpected(name.error());
  auto format = counted_text(cur);
  if (!format) return std::unexpected(format.error());
  auto type = cur.u32();
  if (!type) return std::unexpected(type.error());
  v.name = std::move(*name);
  v.format = std::move(*format);
  v.class_id = *type;
  v.settings = settings_of(cur);
  const std::span<const std::uint8_t> rest = record->subspan(cur.pos());
  // With a tail of another length, defaults and style keep their initial values.
  if (rest.size() != k_fixed_settings) return v;
  object::Cursor words(rest, object.encoding());
  // Twenty bytes hold five words, so these two reads have their eight bytes and are dereferenced
  // unchecked.
  const std::uint32_t w0 = *words.u32(), w1 = *words.u32();
  switch (v.class_id) {
    case 0xCAA1:
    case 0xCAAB:
    case 0xCAAC: v.defaults = (w0 == 0 || w0 == 0xCAB3) && zeros(rest.subspan(4)); break;
    case 0xCAC0: v.defaults = w0 == 0x8C64 && zeros(rest.subspan(4)); break;
    case 0xCAAA:
      // Bytes 4 to 7 hold the style and are left out of the zero test. Words 0, 55, 0, 0, 0 give
      // style 55 and still count as defaults.
      if (w1 != 0) v.style = w1;
      v.defaults = zeros(rest.subspan(0, 4)) && zeros(rest.subspan(8));
      break;
    // Class ids outside the table land here too, and the format text must be empty as well.
    default: v.defaults = zeros(rest) && v.format.empty(); break;
  }
  return v;
}

std::optional<std::string_view> TextVariable::type_name() const {
  const auto it = std::ranges::find(k_types, class_id, &TypeName::class_id);
  if (it == std::end(k_types)) return std::nullopt;
  return it->name;
}

Result<Instance> Instance::read(const object::Object& object) {
  Instance i;
  i.uid = object.uid();
  const auto chunk = object.chunk(k_instance_name);
  // One byte cannot hold both the flag and a string, so the instance is returned with its uid and
  // no name, not as an error.
  if (!chunk || chunk->size() <= 1) return i;
  object::Cursor cur(*chunk, object.encoding());
  auto flag = cur.flag();
  if (!flag) return std::unexpected(flag.error());
  auto name = cur.string();
  if (!name) return std::unexpected(name.error());
  i.name = std::move(*name);
  return i;
}

}  // namespace vt::indd::model::variable
