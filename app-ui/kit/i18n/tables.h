#pragma once
// The compiled catalogues as the generator writes them (i18n_tables.generated.cpp) and the look-up
// over one of them; for this folder only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "app-ui/kit/i18n/po_reader.h"

namespace vt::app_ui::i18n::tables {

struct Row {
  std::string_view english;
  std::string_view translation;
};
struct ContextRow {
  std::string_view context;
  std::string_view english;
  std::string_view translation;
};
/// A noun with its counted forms in the catalogue's order (Czech: one, two to four, other counts);
/// as many as a catalogue may have (Arabic has six), the rest empty.
struct PluralRow {
  std::string_view english;
  std::array<std::string_view, k_max_plural_forms> forms;
};
struct Catalogue {
  std::string_view code;
  std::span<const Row> rows;
  std::span<const ContextRow> context;
  std::span<const PluralRow> plurals;
};

/// Every compiled catalogue, one per language.
[[nodiscard]] std::span<const Catalogue> catalogues() noexcept;

/// The look-up structure of one catalogue, built once.
class Index {
 public:
  explicit Index(const Catalogue& catalogue);
  ~Index();
  Index(const Index&) = delete;
  Index& operator=(const Index&) = delete;
  /// The usable translation of `english` (not blank after trimming), none otherwise.
  [[nodiscard]] const std::string_view* find(std::string_view english) const noexcept;
  [[nodiscard]] const std::string_view* find(std::string_view context, std::string_view english) const noexcept;
  [[nodiscard]] const PluralRow* plural(std::string_view english) const noexcept;

 private:
  struct Maps;
  Maps* maps_;
};

/// The index of a language's catalogue, built on first use; null for a code without one.
[[nodiscard]] const Index* index_of(std::string_view code) noexcept;

/// Not empty after trimming spaces, tabs and line breaks.
[[nodiscard]] bool usable(std::string_view text) noexcept;

}  // namespace vt::app_ui::i18n::tables
