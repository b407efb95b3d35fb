#pragma once
// The layers (optional-content groups) of placed PDFs in an export. Before a placed PDF is
// embedded, `prepare` writes into each layer's own dictionary whether it is hidden, under the
// private key kHiddenKey; the writer carries the dictionaries into the output with the pages
// that use them. After the output is written, `register_layers` gathers every layer dictionary,
// gives the catalog one optional-content configuration with the hidden layers off, and removes
// the private key again. Both change a file only by appending an incremental update, and never
// change their input in place.
//
// The reader keeps no source text of a dictionary, and objects inside object streams have no
// offset: a rewritten dictionary holds each kept entry as its key and the reader's serialisation
// of the value (the same value, spelt perhaps otherwise), in key order.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

#include "base/shared.h"
#include "doc/asset.h"
#include "pdfread/syntax.h"
#include "pdf/options.h"

namespace vt::pdf::optional_content {

using Bytes = std::vector<std::uint8_t>;

/// The private key, present only between the two steps.
inline constexpr std::string_view kHiddenKey = "VellumtroveHiddenOCG";
inline constexpr std::string_view kInvalidState = "the placed PDF's optional-content state could not be preserved safely";
inline constexpr std::string_view kDamagedXref =
    "the placed PDF's cross-reference table is damaged; layer changes could not be preserved safely";
inline constexpr std::string_view kMissingLayer =
    "a layer hidden in Object Layer Options is not in the placed PDF; relink it or reset its layer options";
inline constexpr std::string_view kStateUnreadable =
    "layer state not readable, all layers shown unless hidden by Object Layer Options";
inline constexpr std::string_view kListIncomplete = "layer list incomplete; layers named in the default configuration were added";
inline constexpr std::string_view kNameGenerated = "layer display name not readable; generated a name, visibility preserved";
/// The chain of cross-reference sections an update follows back.
using syntax::kMaxSections;

struct Id {
  std::int32_t num = 0, gen = 0;
  friend auto operator<=>(const Id&, const Id&) = default;
};

/// One placed PDF prepared for one layer choice.
struct Variant {
  /// Sorted, without repeats.
  std::vector<Id> hidden;
  std::optional<std::string> note;
  /// The edited file, or the input's own buffer when nothing had to change.
  base::Shared<doc::Bytes> bytes;
  /// The PDF uses optional content: the export must register its layers.
  bool needs_registration = false;
};

struct ObjectEdit {
  Id id;
  /// The object's complete new dictionary.
  std::string text;
};

struct EntryEdit {
  /// Without the slash.
  std::string key;
  /// Empty: the entry is removed.
  std::string value;
};

struct LayerEdit {
  std::string text;
  bool name_generated = false;
};

/// The layers of the placed PDF marked hidden or visible: by `hide` (names to hide, each of which
/// must be a layer) or, without one, by the file's default configuration.
[[nodiscard]] std::expected<Variant, PdfError> prepare(const base::Shared<doc::Bytes>& pdf,
                                                       const std::optional<std::vector<std::string>>& hide);
/// The output with one optional-content configuration over all its layers and no private key; an
/// unchanged copy when it has no layer.
[[nodiscard]] std::expected<Bytes, PdfError> register_layers(std::span<const std::uint8_t> pdf);
/// The bytes with the objects' new versions appended as one update whose trailer is the newest
/// trailer with Root and Prev set (a cross-reference stream's dictionary becomes a plain trailer).
[[nodiscard]] std::expected<Bytes, PdfError> append(std::span<const std::uint8_t> pdf, std::span<const ObjectEdit> edits,
                                                    Id catalog);
/// A dictionary's new text: the entries not edited, then the edits with a value, one a line.
[[nodiscard]] std::expected<std::string, PdfError> edited(QPDFObjectHandle dict, std::span<const EntryEdit> edits);
/// The shared reader of a section's trailer.
using syntax::trailer_at;
/// The references of an array entry (none when the key is absent); anything else is invalid state.
[[nodiscard]] std::expected<std::vector<Id>, PdfError> references(QPDFObjectHandle dict, const std::string& key);
[[nodiscard]] std::expected<LayerEdit, PdfError> layer_edit(QPDFObjectHandle layer, Id id, bool name_readable,
                                                            bool hidden);
/// The warnings that hold, in order, joined by "; ".
[[nodiscard]] std::optional<std::string> layer_warning(bool state_unreadable, bool list_incomplete, bool name_generated);
/// Marks every name equal to `name` found; whether any was.
bool matches_hidden(std::span<const std::string> names, std::vector<bool>& found, std::string_view name);

}  // namespace vt::pdf::optional_content
