#pragma once
// The EPUB, HTML, fixed-layout EPUB and publish export records as (IDML attribute, text) pairs in
// the order read. The decoders never warn; the export step decides what a failure costs.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "indd/prefs/reader.h"

namespace vt::indd::model::prefs {

/// The publication metadata of both EPUB records, in their stored order.
inline constexpr std::array<std::string_view, 6> k_epub_metadata = {"EpubTitle", "EpubCreator", "EpubDate",
                                                                     "EpubDescription", "EpubRights", "EpubSubject"};

using ExportPairs = std::vector<std::pair<std::string_view, std::string>>;

/// The reflowable EPUB record, tried in each of its six layouts in turn; the first that reads to
/// its end wins, and none gives nothing.
[[nodiscard]] std::optional<ExportPairs> epub_export(object::Encoding e, Data d);
/// The HTML record; a short one just gives fewer pairs.
[[nodiscard]] ExportPairs html_export(object::Encoding e, Data d);
/// The fixed-layout EPUB record; a short read or trailing bytes fail.
[[nodiscard]] Result<ExportPairs> fixed_layout_export(object::Encoding e, Data d);
/// The publish record; a short read or trailing bytes fail.
[[nodiscard]] Result<ExportPairs> publish_export(object::Encoding e, Data d);

}  // namespace vt::indd::model::prefs
