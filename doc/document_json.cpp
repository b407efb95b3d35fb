/*
 * Converts the document root to and from its stored JSON, with one schema behind the writer, the
 * tree reader and the piecewise reader. A save streams the schema through a guard that forwards to
 * the real sink and remembers the first value that could not be read back; write_document then
 * also runs the consistency check. Both reading routes end in read_after_root, which runs the
 * caller's hook, merges assets, repairs repeats and checks last. The piecewise reader meets
 * members in text order, so it ranks failures by key to give the tree reader's message.
 */
#include "doc/document_json.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <span>
#include <unordered_set>

#include "base/utf8.h"
#include "doc/anchored_items_internal.h"
#include "doc/consistency_internal.h"
#include "doc/document_json_internal.h"
#include "doc/limits.h"
#include "doc/parents.h"
#include "doc/shared_json_internal.h"
#include "doc/stored_form_internal.h"

namespace vt::doc {

namespace json = base::json;

namespace {

// The swatch list is the colour model's type, so the shared-value codec of this folder is not found
// for it by argument-dependent lookup: spelled out here.
void write_swatches(json::Out& o, const Document& d) { json::Codec<SwatchList>::write(o, *d.swatches); }

json::Status read_swatches(const json::Value& v, Document& d) {
  SwatchList list;
  if (auto s = json::Codec<SwatchList>::read(v, list); !s) return s;
  d.swatches = base::Shared<SwatchList>(std::move(list));
  return {};
}

// The table is built on the first call and lives for the rest of the program, so RootPieces can
// hold a reference to it. The order of the field calls is the order of the keys in written text. A
// field left out at its default reads back as that default, so changing such a default changes
// what existing files mean.
const json::Record<Document>& document_schema() {
  static const auto s = json::Record<Document>("Document")
                            .field("title", &Document::title, json::required)
                            .field("fileInfo", &Document::file_info, [](const FileInfo& f) { return f.is_empty(); })
                            .field("settings", &Document::settings, json::required)
                            .field("spreads", &Document::spreads, json::required)
                            .field("parents", &Document::parents, json::required)
                            .field("layers", &Document::layers, json::required)
                            .field("stories", &Document::stories, json::required)
                            .field("styles", &Document::styles, json::required)
                            .custom("swatches", write_swatches, read_swatches, {}, true)
                            .field("colorGroups", &Document::color_groups, json::omit_default)
                            .field("xml", &Document::xml, [](const XmlSettings& x) { return x.is_empty(); })
                            .field("articles", &Document::articles, json::omit_default)
                            .field("strokeStyles", &Document::stroke_styles, json::omit_default)
                            .field("inks", &Document::inks, [](const InkManager& i) { return i.is_default(); })
                            .field("endnoteOptions", &Document::endnote_options)
                            .field("endnoteStory", &Document::endnote_story, stored::is_absent)
                            .field("conditions", &Document::conditions, json::omit_default)
                            .field("sections", &Document::sections, json::required)
                            .field("assets", &Document::assets)
                            .field("hyperlinks", &Document::hyperlinks, json::omit_default)
                            .field("dataMerge", &Document::data_merge, [](const DataMerge& m) { return m.is_empty(); })
                            .field("bookmarks", &Document::bookmarks, json::omit_default)
                            .field("userWords", &Document::user_words, json::omit_default)
                            .field("hyphenationExceptions", &Document::hyphenation_exceptions, json::omit_default)
                            .field("toc", &Document::toc, stored::is_absent)
                            .field("textVariables", &Document::text_variables)
                            .field("footnoteOptions", &Document::footnote_options)
                            .field("xrefFormats", &Document::xref_formats)
                            .field("index", &Document::index, stored::is_absent)
                            .field("created", &Document::created)
                            .field("modified", &Document::modified)
                            .field("nextId", &Document::next_id, json::required);
  return s;
}

// Passes everything through to another writer and remembers the first value the reader would
// refuse (a non-finite number, text that is not UTF-8, nesting past the parser's limit, a key
// written twice in one object), so that the save can be refused with the field's path before
// anything reaches a file.
class SaveGuard final : public json::Out {
 public:
  // The guard borrows the inner writer, which must outlive it. Events are still forwarded after a
  // fault, so the inner writer sees balanced begin and end calls; the caller has to ask
  // offending() afterwards and discard the output itself.
  explicit SaveGuard(json::Out& inner) : inner_(inner) {}

