#pragma once
// Languages, numbering lists, bullets and pasted shades; their decoders add the fields.

#include <cstdint>
#include <string>

namespace vt::indd::model::settings {

struct Language {
  std::uint32_t uid = 0;
};

struct NumberingList {
  std::uint32_t uid = 0;
  std::string name;  ///< not filled by a decoder yet
};

struct Bullet {
  std::uint32_t uid = 0;
};

struct AxialShade {
  std::uint32_t uid = 0;
};

struct ConstantShade {
  std::uint32_t uid = 0;
};

}  // namespace vt::indd::model::settings

namespace vt::indd::model::settings {

/// The page-setup and document records of the document-preferences object.
struct DocumentPreferences {};

}  // namespace vt::indd::model::settings
