#pragma once
// Movies and sounds as IDML elements: their playback settings, geometry, style, effects, wrap,
// poster graphic and link, with the media file's native path.

#include <string>
#include <string_view>

#include "indd/model/item.h"

namespace vt::idml::xml {
class Xml;
}

namespace vt::indd::idml {
struct Writer;
}

namespace vt::indd::idml::items {

struct NativePath {
  std::string text;
  /// The decoded bytes were not UTF-8: each ill-formed sequence became U+FFFD.
  bool repaired = false;
};
/// The stored file URI as a native path: "file:" taken off, percent escapes decoded, and a drive
/// path ("C:/…") written with backslashes.
[[nodiscard]] NativePath native_path(std::string_view uri);

/// The whole "Movie" or "Sound" element; `parent` is the enclosing item's composed transform.
void media(const Writer& w, vt::idml::xml::Xml& x, const model::media::Media& m, const model::item::Matrix& parent);

}  // namespace vt::indd::idml::items