  const std::optional<std::string>& offending() const { return bad_; }

  void begin_object() override {
    enter();
    inner_.begin_object();
  }
  void key(std::string_view k) override {
    inner_.key(k);  // checks first that an object is open
    Frame& f = frames_[depth_ - 1];
    // Set before the checks below, since note_bad builds its path from the open frames and this
    // key is its last part.
    f.key = k;
    if (!base::utf8::is_valid(k)) note_bad({}, not_utf8);
    // Schemas flatten records into one object and tagged forms add their tag, so that two writers
    // naming one key is caught here rather than by the reader.
    if (!f.first_time(k)) note_bad({}, "is written twice");
  }
  void end_object() override {
    --depth_;
    inner_.end_object();
  }
  void begin_array() override {
    enter();
    frames_[depth_ - 1].array = true;
    inner_.begin_array();
  }
  void end_array() override {
    --depth_;
    inner_.end_array();
  }
  void null() override {
    scalar();
    inner_.null();
  }
  void boolean(bool v) override {
    scalar();
    inner_.boolean(v);
  }
  void integer(std::int64_t v) override {
    scalar();
    inner_.integer(v);
  }
  void unsigned_integer(std::uint64_t v) override {
    scalar();
    inner_.unsigned_integer(v);
  }
  void number(double v) override {
    scalar();
    if (!std::isfinite(v)) note_bad({}, not_finite);
    inner_.number(v);
  }
  void number_f32(float v) override {
    scalar();
    if (!std::isfinite(v)) note_bad({}, not_finite);
    inner_.number_f32(v);
  }
  void string(std::string_view v) override {
    scalar();
    if (!base::utf8::is_valid(v)) note_bad({}, not_utf8);
    inner_.string(v);
  }
  void value(const json::Value& v) override {
    scalar();
    // The tree arrives in one call, without key or begin events, so the guard walks it itself.
    check_tree(v, "");
    inner_.value(v);
  }

 private:
  // Frames are kept for reuse as the writer goes up and down, so their key lists keep their memory.
  struct Frame {
    bool array = false;
    std::size_t count = 0;  // values begun so far in an array
    std::string key;
    // The keys of an object: a list scanned while short, a set once the object has many (maps of
    // stories, attribute records).
    std::vector<std::string> keys;
    std::unordered_set<std::string> many;

    void reset() {
      array = false;
      count = 0;
      key.clear();
      keys.clear();
      many.clear();
    }
    // Returns false for a key already seen in this object. Up to 23 keys are found by scanning the
    // list; the 24th distinct key moves them all into the set, and from then on a non-empty `many`
    // selects the set lookup. The list is cleared at that point because its strings have been
    // moved from.
    bool first_time(std::string_view k) {
      static constexpr std::size_t k_scanned = 24;
      if (many.empty()) {
        if (std::ranges::find(keys, k) != keys.end()) return false;
        keys.emplace_back(k);
        if (keys.size() < k_scanned) return true;
        many.insert(std::make_move_iterator(keys.begin()), std::make_move_iterator(keys.end()));
        keys.clear();
        return true;
      }
      return many.emplace(k).second;
    }
  };

  void step() {
    // Counts the value about to begin in the enclosing array, if there is one. enter() must call
    // this before it pushes, while the parent is still the top frame.
    if (depth_ > 0 && frames_[depth_ - 1].array) ++frames_[depth_ - 1].count;
  }
  void enter() {
    step();
    if (depth_ == frames_.size()) frames_.emplace_back();
    frames_[depth_++].reset();
    if (depth_ > limits::k_max_document_depth)
      note_bad({}, fmt::format("nests deeper than {} levels", limits::k_max_document_depth));
  }
  void scalar() { step(); }

  // Joins the open frames into a field path. An array shows the index of its current value, which
  // is count less one: with the root at key `spreads`, one spread begun, key `pages`, two pages
  // begun and key `width`, the result is `spreads[0].pages[1].width`.
  std::string path() const {
    std::string p;
    for (const Frame& f : std::span(frames_).first(depth_)) {
      if (f.array) {
        p += "[" + std::to_string(f.count == 0 ? 0 : f.count - 1) + "]";
      } else {
        if (!p.empty()) p += '.';
        p += f.key;
      }
    }
    return p;
  }

