/*
 * Carries the visibility of PDF layers (optional content groups) from a placed file into the
 * finished output, in two steps. prepare reads the file's own configuration, or a list of names to
 * hide, and writes the decision as a private key into the layer dictionaries. register_layers
 * later reads that key from the output, removes it, and builds one configuration in the catalog
 * over all the layers it finds. The key is the only link between the steps, so it must survive
 * whatever happens to the dictionaries in between; a layer without it counts as visible. Both
 * steps rebuild dictionaries as text with edited and add them through append as an incremental
 * update.
 */
#include "pdf/export/layers.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <set>

#include <qpdf/QPDF.hh>

#include "base/utf8.h"
#include "pdfread/read.h"
#include "pdf/transitions.h"
#include "pdf/transitions_internal.h"

namespace vt::pdf::optional_content {
namespace {

namespace tr = transitions;

// The position is fixed at 0: these errors concern the file as a whole.
PdfError error(std::string_view text) { return PdfError(PdfErrorKind::writer, 0, std::string(text)); }

// The file opened by the reader without recovery: a file it would have to rebuild is not one
// whose cross-reference an update can safely point back to. The reader reads `pdf` in place.
std::unique_ptr<QPDF> open(std::span<const std::uint8_t> pdf) {
  if (pdf.size() > read::kMaxInput) return nullptr;
  auto q = std::make_unique<QPDF>();
  try {
    q->setSuppressWarnings(true);
    q->setAttemptRecovery(false);
    // The data is not copied, so the bytes behind `pdf` must outlive the returned object. prepare
    // and register_layers keep both within one call.
    q->processMemoryFile("placed PDF", reinterpret_cast<const char*>(pdf.data()), pdf.size());
    if (q->isEncrypted()) return nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
  return q;
}

// A direct object has no number and yields 0 0, which append refuses as an edit.
Id id_of(const QPDFObjectHandle& h) { return Id{h.getObjectID(), h.getGeneration()}; }

bool is_ocg(QPDFObjectHandle h) {
  return h.isDictionary() && h.getKey("/Type").isNameAndEquals("/OCG");
}

// The reader reports damage by throwing, often only when an object is first resolved. This turns
// any such exception into the writer's error, so `f` must return an expected with PdfError. Calls
// may nest, as when layer_edit calls edited.
template <class F>
auto guarded(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const std::exception&) {
    return std::unexpected(error(kInvalidState));
  }
}

// The inside of a PDF array of references: 3 0 and 5 0 give "3 0 R 5 0 R", and no identifiers give
// an empty text.
std::string id_list(const std::vector<Id>& ids) {
  std::string out;
  for (const auto& id : ids) out += fmt::format("{}{} {} R", out.empty() ? "" : " ", id.num, id.gen);
  return out;
}

}  // namespace

// [SECTION] small pieces

std::optional<std::string> layer_warning(bool state_unreadable, bool list_incomplete, bool name_generated) {
  std::string out;
  // The separator is added only once there is text before it, so a single warning stands alone and
  // the order is fixed.
  const auto add = [&](bool on, std::string_view text) {
    if (!on) return;
    if (!out.empty()) out += "; ";
    out += text;
  };
  add(state_unreadable, kStateUnreadable);
  add(list_incomplete, kListIncomplete);
  add(name_generated, kNameGenerated);
  if (out.empty()) return std::nullopt;
  return out;
}

// Goes through the whole list instead of stopping at the first match, so a name listed twice is
// marked twice. With names A, B, A and the layer A, positions 0 and 2 are set. Marks are never
// cleared here, because prepare collects them over all layers and then looks for names left
// unmarked.
bool matches_hidden(std::span<const std::string> names, std::vector<bool>& found, std::string_view name) {
  bool any = false;
  for (std::size_t i = 0; i < names.size() && i < found.size(); ++i) {
    if (names[i] != name) continue;
    found[i] = true;
    any = true;
  }
  return any;
}

std::expected<std::string, PdfError> edited(QPDFObjectHandle dict, std::span<const EntryEdit> edits) {
  return guarded([&]() -> std::expected<std::string, PdfError> {
    // 1. A dictionary, not a stream.
    if (!dict.isDictionary()) return std::unexpected(error(kInvalidState));
    // 2. The entries not edited, each as its key and the reader's text of its value.
    std::string out = "<<";
    for (const auto& key : dict.getKeys()) {
      // The reader's keys begin with a slash, those of an EntryEdit do not.
      const std::string_view plain = std::string_view(key).substr(1);
      // An edited key is left out of the copy whether it gets a new value or not. That is how an
      // edit replaces an entry instead of doubling it, and how an empty value removes one.
      if (std::any_of(edits.begin(), edits.end(), [&](const EntryEdit& e) { return e.key == plain; })) continue;
      out += '\n';
      // Written through the reader's name type, so characters that need an escape in a PDF name
      // get it.
      out += QPDFObjectHandle::newName(key).unparse();
      out += ' ';
      // An indirect value comes out as its reference, such as "7 0 R", so the objects it points to
      // are not pulled into the text.
      out += dict.getKey(key).unparse();
    }
    // 3. The edits that set a value.
    for (const auto& e : edits) {
      if (e.value.empty()) continue;
      // The value goes in as it stands and must already be valid PDF syntax.
      out += fmt::format("\n/{} {}", e.key, e.value);
    }
    return out + "\n>>";
  });
}

std::expected<std::vector<Id>, PdfError> references(QPDFObjectHandle dict, const std::string& key) {
  return guarded([&]() -> std::expected<std::vector<Id>, PdfError> {
    std::vector<Id> out;
    // A missing or null entry is an empty list, not an error; an entry of another type is refused
    // below.
    if (!dict.isDictionary() || !dict.hasKey("/" + key)) return out;
    auto value = dict.getKey("/" + key);
    if (value.isNull()) return out;
    if (!value.isArray()) return std::unexpected(error(kInvalidState));
    for (auto item : value.aitems()) {
      // Layers are identified by object number, so a direct item could not be matched to anything.
      if (!item.isIndirect()) return std::unexpected(error(kInvalidState));
      out.push_back(id_of(item));
    }
    return out;
  });
}

std::expected<LayerEdit, PdfError> layer_edit(QPDFObjectHandle layer, Id id, bool name_readable, bool hidden) {
  return guarded([&]() -> std::expected<LayerEdit, PdfError> {
    const std::string value = hidden ? "true" : "false";
    // The decision is written out for a visible layer as well, as "false".
    std::vector<EntryEdit> edits = {{std::string(kHiddenKey), value}};
    bool generated = false;
    if (!name_readable) {
      // Fetching a Name that is there throws when its object cannot be read at all.
      if (layer.hasKey("/Name")) (void)layer.getKey("/Name").getTypeCode();
      // The object number makes the name distinct within the file: object 12 0 becomes "Placed PDF
      // layer 12 0". The edit also takes the place of an unusable Name.
      edits.push_back({"Name", fmt::format("(Placed PDF layer {} {})", id.num, id.gen)});
      generated = true;
    }
    auto text = edited(layer, edits);
    if (!text) return std::unexpected(text.error());
    return LayerEdit{std::move(*text), generated};
  });
}

// [SECTION] the update

std::expected<Bytes, PdfError> append(std::span<const std::uint8_t> pdf, std::span<const ObjectEdit> edits, Id catalog) {
  const std::string_view bytes = tr::detail::view(pdf);
  const auto damaged = std::unexpected(error(kDamagedXref));
  // 1. The newest section, after the last "startxref".
  const auto at = tr::rfind(bytes, "startxref");
  if (!at || !base::utf8::is_valid(bytes.substr(*at))) return damaged;
  // The offset is kept for two uses: as the start of the walk and as Prev of the new trailer.
  const auto newest = tr::int_after(bytes.substr(*at), "startxref");
  if (!newest) return damaged;
  const auto first = syntax::trailer_at(bytes, *newest);
  if (!first) return damaged;
  // 2. The chain of sections: no loop, every trailer readable, at most kMaxSections.
  std::set<std::uint64_t> visited;
  std::uint64_t offset = *newest;
  for (std::uint32_t section = 1;; ++section) {
    // An offset seen before means that the Prev entries form a loop.
    if (!visited.insert(offset).second) return damaged;
    const auto trailer = syntax::trailer_at(bytes, offset);
    if (!trailer || !syntax::walk_dict(*trailer, [](const syntax::Entry&) { return true; })) return damaged;
    // Looked for in every section. The objects below are written in plain text, which would not
    // fit an encrypted file.
    if (syntax::has_non_null_entry(*trailer, "Encrypt")) return std::unexpected(error(kInvalidState));
    const auto prev = syntax::dict_value(*trailer, "Prev");
    if (!prev || *prev == "null") break;
    const auto next = syntax::parse_unsigned(*prev, UINT64_MAX);
    // The limit is tested only when a further section follows, so a chain of exactly kMaxSections
    // is still accepted.
    if (!next || section == kMaxSections) return damaged;
    offset = *next;
  }
  // 3. The newest Size.
  const auto size_text = syntax::dict_value(*first, "Size");
  // Only checked here; Size is not among the entries patched in step 6.
  const auto size = size_text ? syntax::parse_unsigned(*size_text, INT32_MAX) : std::nullopt;
  if (!size || *size == 0) return damaged;
  // 4. The objects, after one line feed; each object once.
  std::vector<Id> ids;
  for (const auto& e : edits) ids.push_back(e.id);
  std::sort(ids.begin(), ids.end());
  // Duplicates are found by sorting a copy of the identifiers, which leaves the order of the edits
  // alone. A repeated object would have two positions for one number, and a generation above 65535
  // does not fit the five digits of its table entry.
  if (std::adjacent_find(ids.begin(), ids.end()) != ids.end() ||
      std::any_of(ids.begin(), ids.end(), [](Id id) { return id.num < 1 || id.gen < 0 || id.gen > 65535; }))
    return std::unexpected(error(kInvalidState));
  tr::detail::Tail tail(std::string_view{});
  // Offsets in the table count from the start of the whole file, so the tail has to know how many
  // bytes precede it. For a file of 1000 bytes the line feed is at 1000 and the first object at
  // 1001.
  tail.base = bytes.size();
  tail.text = "\n";
  std::vector<std::pair<Id, std::size_t>> written;
  for (const auto& e : edits) {
    // Taken before the object's header is added, because the table must point at the object
    // number.
    written.emplace_back(e.id, tail.offset());
    tail.text += fmt::format("{} {} obj\n", e.id.num, e.id.gen);
    tail.text += e.text;
    tail.text += "\nendobj\n";
  }
  // 5. One subsection per object, by identifier.
  std::sort(written.begin(), written.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  const std::size_t xref = tail.offset();
  tail.text += "xref\n";
  // An entry must be exactly 20 bytes: ten digits, a space, five digits, a space, n and the
  // two-byte line end. Object 12 0 at 1001 gives "12 1" and then "0000001001 00000 n".
  for (const auto& [id, off] : written) tail.text += fmt::format("{} 1\n{:010} {:05} n\r\n", id.num, off, id.gen);
  // 6. The newest trailer as a plain one, pointing back.
  const std::string root = fmt::format("{} {} R", catalog.num, catalog.gen);
  const std::string prev = fmt::format("{}", *newest);
  using Pair = std::pair<std::string_view, std::string_view>;
  // The newest section may be a cross-reference stream, whose dictionary also describes the
  // stream. The entries with empty values here and in `gone` belong to that form or to a hybrid
  // file, and have no place in a plain trailer.
  const Pair set[] = {{"Root", root}, {"Prev", prev}, {"XRefStm", ""}, {"Type", ""}, {"W", ""}, {"Index", ""}};
  const Pair gone[] = {{"Length", ""}, {"Filter", ""}, {"DecodeParms", ""}};
  const auto half = syntax::patch_dict(*first, set);
  const auto trailer = half ? syntax::patch_dict(*half, gone) : std::nullopt;
  if (!trailer) return damaged;
  // startxref names the new table, so a later append finds this section as the newest and chains
  // to it in turn.
  tail.text += fmt::format("trailer\n{}\nstartxref\n{}\n%%EOF\n", *trailer, xref);
  return tr::detail::joined(pdf, tail.text);
}

// [SECTION] the two steps

std::expected<Variant, PdfError> prepare(const base::Shared<doc::Bytes>& pdf,
                                         const std::optional<std::vector<std::string>>& hide) {
  return guarded([&]() -> std::expected<Variant, PdfError> {
    // 1. The file and its catalog.
    const auto q = open(*pdf);
    if (!q) return std::unexpected(error(kInvalidState));
    auto catalog = q->getRoot();
    if (!catalog.isDictionary()) return std::unexpected(error(kInvalidState));
    const bool with_list = hide.has_value();
    // From here `with_list` tells an empty list from none: an empty list shows every layer, no
    // list follows the file's own configuration.
    const std::vector<std::string> names = hide.value_or(std::vector<std::string>{});

    // 2. Without optional-content properties: whether any layer dictionary is there at all.
    auto props = catalog.getKey("/OCProperties");
    if (props.isNull()) {
      // Layer dictionaries can exist without being registered in the catalog. The bytes are
      // returned unchanged, and the last field tells the caller whether there are any.
      bool any = false;
      for (auto& h : q->getAllObjects()) {
        if (is_ocg(h)) {
          any = true;
          break;
        }
      }
      if (!names.empty()) return std::unexpected(error(kMissingLayer));
      return Variant{{}, std::nullopt, pdf, any};
    }
    // 3. The groups and the default configuration's base state.
    if (!props.isDictionary()) return std::unexpected(error(kInvalidState));
    const auto groups = references(props, "OCGs");
    if (!groups) return std::unexpected(groups.error());
    auto d = props.getKey("/D");
    // An unreadable configuration is not an error by itself. It leads to a warning, and without a
    // list no layer is then marked hidden.
    bool unreadable = !d.isDictionary();
    bool base_off = false;
    if (!unreadable && d.hasKey("/BaseState")) {
      auto base = d.getKey("/BaseState");
      if (base.isNameAndEquals("/OFF")) {
        base_off = true;
      } else if (!base.isNameAndEquals("/ON")) {
        // A missing BaseState counts as ON; any value other than ON and OFF leaves the state
        // undecided.
        unreadable = true;
      }
    }
    // 4. The OFF and ON lists.
    std::vector<Id> off, on;
    if (d.isDictionary()) {
      auto off_list = references(d, "OFF");
      if (!off_list) return std::unexpected(off_list.error());
      off = std::move(*off_list);
      auto on_list = references(d, "ON");
      if (on_list) {
        on = std::move(*on_list);
      } else {
        // A damaged ON list is tolerated only where it cannot change the result: with base state
        // ON and nothing in OFF, every layer is visible anyway. Otherwise the error stands.
        if (base_off || unreadable || !off.empty()) return std::unexpected(on_list.error());
        auto value = d.getKey("/ON");
        if (value.isArray())
          for (auto item : value.aitems())
            if (item.isIndirect()) on.push_back(id_of(item));
        // The references that could be read still count as layers in step 6, but the state is
        // reported as unreadable.
        unreadable = true;
      }
    }
    // 5. A layer both on and off.
    const auto sorted = [](std::vector<Id> v) {
      std::sort(v.begin(), v.end());
      v.erase(std::unique(v.begin(), v.end()), v.end());
      return v;
    };
    const auto on_sorted = sorted(on), off_sorted = sorted(off), group_sorted = sorted(*groups);
    const auto listed = [](const std::vector<Id>& v, Id id) { return std::binary_search(v.begin(), v.end(), id); };
    for (const auto& id : on_sorted)
      if (listed(off_sorted, id)) return std::unexpected(error(kInvalidState));
    // 6. Layers the configuration names beyond the list.
    bool incomplete = false;
    std::vector<Id> layers = group_sorted;
    for (const auto* list : {&on_sorted, &off_sorted}) {
      for (const auto& id : *list) {
        // With groups 3 and 5, ON holding 5 and OFF holding 7, the layers become 3, 5 and 7 and
        // the list is reported as incomplete.
        if (listed(group_sorted, id)) continue;
        incomplete = true;
        layers.push_back(id);
      }
    }
    layers = sorted(std::move(layers));

    // 7. Each layer's decision.
    std::vector<bool> found(names.size(), false);
    std::vector<Id> hidden;
    std::vector<ObjectEdit> edits;
    bool generated = false;
    const auto edit = [&](QPDFObjectHandle layer, Id id, bool readable, bool is_hidden) -> std::optional<PdfError> {
      auto e = layer_edit(layer, id, readable, is_hidden);
      if (!e) return e.error();
      generated = generated || e->name_generated;
      edits.push_back({id, std::move(e->text)});
      return std::nullopt;
    };
    for (const auto& id : layers) {
      auto layer = q->getObject(id.num, id.gen);
      // Covers the groups list and the extra layers alike: a reference to anything but a layer
      // dictionary fails the whole file.
      if (!is_ocg(layer)) return std::unexpected(error(kInvalidState));
      auto name = layer.getKey("/Name");
      const bool readable = name.isString();
      std::optional<PdfError> failed;
      if (with_list) {
        if (!readable) {
          // Without a name there is no telling whether the layer was meant to be hidden. With an
          // empty list the question does not arise, and the layer gets a generated name below.
          if (!names.empty()) return std::unexpected(error(kInvalidState));
          failed = edit(layer, id, false, false);
        } else if (matches_hidden(names, found, base::utf8::sanitize(name.getUTF8Value()))) {
          hidden.push_back(id);
          failed = edit(layer, id, true, true);
        } else {
          failed = edit(layer, id, true, false);
        }
      } else if (!unreadable) {
        // OFF hides a layer under either base state. With base state OFF, a layer in neither list
        // is hidden too: if ON holds only 5, layer 3 is hidden and 5 is shown.
        const bool is_hidden = listed(off_sorted, id) || (base_off && !listed(on_sorted, id));
        if (is_hidden) {
          hidden.push_back(id);
          failed = edit(layer, id, readable, true);
        } else if (!readable) {
          failed = edit(layer, id, false, false);
        }
      } else if (!readable) {
        failed = edit(layer, id, false, false);
      }
      if (failed) return std::unexpected(*failed);
    }
    // 8. Every name to hide must be a layer.
    if (std::find(found.begin(), found.end(), false) != found.end()) return std::unexpected(error(kMissingLayer));
    // 9. The update, when anything changed.
    Variant v{sorted(std::move(hidden)), layer_warning(unreadable, incomplete, generated), pdf, true};
    if (!edits.empty()) {
      auto out = append(*pdf, edits, id_of(catalog));
      if (!out) return std::unexpected(out.error());
      v.bytes = base::Shared<doc::Bytes>(std::move(*out));
    }
    return v;
  });
}

std::expected<Bytes, PdfError> register_layers(std::span<const std::uint8_t> pdf) {
  return guarded([&]() -> std::expected<Bytes, PdfError> {
    // 1. The output as the reader reads it.
    const auto q = open(pdf);
    if (!q) return std::unexpected(error(kInvalidState));
    // 2. Every layer, its decision, and its dictionary without the private key.
    std::vector<std::pair<Id, bool>> layers;
    std::vector<ObjectEdit> edits;
    const std::string key = "/" + std::string(kHiddenKey);
    const EntryEdit remove[] = {{std::string(kHiddenKey), ""}};
    for (auto& h : q->getAllObjects()) {
      if (!is_ocg(h)) continue;
      auto mark = h.getKey(key);
      // The key is either absent or a boolean as layer_edit writes it. Anything else is refused
      // rather than read as a decision.
      if (!mark.isNull() && !mark.isBool()) return std::unexpected(error(kInvalidState));
      if (!h.isIndirect()) return std::unexpected(error(kInvalidState));
      // getBoolValue is asked only for a real boolean, so a layer without the key is recorded as
      // visible.
      layers.emplace_back(id_of(h), mark.isBool() && mark.getBoolValue());
      // The layer is rewritten even when it has no private key; the edit then changes no entry.
      auto text = edited(h, remove);
      if (!text) return std::unexpected(text.error());
      edits.push_back({id_of(h), std::move(*text)});
    }
    // 3. No layer: nothing to register.
    if (layers.empty()) return Bytes(pdf.begin(), pdf.end());
    // 4. One configuration over all the layers.
    std::sort(layers.begin(), layers.end());
    std::vector<Id> all, off;
    for (const auto& [id, hidden] : layers) {
      all.push_back(id);
      if (hidden) off.push_back(id);
    }
    // The base state is ON, so hidden layers alone need listing. With 3 0 visible and 5 0 hidden,
    // OCGs and Order hold both and OFF holds 5 0 R.
    const std::string props = fmt::format("<</OCGs[{}]/D<</Name(Placed PDF layers)/BaseState/ON/OFF[{}]/Order[{}]>>>>",
                                          id_list(all), id_list(off), id_list(all));
    // 5. The catalog with it, last.
    auto catalog = q->getRoot();
    // The update replaces the catalog under its own number, which a direct one does not have.
    if (!catalog.isDictionary() || !catalog.isIndirect()) return std::unexpected(error(kInvalidState));
    // An OCProperties entry already in the catalog is replaced as a whole, not merged.
    const EntryEdit set[] = {{"OCProperties", props}};
    auto text = edited(catalog, set);
    if (!text) return std::unexpected(text.error());
    edits.push_back({id_of(catalog), std::move(*text)});
    return append(pdf, edits, id_of(catalog));
  });
}

}  // namespace vt::pdf::optional_content
