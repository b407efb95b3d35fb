// What the EPUB and HTML exports prepare for their writer: the split choice, the generic families,
// the fonts to embed, EPS previews, the fixed-layout pages and the cover file.

#include <cstring>
#include <set>

#include <fmt/format.h>

#include "base/json.h"
#include "base/utf8.h"
#include "compose/cache.h"
#include "compose/composed.h"
#include "doc/document.h"
#include "doc/graphic.h"
#include "doc/item.h"
#include "doc/white_space.h"
#include "engine/cmd/export/epub.h"
#include "engine/cmd/readers.h"
#include "engine/session.h"
#include "fonts/db.h"
#include "fonts/kind.h"
#include "fonts/names.h"
#include "images/eps.h"
#include "render/renderer.h"

namespace vt::engine::cmd::export_::formats {
namespace {

namespace json = base::json;

/// The lookup substitutes a family it does not have; a face found under another of its family's
/// names still belongs to it.
bool of_family(const fonts::FontFace& face, std::string_view family) {
  // Case is ignored for ASCII letters. When neither the face's own name nor an alias matches, the
  // face is a substitute from another family.
  if (fonts::names::equal_ascii_ci(face.family(), family)) return true;
  for (const std::string& alias : face.family_aliases())
    if (fonts::names::equal_ascii_ci(alias, family)) return true;
  return false;
}

// The whole private-use area of the basic plane, so it takes in U+E00F, the endnote mark, and also
// private-use characters that are not marks.
bool is_mark(char32_t c) { return c >= 0xE000 && c <= 0xF8FF; }

/// One composed line's text as the page's text takes it.
void append_line(std::string& page, std::string_view line) {
  // Collects the line without its marks and notes whether anything but white space is left. A line
  // holding just a mark and a space adds nothing, while "Hello" with or without a line feed at its
  // end adds "Hello" and one line feed.
  std::string kept;
  bool blank = true;
  for (std::size_t at = 0; at < line.size();) {
    const base::utf8::Decoded d = base::utf8::decode(line, at);
    if (!is_mark(d.code_point)) {
      kept.append(line.substr(at, d.length));
      blank = blank && doc::is_white_space(d.code_point);
    }
    // Advances by the decoded length, so a character of several bytes is kept or dropped as a
    // whole.
    at += d.length;
  }
  if (blank) return;
  while (!kept.empty() && kept.back() == '\n') kept.pop_back();
  page += kept;
  page += '\n';
}

}  // namespace

// [SECTION] The split choice

std::expected<doc::EpubSplit, EngineError> epub_split_param(std::string_view id, const doc::Document& doc,
                                                           const json::Value& value) {
  // 1.
  if (value.is_string()) {
    // A string other than the two below falls through to the shared refusal at the end.
    const std::string& text = value.get_ref<const std::string&>();
    if (text == "off") return doc::EpubSplit{};
    if (text == "exportTags") return doc::EpubSplit{doc::EpubSplit::ExportTags{}};
  } else if (value.is_object() && value.size() == 1) {
    // The object must hold `style` and nothing else; an extra key is refused, not ignored.
    if (const auto style = value.find("style"); style != value.end() && style->is_string()) {
      // 2.
      const std::string& name = style->get_ref<const std::string&>();
      // A style must exist when it is chosen, so a misspelt name is reported at once.
      if (!doc.styles->para(name))
        return std::unexpected(EngineError::invalid_params(id, fmt::format("no paragraph style `{}`", name)));
      return doc::EpubSplit{doc::EpubSplit::Style{name}};
    }
  }
  return std::unexpected(EngineError::invalid_params(id, R"(`split`: "off", "exportTags" or {"style": name})"));
}

// The reverse of `epub_split_param`: its output can be passed back as `split`. A choice that is
// neither of the two tested kinds reads as "off".
json::Value split_json(const doc::EpubSplit& split) {
  if (std::holds_alternative<doc::EpubSplit::ExportTags>(split.kind)) return "exportTags";
  if (const auto* style = std::get_if<doc::EpubSplit::Style>(&split.kind)) return json::Value{{"style", style->name}};
  return "off";
}

// Serves as both getter and setter: without `split` it answers with the stored choice and changes
// nothing.
CmdResult epub_split(Session& session, const json::Value& params) {
  // 1.
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::EpubSplit current = (*state)->doc->settings.epub_split;
  // 2.
  const json::Value* given = member(params, "split");
  if (!given) return json::Value{{"split", split_json(current)}};
  // 3.
  auto split = epub_split_param(k_epub_split, *(*state)->doc, *given);
  if (!split) return std::unexpected(std::move(split.error()));
  // Choosing what is already stored skips the edit, so no step is recorded, yet the answer is the
  // same.
  if (*split != current) {
    auto stored = session.edit([&](doc::Document& d, doc::Selection&) -> std::expected<void, EngineError> {
      d.settings.epub_split = *split;
      return {};
    });
    if (!stored) return std::unexpected(std::move(stored.error()));
  }
  return json::Value{{"split", split_json(*split)}};
}

// [SECTION] Preparing the document

std::optional<std::string_view> generic_family(fonts::FontClass font_class) {
  // There is no default branch, so a compiler that checks switches can point out a class added
  // later. The classes without a generic family are listed for that reason.
  switch (font_class) {
    case fonts::FontClass::serif:
    case fonts::FontClass::slab_serif: return "serif";
    case fonts::FontClass::sans_serif: return "sans-serif";
    case fonts::FontClass::script: return "cursive";
    case fonts::FontClass::monospaced: return "monospace";
    case fonts::FontClass::decorative: return "fantasy";
    case fonts::FontClass::symbol:
    case fonts::FontClass::other: break;
  }
  return std::nullopt;
}

GenericFamilies generic_families(const doc::Document& doc, const EpubWriter& writer, const fonts::ScopedFonts& fonts) {
  GenericFamilies out;
  std::set<std::string, std::less<>> seen;
  for (const auto& [family, style] : writer.stylesheet_fonts(doc)) {
    // Marked as seen before the lookup, so a family used in Regular and Bold is looked up once,
    // even when it turns out to have no class.
    if (!seen.insert(family).second) continue;
    const auto kind = fonts.family_kind(family);
    if (!kind) continue;
    if (const auto generic = generic_family(kind->first.font_class)) out.emplace(family, std::string(*generic));
  }
  return out;
}

// Puts each pair through its refusals in turn, and the first that applies gives the warning. A
// face that was already packed is skipped without one, since its file is in the book.
FontChoice fonts_to_embed(std::span<const std::pair<std::string, std::string>> pairs, const FaceLookup& lookup) {
  FontChoice out;
  // Styles the family lacks find its nearest face: that file goes in once, not once a style name.
  std::set<std::pair<std::string_view, std::uint32_t>> packed;
  for (const auto& [family, style] : pairs) {
    const fonts::SharedFace face = lookup(family, style);
    // The null test has to come first, as the others call into the face. A substitute counts as
    // not available, or another family's file would be packed under this name.
    if (!face || face->is_placeholder() || !of_family(*face, family)) {
      out.warnings.push_back(fmt::format("font `{} {}` is not available; not embedded", family, style));
      continue;
    }
    // Faces that allow embedding as bitmaps only are refused too, because what would go in is the
    // whole outline file.
    if (face->restricted_licence() || face->bitmap_only()) {
      out.warnings.push_back(fmt::format("font `{} {}`: its licence doesn't allow embedding; not embedded", family, style));
      continue;
    }
    const std::span<const std::byte> file = face->data();
    // The tag "ttcf" opens a collection, where the data holds several faces and not this one
    // alone. The size test keeps the comparison within short data.
    if (file.size() >= 4 && std::memcmp(file.data(), "ttcf", 4) == 0) {
      out.warnings.push_back(fmt::format("font `{} {}` is part of a font collection; not embedded", family, style));
      continue;
    }
    // If Book and Regular of one family both find face 7, the second is dropped here. The family
    // is part of the key, so the same face asked for under two family names is packed for both.
    if (!packed.emplace(family, face->id()).second) continue;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
    // Takes the style of the face found, not the one asked for, so the name fits the file. The
    // bytes are copied and don't depend on the face staying loaded.
    out.fonts.push_back({family, face->style(), std::vector<std::uint8_t>(bytes, bytes + file.size())});
  }
  return out;
}

// Works by asset and not by item: a graphic placed five times is converted once and gives at most
// one warning. The set also means that warnings come in order of asset id.
Previewed eps_previews(const doc::Document& doc, const EpubWriter& writer) {
  // 1.
  std::set<doc::AssetId> assets;
  for (const ReadingBlock& block : writer.reading_order(doc)) {
    const auto* id = std::get_if<doc::ItemId>(&block);
    const doc::Item* item = id ? doc.item(*id) : nullptr;
    const doc::Graphic* graphic = item ? item->graphic() : nullptr;
    if (!graphic) continue;
    assets.insert(graphic->asset);
    if (!item->extras->media || !item->extras->media->poster) continue;
    // A poster counts only when the item's asset exists and its type is a media type.
    if (const auto media = doc.assets->find(graphic->asset);
        media != doc.assets->end() && doc::media_kind(media->second->mime))
      assets.insert(*item->extras->media->poster);
  }
  // 2.
  Previewed out;
  for (const doc::AssetId id : assets) {
    const auto found = doc.assets->find(id);
    // Ids without an asset and images that aren't EPS are left as they are.
    if (found == doc.assets->end() || !images::eps::is_eps(*found->second->bytes)) continue;
    std::optional<std::vector<std::uint8_t>> png = images::eps::eps_png(*found->second->bytes);
    if (!png) out.warnings.push_back(fmt::format("{}: unusable EPS preview; graphic omitted", found->second->name));
    doc::Asset asset = *found->second;
    asset.mime = "image/png";
    // Without a usable preview the asset stays under its id with empty bytes, so items that refer
    // to it still find an entry.
    asset.bytes = base::Shared<doc::Bytes>(png ? std::move(*png) : doc::Bytes{});
    // The document is copied at the first EPS asset, so one without any costs no copy and returns
    // none. Replacements go into the copy's asset table under the same ids; `doc` keeps its own,
    // which `found` still points into.
    if (!out.doc) out.doc = doc;
    out.doc->assets.make_mut().insert_or_assign(id, base::Shared<doc::Asset>(std::move(asset)));
  }
  // 3.
  return out;
}

// Gathers the text of the pages first and then draws them, so a story running over several pages
// is composed once in the text pass and its lines are shared out by frame.
std::vector<FixedPage> fixed_pages(const doc::Document& doc, compose::cache::Cache& cache) {
  const std::size_t count = doc.page_count();
  // Every page's text in one pass over the stories, in ascending id order as each page reads it.
  std::vector<std::string> texts(count);
  for (const auto& [id, story] : *doc.stories) {
    const compose::SharedComposition composed = cache.get(doc, id, compose::cache::ShownOn::none());
    for (const compose::FrameText& frame : composed->frames) {
      // Frames that lie on no page, or on one beyond the count, add no text.
      const std::optional<std::uint64_t> page = doc.page_of_item(frame.frame);
      if (!page || *page >= count) continue;
      for (const compose::Line& line : frame.lines)
        append_line(texts[*page], story->slice(static_cast<std::size_t>(line.start), static_cast<std::size_t>(line.end)));
    }
  }
  render::Renderer renderer;
  render::RenderOptions options;
  options.preview = true;
  std::vector<FixedPage> pages;
  // Texts are indexed by page number, not by place in the result: if page 1 of 0..2 fails to draw,
  // the result has two entries, still holding the texts of pages 0 and 2.
  for (std::size_t i = 0; i < count; ++i) {
    const std::optional<doc::PageLoc> loc = doc.page_loc(i);
    if (!loc) continue;
    const geom::Rect bounds = (*doc.spreads)[loc->spread]->pages[loc->page].bounds();
    const std::optional<render::Rendered> rendered = renderer.render_page(doc, cache, i, false, options, k_epub_page_scale);
    if (!rendered) continue;
    std::vector<std::uint8_t> png = rendered->to_png();
    if (png.empty()) continue;
    // The sizes are the page's own, not the picture's: at scale 2 a page 600 wide has a picture
    // 1200 pixels wide.
    pages.push_back({std::move(png), std::move(texts[i]), bounds.width(), bounds.height()});
  }
  return pages;
}

}  // namespace vt::engine::cmd::export_::formats