  static constexpr std::string_view not_finite = "is not a finite number";
  static constexpr std::string_view not_utf8 = "is not UTF-8";

  void note_bad(std::string_view suffix, std::string_view why) {
    if (bad_) return;
    // The path holds the keys, which may be the text at fault.
    std::string where = path() + std::string(suffix);
    if (!base::utf8::is_valid(where)) where = base::utf8::sanitize(where);
    bad_ = fmt::format("the value of `{}` {}", where, why);
  }

  // Extends the suffix at each level of the tree, to be joined to the path of the open frames.
  // Under the open key `x`, a non-finite second element of the array at `a` is reported as
  // `x.a[1]`.
  void check_tree(const json::Value& v, const std::string& suffix) {
    if (v.is_number_float() && !std::isfinite(v.get<double>())) {
      note_bad(suffix, not_finite);
    } else if (v.is_string() && !base::utf8::is_valid(v.get_ref<const std::string&>())) {
      note_bad(suffix, not_utf8);
    } else if (v.is_object()) {
      for (const auto& [k, e] : v.items()) check_tree(e, suffix + "." + k);
    } else if (v.is_array()) {
      for (std::size_t i = 0; i < v.size(); ++i) check_tree(v[i], suffix + "[" + std::to_string(i) + "]");
    }
  }

