/*
 * Writes a placed movie or sound as one element and turns its stored link address into a native
 * path. Control runs straight through one open element: attributes first, then the child elements
 * in a fixed order, so a new attribute has to go in before the "Properties" child starts.
 * Out-of-range effect values and badly encoded paths end in warnings and don't stop the writing.
 */
#include "indd/idml/items/media.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/ascii.h"
#include "idml/xml/write.h"
#include "indd/document.h"
#include "indd/idml/format.h"
#include "indd/idml/items/frame_prefs.h"
#include "indd/idml/items/graphics.h"
#include "indd/idml/items/item.h"
#include "indd/idml/items/transparency.h"
#include "indd/idml/state.h"
#include "indd/idml/write.h"

namespace vt::indd::idml::items {

namespace {

std::string_view boolean(bool b) { return b ? "true" : "false"; }

using base::ascii_letter;

}  // namespace

// "file:C:/a%20b/x.mov" becomes "C:\a b\x.mov", while "file:/Volumes/x.mov" keeps its forward
// slashes. Decoding comes before the drive test, so an escaped colon ("C%3A/") is recognised too.
NativePath native_path(std::string_view uri) {
  // 1.–2.
  if (uri.starts_with("file:")) uri.remove_prefix(5);
  NativePath out;
  std::string decoded = model::document::percent_decode(uri, &out.repaired);
  // 3.
  if (decoded.size() > 2 && ascii_letter(decoded[0]) && decoded[1] == ':' && decoded[2] == '/') std::ranges::replace(decoded, '/', '\\');
  out.text = std::move(decoded);
  return out;
}

void media(const Writer& w, vt::idml::xml::Xml& x, const model::media::Media& m, const model::item::Matrix& parent) {
  // Three of the movie attributes below are written only when this major version is under 18.
  const std::uint32_t major = w.dom_numbers().first;
  const model::media::MediaSettings& s = m.settings;
  std::optional<std::string> path;
  if (m.link) {
    NativePath p = native_path(m.link->uri);
    if (p.repaired) warn(w, fmt::format("media {}: its file path is not UTF-8; each bad sequence is written as U+FFFD", m.uid));
    path = std::move(p.text);
  }
  // 1.
  x.start(m.sound ? "Sound" : "Movie").attr("Self", format::uref(m.uid));
  if (s.name) x.attr("Name", *s.name);
  x.attr("Description", s.description);
  if (!m.sound) {
    // 2.
    x.attr("FloatingWindowPosition", "Center").attr("FloatingWindowSize", "Full").attr("PlayOnPageTurn", boolean(s.play_on_page_turn));
    if (major < 18) x.attr("ShowControls", "false");
    // The one loop flag feeds two attributes: when set, the movie gets "RepeatPlay" here and a
    // true "MovieLoop" below.
    x.attr("FloatingWindow", "false").attr("EmbedInPDF", boolean(s.embed_in_pdf)).attr("PlayMode", s.loop ? "RepeatPlay" : "Once");
    x.attr("CustomPoster", boolean(s.custom_poster)).attr_opt("FilePath", path);
    if (major < 18) x.attr("ControllerSkin", s.controller_skin).attr("ShowController", boolean(s.show_controller));
    x.attr("MovieLoop", boolean(s.loop));
  } else {
    // 3.
    x.attr("PlayOnPageTurn", boolean(s.play_on_page_turn)).attr("DoNotPrintPoster", "false").attr("EmbedInPDF", boolean(s.embed_in_pdf));
    x.attr_opt("FilePath", path).attr("StopOnPageTurn", boolean(s.stop_on_page_turn)).attr("SoundLoop", boolean(s.loop));
  }
  // 4.
  x.attr("ItemTransform", format::matrix(m.transform.a, m.transform.b, m.transform.c, m.transform.d, m.transform.tx, m.transform.ty));
  // 5.
  model::item::ItemProps props = m.props;
  if (s.name) props.name = model::item::ItemName{*s.name, false};
  // The common settings take their name from the props, so a copy carries the media's own name
  // into them. Without one, "Name" is removed afterwards, so a name held in the props doesn't
  // reach the element.
  settings(w, x, props, Locked::left_out);
  if (!s.name) x.remove_attr("Name");
  // 6.
  x.attr("LocalDisplaySetting", "Default");
  if (m.object_style)
    if (const auto ref = object_style_ref(w, *m.object_style)) x.attr("AppliedObjectStyle", *ref);
  // 7.
  x.start("Properties");
  if (!m.paths.empty()) geometry_paths(x, "PathGeometry", m.paths);
  // The bounds are indexed left, top, right, bottom.
  x.start("GraphicBounds").attr("Left", format::num(m.bounds[0])).attr("Top", format::num(m.bounds[1]));
  x.attr("Right", format::num(m.bounds[2])).attr("Bottom", format::num(m.bounds[3])).end();
  label(x, m.label);
  x.end();
  // 8.
  const model::attrs::Attrs* applied = nullptr;
  if (m.object_style)
    if (const auto st = w.document.object_styles.find(*m.object_style); st != w.document.object_styles.end())
      applied = &st->second.transparency_attrs;
  // `applied` stays null when there is no style or its uid is not in the document; the item's
  // effect values are then written without comparison.
  for (const transparency::OutOfRange& o : transparency::write(w, x, m.attrs, applied, format::uref(m.uid)))
    warn(w, transparency::out_of_range_warning("media", m.uid, o));
  // 9.
  text_wrap_preference(x, m.text_wrap, m.poster ? graphic_contour(w, *m.poster) : std::nullopt);
  // 10.–11.
  if (m.poster) placed_graphic(w, x, *m.poster, compose(m.transform, parent));
  if (m.link) link(w, x, *m.link);
  x.end();
}

}  // namespace vt::indd::idml::items
