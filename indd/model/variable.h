#pragma once
// Text variables (resources/text_variables.cpp): the document's variables with their settings, and
// their instances in story text.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "indd/record.h"

namespace vt::indd::model::variable {

struct Settings {
  std::string text_before;
  std::string text_after;
  std::array<std::uint32_t, 3> options{};
  friend bool operator==(const Settings&, const Settings&) = default;
};

struct TextVariable {
  std::string name;
  /// The record's second text: the date format of date variables.
  std::string format;
  /// None when the settings record cannot be read.
  std::optional<Settings> settings;
  /// The paragraph style a match-paragraph-style variable of a 20-byte settings record matches.
  std::optional<std::uint32_t> style;
  std::uint32_t uid = 0;
  /// The variable type's class id.
  std::uint32_t class_id = 0;
  /// The settings record holds only its type's empty pattern.
  bool defaults = false;

  /// None without the record (chunk 0x28BD); a read error of the name, format or type fails.
  [[nodiscard]] static Result<std::optional<TextVariable>> read(std::uint32_t uid, const object::Object& object);
  /// The IDML "VariableType" of the class; none for a class not known.
  [[nodiscard]] std::optional<std::string_view> type_name() const;
};

/// A text variable placed in text: the name of the variable it shows.
struct Instance {
  std::string name;
  std::uint32_t uid = 0;
  [[nodiscard]] static Result<Instance> read(const object::Object& object);
};

}  // namespace vt::indd::model::variable