  json::Out& inner_;
  std::vector<Frame> frames_;
  std::size_t depth_ = 0;
  std::optional<std::string> bad_;
};

// The sink receives the complete output before the verdict is known, so on an error the caller
// must drop what the sink holds.
template <class Sink>
std::expected<void, DocError> write_guarded(Sink& sink, const Document& doc) {
  SaveGuard guard(sink);
  write_json(guard, doc);
  if (guard.offending()) return std::unexpected(DocError::plain(*guard.offending()));
  return {};
}

}  // namespace

// The tree sink is a throwaway: the writer needs something to write into, but just the guard's
// finding is returned.
std::optional<std::string> detail::save_refusal(const std::function<void(json::Out&)>& write) {
  json::TreeOut sink;
  SaveGuard guard(sink);
  write(guard);
  return guard.offending();
}

void write_json(json::Out& o, const Document& v) { document_schema().write(o, v); }
json::Status read_json(const json::Value& v, Document& out) {
  // The pool spans the whole schema read. read_document_pieces opens one of its own, because it
  // reads the root's fields through RootPieces and not through this function.
  const stored::BlockPool blocks;
  return document_schema().read(v, out);
}

// The guard's verdict comes before the consistency check, so a document with both kinds of fault
// is refused with the field's path.
std::expected<std::string, DocError> write_document(const Document& doc, json::Style style) {
  json::TextOut out(style);
  if (auto r = write_guarded(out, doc); !r) return std::unexpected(r.error());
  // Nothing the reader would refuse is ever written. The reader renumbers repeated item ids and
  // drops shadowed sections before it checks, so a repeat alone (two new anchored-object
  // placeholders, say) must not stop a save.
  if (auto c = doc.check(); !c) {
    // The copy serves to learn whether the reader's repairs would make the document pass. The text
    // already in `out` came from the original, repeats included, and that is what is returned; the
    // caller's document is not changed.
    Document repaired = doc;
    repaired.renumber_duplicate_items();
    consistency::drop_shadowed_sections(repaired);
    if (auto r = repaired.check(); !r) return std::unexpected(r.error());
  }
  return std::move(out).text();
}

std::expected<json::Value, DocError> document_value(const Document& doc) {
  json::TreeOut out;
  if (auto r = write_guarded(out, doc); !r) return std::unexpected(r.error());
  return std::move(out.result());
}

std::uint64_t largest_id(const Document& doc) {
  std::uint64_t largest = 0;
  const auto see = [&largest](std::uint64_t id) { largest = std::max(largest, id); };
  for (const Layer& l : doc.layers) see(l.id.value);
  for (const auto* list : {&doc.spreads.get(), &doc.parents.get()}) {
    for (const auto& s : *list) {
      see(s->id.value);
      for (const Page& p : s->pages) see(p.id.value);
      for (const auto& item : s->items) item->walk([&see](const Item& i) { see(i.id.value); });
    }
  }
  // For stories and assets both the map key and the object's own id count: an asset stored under
  // 12 whose own id is 9 gives 12.
  for (const auto& [id, story] : *doc.stories) {
    see(id.value);
    see(story->id.value);
  }
  anchored_detail::visit_anchored(doc, [&see](const AnchoredItem& a) {
    see(a.item->id.value);
    return false;
  });
  for (const auto& [id, asset] : *doc.assets) {
    see(id.value);
    see(asset->id.value);
  }
  for (const Hyperlink& h : doc.hyperlinks) see(h.id);
  for (const Placeholder& p : doc.data_merge.placeholders) see(p.id);
  return largest;
}

// A counter equal to the largest id passes: with 12 as the largest, 12 is accepted and 11 refused.
// Passing both tests also bounds each id that largest_id sees, since none exceeds next_id and
// next_id does not exceed the limit.
std::expected<void, DocError> check_id_counter(const Document& doc) {
  if (largest_id(doc) > doc.next_id) return std::unexpected(DocError::plain("next_id behind existing ids"));
  if (doc.next_id > limits::k_max_next_id)
    return std::unexpected(DocError::plain(fmt::format("next_id {} out of range", doc.next_id)));
  return {};
}

namespace {

// The order of steps matters. Repeated item ids and shadowed sections are repaired before check(),
// which would otherwise refuse a document that can be mended. An empty `after_root` is skipped; a
// failing one ends the read before anything is merged or repaired.
std::expected<Document, DocError> read_after_root(Document doc, const AfterRootRead& after_root) {
  if (after_root)
    if (auto a = after_root(doc); !a) return std::unexpected(a.error());
  // After the bytes are attached: without them only links could tell two assets apart.
  doc.merge_duplicate_assets();
  mark_differing_margins_local(doc);
  doc.renumber_duplicate_items();
  consistency::drop_shadowed_sections(doc);
  if (auto c = doc.check(); !c) return std::unexpected(c.error());
  return doc;
}

}  // namespace

std::expected<Document, DocError> read_document(const json::Value& v, const AfterRootRead& after_root) {
  Document doc;
  if (auto s = read_json(v, doc); !s) return std::unexpected(DocError::plain(s.error().message));
  return read_after_root(std::move(doc), after_root);
}

std::expected<Document, DocError> read_document(json::Value&& v, const AfterRootRead& after_root) {
  Document doc;
  {
    // Moving into a local of this inner block ends the tree's life at the closing brace. Reading
    // straight from `v` would leave the caller's object holding the tree while after_root runs.
    const json::Value tree = std::move(v);
    if (auto s = read_json(tree, doc); !s) return std::unexpected(DocError::plain(s.error().message));
  }
  return read_after_root(std::move(doc), after_root);
}

namespace {

// Used by the whole-tree parse and the piecewise parse alike, so that both refuse the same text.
// The depth limit is the constant that SaveGuard::enter compares against.
constexpr json::ParseOptions k_text_options{.strict_keys = true, .key_paths = true,
                                            .max_depth = limits::k_max_document_depth};

// The root record read from the pieces of its text as `read_json` reads it from the whole tree.
// Failures are ranked as there: the one of the smallest key wins (a member past it is not read),
// then a missing required field.
class RootPieces final : public json::Pieces {
 public:
  // present_ is sized from schema_, which relies on schema_ being declared first. `seen` is held
  // by reference and has to outlive this object.
  explicit RootPieces(const PieceSeen& seen)
      : schema_(document_schema()), present_(schema_.field_count(), false), seen_(seen) {}

  // A key named here must be a field of the schema, because begin_split dereferences its index.
  Split split(std::string_view key) override {
    if (key == "spreads" || key == "parents") return Split::array;
    if (key == "stories") return Split::object;
    return Split::none;
  }

  // The piece is shown before any decision, so `seen` also gets unknown members and members that
  // are then not read. Unknown keys are dropped without an error. A member counts as present even
  // when its read fails, since the noted error is reported ahead of a missing field.
  void member(std::string_view key, json::Value&& v) override {
    show({key, {}, 0, 1, v});
    const auto i = schema_.field_index(key);
    if (!i || settled(key)) return;
    present_[*i] = true;
    if (auto s = schema_.read_field(*i, v, doc_); !s) note(key, s.error());
  }

