#pragma once
// The stored form of the document root (`document.json`): keys in declared order, optional lists
// left out when empty, absent keys read as their defaults, unknown keys ignored.
//
// Writing refuses a document holding a number that is not finite anywhere in its stored form, and
// then writes nothing, because such a number could not be read back: a save that "succeeded" would
// leave a file that never opens; for the same reason it refuses a document that fails the
// consistency check. Reading limits the nesting of the text, gives repeated item ids fresh ids and
// refuses a document that fails the consistency check (an id counter behind an id it holds among
// its faults).

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "base/json_fwd.h"
#include "doc/doc_error.h"
#include "doc/document.h"

namespace vt::doc {

/// The document's stored text, pretty or compact; refuses a document failing its consistency
/// check with the check's message, and a non-finite number naming its field ("the value of
/// `spreads[0].pages[1].width` is not a finite number").
[[nodiscard]] std::expected<std::string, DocError> write_document(const Document&,
                                                                  base::json::Style style = base::json::Style::pretty);
/// The document's value tree (objects in key order), with the same refusal.
[[nodiscard]] std::expected<base::json::Value, DocError> document_value(const Document&);

/// What the native loader does between reading the root record and merging duplicate assets:
/// attaching each asset's bytes from its package entry (`Document::attach_asset_bytes`) and
/// upgrading older formats. A failure refuses the document with its message.
using AfterRootRead = std::function<std::expected<void, DocError>(Document&)>;

/// Reads a document from its value tree: the root record, `after_root` when given, the merging of
/// duplicate assets, local margins marked, the repair of repeated item ids, then the consistency
/// check.
[[nodiscard]] std::expected<Document, DocError> read_document(const base::json::Value&,
                                                              const AfterRootRead& after_root = {});
/// The same, taking the tree: it is destroyed once the root record is read, before `after_root`
/// runs, so a loader's asset bytes never sit beside it.
[[nodiscard]] std::expected<Document, DocError> read_document(base::json::Value&&,
                                                              const AfterRootRead& after_root = {});
/// Parses stored text (a repeated key is refused with its path, nesting is limited) and reads it.
[[nodiscard]] std::expected<Document, DocError> read_document_text(std::string_view text,
                                                                   const AfterRootRead& after_root = {});

/// A piece of a document's text as `read_document_pieces` meets it, shown before it is read and
/// dropped: a root member (depth 1, `key`), an element of the spread lists or the story map (depth 2;
/// `name` is a story's key, `index` a spread's position), or a root that is not an object (depth 0).
struct TextPiece {
  std::string_view key;
  std::string_view name;
  std::size_t index = 0;
  std::size_t depth = 0;
  const base::json::Value& value;
};
using PieceSeen = std::function<void(const TextPiece&)>;

/// Reads stored text as `read_document_text` does, with the same result or message, without ever
/// holding its whole value tree: root members are read one by one, the spread lists a spread at a
/// time and the story map a story at a time; `seen` is shown each piece.
[[nodiscard]] std::expected<Document, DocError> read_document_pieces(std::string_view text,
                                                                     const AfterRootRead& after_root = {},
                                                                     const PieceSeen& seen = {});

/// The largest id of any kind the document holds in its spreads, stories (their anchored items
/// included), layers, assets, hyperlinks and data-merge placeholders (0 for none).
[[nodiscard]] std::uint64_t largest_id(const Document&);
/// Refuses a counter behind any id the document holds ("next_id behind existing ids") or beyond
/// 2^53 ("next_id {} out of range").
[[nodiscard]] std::expected<void, DocError> check_id_counter(const Document&);

/// The root record alone, without the checks above; writing it passes non-finite numbers as null.
void write_json(base::json::Out&, const Document&);
base::json::Status read_json(const base::json::Value&, Document&);

}  // namespace vt::doc
