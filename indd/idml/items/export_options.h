#pragma once
// "ObjectExportOption": how an item or object style is described for accessibility and laid out
// in reflowable exports. The model keeps only the text sources; the rest are the fixed values of
// the document's version.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "indd/idml/defaults.h"
#include "indd/model/item.h"

namespace vt::indd::idml::exports {

/// The alternative-text record of an item: its crop rectangle and the generation flags.
struct AltText {
  bool present = false;
  std::array<double, 4> crop{};
  bool ai_generated = false, generation_error = false;
};

enum class Owner : std::uint8_t { item = 0, group = 1, object_style = 2 };

/// The element for a document of header version `major`.`minor`; none before version 8, nor for
/// an object style of version 8. Without options the sources are 5 and the tag type 0.
[[nodiscard]] std::optional<values::Node> object_export_option(std::uint32_t major, std::uint32_t minor,
                                                               const std::optional<model::item::ExportOptions>& options,
                                                               std::uint32_t size_mode, std::uint32_t size_code,
                                                               const AltText& alt, Owner owner);

/// The number with exactly eight decimals, further digits dropped: 1/3 gives "0.33333333".
[[nodiscard]] std::string eight_decimals(double v);

}  // namespace vt::indd::idml::exports
