#pragma once
// The bounds of the scans that read finished PDF files back (the PDF/X-4 checks, the font
// embedding scan and the content tokens they read), kept in one place so that a change to one
// shows in its tests.

#include <cstddef>
#include <cstdint>

#include "pdfread/read.h"

namespace vt::pdf::limits {

/// Operators the font scan handles in a whole document, forms included.
inline constexpr std::uint64_t kFontScanOperations = 100'000;
/// Content streams are read up to this nesting depth (the page content is depth 0); a form is
/// entered from content of a lower depth only.
inline constexpr int kContentDepth = 16;
/// Findings name at most this many pages, then ", …".
inline constexpr std::size_t kPagesNamed = 10;
/// A file read back is refused beyond this many bytes, as the page reader refuses it.
inline constexpr std::size_t kMaxFileBytes = read::kMaxInput;
/// A stream whose decoded data would pass this many bytes counts as one that can't be decoded.
inline constexpr std::size_t kMaxStreamBytes = std::size_t{64} << 20;
/// Operands kept before an operator: a run reaching twice this many keeps its last this many (no
/// operator takes more: the most is a pattern name after 32 colorants).
inline constexpr std::size_t kMaxOperands = 64;
/// Arrays and dictionaries in content are read to this nesting depth; deeper, reading stops.
inline constexpr std::size_t kOperandNesting = 32;
/// A string or name in content longer than this many bytes as written stops the reading.
inline constexpr std::size_t kMaxStringBytes = std::size_t{1} << 20;

}  // namespace vt::pdf::limits
