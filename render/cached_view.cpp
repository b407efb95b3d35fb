/*
 * Keeps a finished image together with the inputs it was drawn from, and tells whether a new
 * request can be met by it. `make` stores the inputs, and `matches` compares a later request with
 * them. The document is compared through a table of fields, in which shared parts are compared by
 * object identity instead of content, so an equal but separate copy counts as a change.
 */
#include "render/cached_view.h"

#include <algorithm>

namespace vt::render {

namespace {

// Order and length count: `std::equal` with both ends given returns false for lists of different
// lengths instead of reading past the shorter one.
template <class T>
bool same_list(const std::vector<base::Shared<T>>& a, const std::vector<base::Shared<T>>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const auto& x, const auto& y) { return x.same_object(y); });
}

// Walks both maps side by side in iteration order, comparing keys by value and entries by
// identity.
template <class Map>
bool same_map(const Map& a, const Map& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const auto& x, const auto& y) { return x.first == y.first && x.second.same_object(y.second); });
}

// The member pointer is a template argument, so each instance is a plain function with no captured
// state, ready to stand in the table.
template <auto member>
bool by_value(const doc::Document& a, const doc::Document& b) {
  return a.*member == b.*member;
}

// `same_document` sees only what has a row here: a document field without one could change and the
// old image would still match. A document that differs only in `nextId` is already a different
// one.
const DocField kFields[] = {
    {"title", by_value<&doc::Document::title>},
    {"fileInfo", by_value<&doc::Document::file_info>},
    {"settings", by_value<&doc::Document::settings>},
    {"spreads", [](const doc::Document& a, const doc::Document& b) { return same_list(*a.spreads, *b.spreads); }},
    {"parents", [](const doc::Document& a, const doc::Document& b) { return same_list(*a.parents, *b.parents); }},
    {"layers", by_value<&doc::Document::layers>},
    {"stories", [](const doc::Document& a, const doc::Document& b) { return same_map(*a.stories, *b.stories); }},
    {"styles", [](const doc::Document& a, const doc::Document& b) { return a.styles.same_object(b.styles); }},
    {"swatches", by_value<&doc::Document::swatches>},
    {"colorGroups", by_value<&doc::Document::color_groups>},
    {"xml", by_value<&doc::Document::xml>},
    {"articles", by_value<&doc::Document::articles>},
    {"strokeStyles", by_value<&doc::Document::stroke_styles>},
    {"inks", by_value<&doc::Document::inks>},
    {"endnoteOptions", by_value<&doc::Document::endnote_options>},
    {"endnoteStory", by_value<&doc::Document::endnote_story>},
    {"conditions", by_value<&doc::Document::conditions>},
    {"sections", by_value<&doc::Document::sections>},
    {"assets", [](const doc::Document& a, const doc::Document& b) { return same_map(*a.assets, *b.assets); }},
    {"hyperlinks", by_value<&doc::Document::hyperlinks>},
    {"dataMerge", by_value<&doc::Document::data_merge>},
    {"bookmarks", by_value<&doc::Document::bookmarks>},
    {"userWords", by_value<&doc::Document::user_words>},
    {"hyphenationExceptions", by_value<&doc::Document::hyphenation_exceptions>},
    {"toc", by_value<&doc::Document::toc>},
    {"textVariables", by_value<&doc::Document::text_variables>},
    {"footnoteOptions", by_value<&doc::Document::footnote_options>},
    {"xrefFormats", by_value<&doc::Document::xref_formats>},
    {"index", by_value<&doc::Document::index>},
    {"created", by_value<&doc::Document::created>},
    {"modified", by_value<&doc::Document::modified>},
    {"nextId", by_value<&doc::Document::next_id>},
};

// 0 becomes 1, and anything above `kMaxSide` becomes `kMaxSide`.
std::uint32_t clamp_side(std::uint32_t v) { return std::clamp<std::uint32_t>(v, 1, kMaxSide); }

}  // namespace

std::span<const DocField> document_fields() { return kFields; }

bool same_document(const doc::Document& snapshot, const doc::Document& doc) {
  return std::all_of(std::begin(kFields), std::end(kFields), [&](const DocField& f) { return f.same(snapshot, doc); });
}

CachedView CachedView::make(const doc::Document& doc, std::span<const Placed> placed, const geom::Affine& view,
                            const RenderOptions& options, const Rendered& image, const RenderStats& stats,
                            std::uint16_t threads) {
  CachedView v;
  v.doc_ = doc;
  // Taken at this call, not when the image was drawn, so the active state must not change between
  // the two.
  v.made_under_ = MadeUnder::active();
  v.options_ = options;
  v.placed_.assign(placed.begin(), placed.end());
  v.view_ = view;
  v.image_ = image;
  v.stats_ = stats;
  v.threads_ = threads;
  return v;
}

bool CachedView::matches(const doc::Document& doc, std::span<const Placed> placed, std::uint32_t width,
                         std::uint32_t height, const geom::Affine& view, const RenderOptions& options,
                         std::uint16_t threads) const {
  // The requested size is clamped before the comparison, so a request 0 pixels wide matches an
  // image 1 pixel wide. The document comes last, as a mismatch in any earlier check spares the
  // walk through its fields.
  return image_.width == clamp_side(width) && image_.height == clamp_side(height) && view_ == view &&
         options_ == options && std::equal(placed_.begin(), placed_.end(), placed.begin(), placed.end()) &&
         threads_ == threads && made_under_.current() && same_document(doc_, doc);
}

}  // namespace vt::render
