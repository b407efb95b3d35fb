#pragma once
// Settings the PDF writer does not write, added to a finished file by appending one incremental
// update (new versions of page objects or of the catalog, a cross-reference section and a
// trailer pointing back): page transitions, page durations, page blending spaces and catalog
// entries. Also the byte searches the other patchers of exported files share.
//
// The input is a file of our own writer: a classic cross-reference table with "trailer", each
// object on a line that begins with "N 0 obj" and ends with "endobj", and a flat page tree. When a
// piece is missing an update gives none and the caller keeps its bytes; the input is never
// changed in place. Every search runs from the end of the file, so updates stack: each patches
// the newest version of an object. An inserted key replaces an entry of the same key in the
// dictionary, so no dictionary ends up with a key twice.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc/page.h"

namespace vt::pdf::transitions {

using Bytes = std::vector<std::uint8_t>;

/// A start map is built for at most this many objects; the page updates build one per this many
/// pages.
inline constexpr std::size_t kMaxStartMap = 4096;
/// A transition's duration is clamped to this many seconds.
inline constexpr double kMaxDuration = 60;

/// An object's body: from just after "N 0 obj" to the first byte of the next "endobj".
struct Location {
  std::size_t start = 0, end = 0;
  friend bool operator==(const Location&, const Location&) = default;
};

/// Facts of the file's last trailer.
struct Trailer {
  std::uint64_t size = 0, root = 0, startxref = 0;
  /// "/Info N 0 R", or empty.
  std::string info;
  /// The "/ID[...]" text as it stands, or empty.
  std::string id;
};

/// The first occurrence of `needle` at or after `from`; none past the end. `needle` is not empty.
[[nodiscard]] std::optional<std::size_t> find(std::string_view bytes, std::string_view needle, std::size_t from);
/// The start of the last occurrence of `needle`.
[[nodiscard]] std::optional<std::size_t> rfind(std::string_view bytes, std::string_view needle);
/// The newest definition of object `num` (the last "\nN 0 obj"), with six bytes or more after it
/// and an "endobj" after those.
[[nodiscard]] std::optional<Location> object(std::string_view bytes, std::uint64_t num);
/// The text strictly between the first "[" and the first "]" after it.
[[nodiscard]] std::optional<std::string_view> bracketed(std::string_view text);
/// The decimal number after the first `key` and any white space; none when absent or past 64 bits.
[[nodiscard]] std::optional<std::uint64_t> int_after(std::string_view text, std::string_view key);
/// The body start of the newest definition of each wanted object, found in one backward pass over
/// the lines of the file; numbers never found are absent. None for more than kMaxStartMap numbers.
[[nodiscard]] std::optional<std::map<std::uint64_t, std::size_t>> object_starts(std::string_view bytes,
                                                                                 std::span<const std::uint64_t> wanted);
/// The last "trailer" of the file with Size, Root and its startxref (which must be the file's
/// last); none when any is missing.
[[nodiscard]] std::optional<Trailer> last_trailer(std::string_view bytes);

/// The "/Trans" entry of one page: "/Trans<</Type/Trans/S/Fade/D 1.00>>" for a fade of a second.
[[nodiscard]] std::string trans_dict(const doc::PageTransition& transition);

// Each update comes in two forms: over a view of the bytes (copied once into the result), and
// over a buffer the caller gives up, which the result reuses. The second leaves the buffer as it
// was when it gives none.

/// One optional transition per page, in the order of the page tree's Kids.
[[nodiscard]] std::optional<Bytes> add_transitions(std::span<const std::uint8_t> pdf,
                                                   std::span<const std::optional<doc::PageTransition>> transitions);
[[nodiscard]] std::optional<Bytes> add_transitions(Bytes&& pdf,
                                                   std::span<const std::optional<doc::PageTransition>> transitions);
/// A transparency group in DeviceCMYK (else DeviceRGB) for each page whose flag is set.
[[nodiscard]] std::optional<Bytes> add_blend_space(std::span<const std::uint8_t> pdf, std::span<const bool> pages,
                                                   bool cmyk);
[[nodiscard]] std::optional<Bytes> add_blend_space(Bytes&& pdf, std::span<const bool> pages, bool cmyk);
/// Dictionary entries ("/Dur 2.00", say) for each page that has some.
[[nodiscard]] std::optional<Bytes> add_page_entries(std::span<const std::uint8_t> pdf,
                                                    std::span<const std::optional<std::string>> entries);
[[nodiscard]] std::optional<Bytes> add_page_entries(Bytes&& pdf, std::span<const std::optional<std::string>> entries);
/// Dictionary entries for the catalog ("/PageMode/UseOutlines", say).
[[nodiscard]] std::optional<Bytes> add_catalog_entries(std::span<const std::uint8_t> pdf, std::string_view entries);
[[nodiscard]] std::optional<Bytes> add_catalog_entries(Bytes&& pdf, std::string_view entries);

}  // namespace vt::pdf::transitions
