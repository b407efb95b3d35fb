#pragma once
// A text frame's options as IDML carries them ("TextFramePreference", "BaselineFrameGridOption",
// "TextFrameFootnoteOptionsObject"), each reduced against what the frame's object style gives, and
// the "TextWrapPreference" every page item carries.

#include <optional>

#include "indd/idml/items/item.h"

namespace vt::indd::idml::items {

/// The attribute pairs of "TextFramePreference" before they are reduced against a style.
[[nodiscard]] Pairs frame_attrs(const Writer& w, const model::item::TextFramePrefs& p);
/// The three text-frame elements; `plain` is set for a frame whose path is a plain rectangle
/// without corner effects, whose four insets are written as a list.
void text_frame_preference(const Writer& w, vt::idml::xml::Xml& x, const model::item::TextFramePrefs& p,
                           const StyleValues* style, bool plain);
/// One "TextWrapPreference", or nothing for a wrap mode IDML has no name for.
void text_wrap_preference(vt::idml::xml::Xml& x, const std::optional<model::item::TextWrap>& wrap,
                          const std::optional<model::item::Contour>& contour);

}  // namespace vt::indd::idml::items