  // Resets the state that split members share: spreads_ serves both spread lists in turn, and
  // end_split moves from it. An empty list or map still counts as present, as the flag is set here
  // and not per element.
  void begin_split(std::string_view key) override {
    present_[*schema_.field_index(key)] = true;
    skipping_ = settled(key);
    spreads_.clear();
    stories_.emplace();
  }

  void element(std::string_view key, std::string_view name, std::size_t index, json::Value&& v) override {
    show({key, name, index, 2, v});
    if (skipping_) return;
    if (key == "stories") {
      stories_->add(name, v);
      return;
    }
    base::Shared<Spread> spread;
    if (auto s = json::Codec<base::Shared<Spread>>::read(v, spread); !s) {
      note(key, s.error());
      // The first bad spread decides this member, so the rest are still shown but no longer read.
      skipping_ = true;
      return;
    }
    spreads_.push_back(std::move(spread));
  }

  // A skipped member leaves its field in doc_ unset, which does not matter because finish() then
  // returns the error and not the document. For stories the status comes from finish(map), not
  // from the single add calls.
  void end_split(std::string_view key) override {
    if (skipping_) return;
    if (key == "stories") {
      StoryMap map;
      if (auto s = stories_->finish(map); !s) return note(key, s.error());
      doc_.stories = base::Shared<StoryMap>(std::move(map));
    } else {
      (key == "spreads" ? doc_.spreads : doc_.parents) = base::Shared<SpreadList>(std::move(spreads_));
    }
  }

  void whole(json::Value&& root) override {
    show({{}, {}, 0, 0, root});
    whole_ = std::move(root);
  }

  std::optional<json::Value>& whole_root() { return whole_; }

  // Moves the document out, so it can be called once. error_ has to be tested first, as a document
  // with a failed field may be half filled.
  json::Result<Document> finish() {
    if (error_) return std::unexpected(error_->second);
    if (auto s = schema_.check_required(present_); !s) return std::unexpected(s.error());
    return std::move(doc_);
  }

 private:
  void show(const TextPiece& piece) const {
    if (seen_) seen_(piece);
  }
  // A failure at a smaller key already decides the outcome.
  bool settled(std::string_view key) const { return error_ && key > error_->first; }
  // Keeps the failure with the smallest key, whatever order the text has. After a failure in
  // `layers`, `stories` is no longer read because it sorts later, while `assets` still is, and a
  // failure there takes over.
  void note(std::string_view key, json::Error e) {
    if (!error_ || key < error_->first) error_.emplace(std::string(key), std::move(e));
  }

  const json::Record<Document>& schema_;
  std::vector<bool> present_;
  const PieceSeen& seen_;
  Document doc_{};
  std::optional<std::pair<std::string, json::Error>> error_;
  bool skipping_ = false;
  SpreadList spreads_;
  std::optional<IdMapReader<StoryId, base::Shared<Story>>> stories_;
  std::optional<json::Value> whole_;
};

}  // namespace

std::expected<Document, DocError> read_document_text(std::string_view text, const AfterRootRead& after_root) {
  auto tree = json::parse(text, k_text_options);
  if (!tree) return std::unexpected(DocError::plain(tree.error().message));
  return read_document(std::move(*tree), after_root);
}

std::expected<Document, DocError> read_document_pieces(std::string_view text, const AfterRootRead& after_root,
                                                       const PieceSeen& seen) {
  // Opened before the parse, since the pieces are read while parse_pieces runs.
  const stored::BlockPool blocks;
  RootPieces pieces(seen);
  if (auto s = json::parse_pieces(text, k_text_options, pieces); !s)
    return std::unexpected(DocError::plain(s.error().message));
  // An array or a scalar is no record to stream: read as the tree reader reads it.
  if (auto& whole = pieces.whole_root()) return read_document(std::move(*whole), after_root);
  auto doc = pieces.finish();
  if (!doc) return std::unexpected(DocError::plain(doc.error().message));
  return read_after_root(std::move(*doc), after_root);
}

}  // namespace vt::doc
