#pragma once
// The preference reader's frame and the small field readers its steps share. `Reader::prefs`
// reads the first object of class 0x2202 of a little-endian document of major version 7 or later
// and runs its steps in a fixed order, each appending to one `Prefs`; the writer depends on that
// order, so nothing is ever sorted or removed. Every helper checks its own bounds: a field past
// the data gives nothing (or the cursor's end-of-data error for the readers that return one).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "indd/model/prefs.h"
#include "indd/reader.h"
#include "indd/record.h"

namespace vt::indd::model::prefs {

/// The class of the preference object.
inline constexpr std::uint32_t k_prefs_class = 0x2202;
/// The oldest major version whose preferences are read.
inline constexpr std::uint32_t k_first_major = 7;

using Data = std::span<const std::uint8_t>;
/// "true" or "false".
using Flag = std::optional<std::string_view>;

/// Whether a name may stand as an XML element or attribute name (ASCII letters, digits, '_', '-',
/// '.', not starting with a digit, '-' or '.').
[[nodiscard]] bool xml_name(std::string_view name);

/// Appends a value; the names are checked for XML name syntax in debug builds.
void push_value(std::vector<PrefValue>& values, std::string_view element, std::string_view name, std::string text);

[[nodiscard]] constexpr std::string_view bool_text(bool b) { return b ? "true" : "false"; }
/// "true" for any byte but 0; nothing past the data.
[[nodiscard]] Flag flag_at(Data d, std::size_t index);
/// The float at the offset, read over the rest of the data: the cursor's end-of-data error when
/// fewer than 8 bytes remain (an offset past the end leaves none).
[[nodiscard]] Result<double> f64_at(Data d, std::size_t offset, object::Encoding e);
[[nodiscard]] Result<std::int32_t> i32_at(Data d, std::size_t offset, object::Encoding e);
[[nodiscard]] std::optional<std::uint32_t> u32_at_8(Data d, object::Encoding e);
[[nodiscard]] std::optional<std::uint32_t> u32_at_12(Data d, object::Encoding e);
[[nodiscard]] std::optional<std::uint32_t> u32_at_20(Data d, object::Encoding e);
[[nodiscard]] std::optional<std::uint8_t> byte_at_116(Data d);
[[nodiscard]] bool u16_is_one(Data d, object::Encoding e);
/// Whether the last save record's value is 0x0101.
[[nodiscard]] bool record_flag(const reader::LastRecord& record);
[[nodiscard]] std::optional<std::pair<double, std::uint32_t>> f64_u32_at_28(Data d, object::Encoding e);
/// The f64 at 4, whether the u16 at 2 is 1, the f64 at 12.
[[nodiscard]] std::optional<std::tuple<double, bool, double>> f64_flag_f64_at_4(Data d, object::Encoding e);
[[nodiscard]] std::optional<std::array<std::uint32_t, 3>> u32_triple_at_8(Data d, object::Encoding e);
/// Skips 8 bytes, then a u32 count of u32 triples, each appended as read.
[[nodiscard]] Result<void> u32_triples(object::Cursor& c, std::vector<std::array<std::uint32_t, 3>>& out);
/// Byte 0 "false", 1 "true", anything else (or past the data) nothing.
[[nodiscard]] Flag byte_bool_at(Data d, std::size_t index);
[[nodiscard]] Flag first_byte_bool(Data d);
/// A grid record; only under "StoryGridDataInformation" followed by a dropped u32 and its number.
[[nodiscard]] Result<GridEntry> grid_record(object::Cursor& c, std::string_view element);
/// A u32 and a kind-byte name (both dropped), 4 bytes skipped, then four floats.
[[nodiscard]] Result<std::array<double, 4>> four_floats_after_name(object::Cursor& c);
/// The XML-import link switch of the import settings' (key, value) pairs; nothing when the key is
/// not among them or the pairs cannot be read.
[[nodiscard]] std::optional<bool> xml_import_link(object::Encoding e, Data d);

/// One run of the preference reader: where its steps read and what they fill.
struct Build {
  Build(reader::Reader& r, std::uint32_t object, std::uint32_t major_version = 0, std::uint32_t minor_version = 0)
      : reader(r), uid(object), major(major_version), minor(minor_version) {}

  reader::Reader& reader;
  std::uint32_t uid = 0;  ///< the preference object
  std::uint32_t major = 0, minor = 0;
  /// The last save record's flag; none without a record.
  std::optional<bool> last_flag;
  /// Chunk 0x2800 as the margins step found it, for the anchored-object defaults.
  std::optional<reader::SharedChunk> anchor_chunk;
  Prefs out;

  [[nodiscard]] object::Encoding encoding() const { return reader.encoding(); }
  void push(std::string_view element, std::string_view name, std::string text) {
    push_value(out.values, element, name, std::move(text));
  }
  /// A chunk of the preference object.
  [[nodiscard]] Result<std::optional<reader::SharedChunk>> chunk(std::uint32_t tag) { return reader.chunk(uid, tag); }
  /// No chunk: the default; 2 bytes: the u16 1 "true", 0 "false", else nothing; other lengths nothing.
  [[nodiscard]] Result<Flag> bool_chunk(std::uint32_t tag, bool fallback);
  /// "{element} could not be read; left out": a record lost whole.
  void left_out(std::string_view element);
  /// Only for the flag 1: the interface colour of the uid into `ui_colors`; its failure is dropped.
  void push_ui_color(std::uint32_t flag, std::uint32_t color_uid, std::string_view element, std::string_view name);
};

/// The flag of the reader's last save record, or none.
[[nodiscard]] std::optional<bool> last_record_flag(reader::Reader& r);

// The steps, in the order the frame runs them.
[[nodiscard]] Result<void> colour_units(Build& b);
[[nodiscard]] Result<void> switches(Build& b);
[[nodiscard]] Result<void> wrap_text(Build& b);
[[nodiscard]] Result<void> margins_xml(Build& b);
/// Page-item defaults to the ruler origin, in the writer's order (`later_steps.h`).
[[nodiscard]] Result<void> later_steps(Build& b);
/// Footnote options, contour, index and endnote options, in this order; an option record that
/// cannot be read is warned and left out.
[[nodiscard]] Result<void> option_steps(Build& b);

}  // namespace vt::indd::model::prefs
