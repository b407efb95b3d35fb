#pragma once
// The INDD reader's one entry: the file read into the INDD model, written as an IDML package by
// the INDD-to-IDML writer, with the previews the file stores for placed graphics and the warnings.
// Everything runs on the caller's thread; the file's bytes are only borrowed. Work and memory are
// bounded by the file: objects are decoded once, and page items, story text and previews have
// budgets counted from the file's size (reader.h), and the objects the reader keeps are counted
// against one memory budget (`base::MemoryBudget`, 1 GiB unless told otherwise), past which the
// conversion fails `TooLarge` with its refusal; running out of memory anyway fails `Corrupt`.

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/memory_budget.h"
#include "indd/audit.h"
#include "indd/container.h"
#include "indd/database.h"
#include "indd/document.h"

namespace vt::indd {

struct Warning {
  std::string text;
  friend bool operator==(const Warning&, const Warning&) = default;
};

/// A preview image stored in the file, and the IDML ids ("u" and the uid in hexadecimal) of the
/// graphics that use it, in the order the walk met them.
struct Preview {
  std::vector<std::string> ids;
  std::vector<std::uint8_t> data;
};

struct Conversion {
  std::vector<std::uint8_t> idml;
  std::vector<Preview> previews;
  std::vector<Warning> warnings;
};

/// The writer's entry: fills the buffer, answers its own warnings or an input/output failure.
using PackageWriter = std::function<std::expected<std::vector<std::string>, std::string>(
    const model::document::Document&, std::string_view source_name, std::vector<std::uint8_t>& out)>;

/// All previews together may hold at most this many times the file's bytes.
inline constexpr std::size_t k_preview_budget_factor = 4;

/// At most `model::reader::k_warnings_per_kind` texts of each kind (the text with every run of
/// digits taken as one number), then one "… and {} more" entry counting the others, in the place
/// the first of them had. The counts a list already holds stay as they are.
[[nodiscard]] std::vector<std::string> cap_warnings(std::vector<std::string> texts);

/// Changes the model between its reading and its writing.
using Amend = std::function<void(model::document::Document&)>;

/// The file converted through `writer` (the INDD-to-IDML writer's entry binds it: `indd/idml/write.h`),
/// and `amend` (when given) applied to the model read: the tests of
/// the writing and preview steps give the model what its decoders do not read yet. The program
/// installs no recorder; one given is installed before anything is read and sees the writing too.
[[nodiscard]] Result<Conversion> convert(std::span<const std::uint8_t> bytes, std::string_view name,
                                         const PackageWriter& writer, const Amend& amend = {},
                                         std::uint64_t memory = base::k_import_memory, audit::Shared recorder = {});

/// The previews of the document's graphics and media posters, by ascending preview uid; a preview
/// that cannot be read, or that would take the previews past their budget, is left out with a
/// warning appended to `warnings`.
[[nodiscard]] std::vector<Preview> read_previews(const database::Database& db, const model::document::Document& document,
                                                 std::vector<std::string>& warnings);

/// Container, database, document assembly and XMP: the model `convert` hands to the writer.
/// `name` is the file's name in the memory budget's refusal; a recorder, when given, is installed
/// before anything is read.
[[nodiscard]] Result<model::document::Document> read_model(std::span<const std::uint8_t> bytes,
                                                          std::uint64_t memory = base::k_import_memory,
                                                          std::string_view name = "the INDD file",
                                                          audit::Shared recorder = {});

}  // namespace vt::indd
