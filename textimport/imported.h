#pragma once
// What every text importer hands back: the file's story, the styles it defines or names, and its
// warnings; or why the file could not be read at all. The placing, style-loading and data-merge
// commands read these records, so this target depends on the document model alone and the engine
// may link it.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "doc/char_attrs.h"
#include "doc/para_attrs.h"
#include "doc/story.h"

namespace vt::textimport {

/// One style read from a file. A character style, and a style the file only names, leave `para`
/// unset. `name` and `based_on` are spelt as the story's formats spell them, so one rename map
/// serves both.
struct ImportedStyle {
  doc::ParaAttrs para;
  doc::CharAttrs chars;
  std::string name;
  std::optional<std::string> based_on;
};

struct Imported {
  doc::Story story;
  /// In the order met, each name once.
  std::vector<ImportedStyle> para_styles;
  std::vector<ImportedStyle> char_styles;
  /// One per kind of content dropped or approximated, in the order met, each text once.
  std::vector<std::string> warnings;
};

struct ImportError {
  /// `not_built` stands for an importer that does not exist yet; its
  /// reason is the file name.
  enum class Kind : std::uint8_t { unsupported, unreadable, not_built };
  Kind kind = Kind::unsupported;
  std::string reason;
  /// The whole message: "unsupported text file: {}", "can't read the file: {}", or "{}: importing
  /// this kind of file is not built yet".
  [[nodiscard]] std::string text() const;
};

using ImportResult = std::expected<Imported, ImportError>;

/// Adds `text` to `warnings` unless it is there already, so each is reported once, in order.
void warn_once(std::vector<std::string>& warnings, std::string text);

}  // namespace vt::textimport
