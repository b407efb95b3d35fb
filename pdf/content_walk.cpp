/*
 * Opens a PDF through qpdf and follows its page content into the forms, patterns, fonts and states
 * it uses. A scan takes a page's resources and joined content from File and gives both to
 * Visitor::content, which runs the tokenizer and looks names up through a Place. Forms call back
 * into content one level deeper with their own resources stacked in front, and the visited set is
 * shared by the whole scan. Decoding failures come back as empty optionals, while token limits
 * surface as exceptions from walk.
 */
#include "pdf/content_walk.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <fmt/format.h>

#include <set>

#include "pdf/limits.h"

namespace vt::pdf::content {

QPDFObjGen id_of(QPDFObjectHandle object) {
  if (!object.isIndirect()) return QPDFObjGen(0, 0);
  return object.getObjGen();
}

// [SECTION] resources

struct Resources::Level {
  // Levels are not changed once linked, so many stacks can share one parent. The token names this
  // dictionary alone; identity joins the tokens from the innermost outwards.
  QPDFObjectHandle dict;
  std::shared_ptr<const Level> parent;
  std::string token, identity;
  std::size_t depth = 0;
};

Resources Resources::inside(QPDFObjectHandle own, QPDFObjectHandle holder) const {
  // A form without its own /Resources therefore looks names up in those of the place that draws
  // it.
  if (!own.isDictionary()) return *this;
  // A direct dictionary has no number of its own; the object holding it has one, and holds one
  // /Resources only, so the pair names it.
  const QPDFObjGen self = id_of(own);
  const std::string token =
      self.getObj() != 0 ? fmt::format("o{},{}", self.getObj(), self.getGen())
                         : fmt::format("h{},{}", id_of(holder).getObj(), id_of(holder).getGen());
  Resources out;
  auto level = std::make_shared<Level>();
  level->dict = own;
  level->parent = top_;
  level->depth = depth() + 1;
  level->token = token;
  // A form 5 0 with a direct dictionary, drawn where the indirect dictionary 4 0 is in effect,
  // gets "h5,0;o4,0".
  level->identity = top_ ? token + ";" + top_->identity : token;
  out.top_ = std::move(level);
  return out;
}

Resources::Found Resources::locate(std::string_view category, std::string_view name) const {
  std::string key(1, '/');
  key += name;
  for (const Level* l = top_.get(); l; l = l->parent.get()) {
    QPDFObjectHandle dict = l->dict;
    QPDFObjectHandle entries = dict.getKey(std::string(category));
    if (!entries.isDictionary() || !entries.hasKey(key)) continue;
    QPDFObjectHandle value = entries.getKey(key);
    // A null entry counts as absent, so the search goes on to the outer levels.
    if (value.isNull()) continue;
    const QPDFObjGen id = id_of(value);
    // A direct font F1 in the dictionary held by object 5 is named "h5,0/Font/F1"; the level's
    // token keeps it apart from an F1 elsewhere.
    std::string identity = id.getObj() != 0 ? fmt::format("o{},{}", id.getObj(), id.getGen())
                                            : fmt::format("{}{}{}", l->token, category, key);
    return Found{std::move(value), std::move(identity)};
  }
  return Found{QPDFObjectHandle::newNull(), {}};
}

QPDFObjectHandle Resources::find(std::string_view category, std::string_view name) const {
  return locate(category, name).value;
}

// Outer levels are not consulted, even when the innermost one lacks the category.
QPDFObjectHandle Resources::find_own(std::string_view category, std::string_view name) const {
  if (!top_) return QPDFObjectHandle::newNull();
  QPDFObjectHandle dict = top_->dict;
  QPDFObjectHandle entries = dict.getKey(std::string(category));
  if (!entries.isDictionary()) return QPDFObjectHandle::newNull();
  std::string key(1, '/');
  key += name;
  return entries.getKey(key);
}

const std::string& Resources::identity() const {
  static const std::string none;
  return top_ ? top_->identity : none;
}

std::size_t Resources::depth() const { return top_ ? top_->depth : 0; }

// [SECTION] streams

namespace {

// Not derived from std::exception, so stream_data needs a separate catch for it.
struct TooLarge {};

/// Collects a stream's decoded bytes up to the cap; past it, stops the decoder.
class Capped : public Pipeline {
 public:
  explicit Capped(std::string& out) : Pipeline("capped", nullptr), out_(out) {}
  void write(unsigned char const* data, size_t len) override {
    // out_ never exceeds the cap, so the subtraction cannot wrap, and an oversized block is
    // refused before it is appended.
    if (len > limits::kMaxStreamBytes - out_.size()) throw TooLarge{};
    out_.append(reinterpret_cast<const char*>(data), len);
  }
  void finish() override {}

 private:
  std::string& out_;
};

bool has_filter(QPDFObjectHandle dict) {
  QPDFObjectHandle filter = dict.getKey("/Filter");
  // An empty filter array means the data is stored as it is.
  return filter.isName() || (filter.isArray() && filter.getArrayNItems() > 0);
}

}  // namespace

std::optional<std::string> File::stream_data(QPDFObjectHandle stream) {
  if (!stream.isStream()) return std::nullopt;
  std::string out;
  try {
    Capped sink(out);
    bool attempted = false;
    // This level undoes general filters such as Flate, LZW and ASCII85 but not image codecs such
    // as DCT. For those the raw bytes arrive with attempted false, which is why the flag is
    // checked afterwards.
    if (!stream.pipeStreamData(&sink, &attempted, 0, qpdf_dl_generalized, true, false)) return std::nullopt;
    // Data under a filter qpdf can't undo is not content.
    if (!attempted && has_filter(stream.getDict())) return std::nullopt;
  } catch (const TooLarge&) {
    return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return out;
}

// [SECTION] the file

std::unique_ptr<File> File::open(std::span<const std::uint8_t> pdf) {
  if (pdf.size() > limits::kMaxFileBytes) return nullptr;
  // The constructor is private, so make_unique cannot be used here.
  std::unique_ptr<File> file(new File());
  try {
    file->pdf_ = std::make_unique<QPDF>();
    file->pdf_->setSuppressWarnings(true);
    // Must be set before the file is processed: with recovery off, a damaged cross-reference table
    // makes opening fail instead of being rebuilt.
    file->pdf_->setAttemptRecovery(false);
    file->pdf_->processMemoryFile("checked PDF", reinterpret_cast<const char*>(pdf.data()), pdf.size(), "");
  } catch (const std::exception&) {
    return nullptr;
  }
  return file;
}

File::~File() = default;

std::vector<QPDFObjectHandle> File::pages() {
  std::vector<QPDFObjectHandle> out;
  for (auto& page : QPDFPageDocumentHelper(*pdf_).getAllPages()) out.push_back(page.getObjectHandle());
  return out;
}

Resources File::page_resources(QPDFObjectHandle page) {
  // Passing false stops qpdf from copying a shared or inherited dictionary into the page, which
  // would change the identity that the levels are named by.
  QPDFObjectHandle own = QPDFPageObjectHelper(page).getAttribute("/Resources", false);
  if (!own.isDictionary()) return {};
  // An inherited direct dictionary is named by the tree node that holds it.
  QPDFObjectHandle holder = page;
  std::set<QPDFObjGen> seen;
  // The seen set ends the climb if the /Parent links form a loop.
  while (holder.isDictionary() && !holder.hasKey("/Resources") && seen.insert(id_of(holder)).second)
    holder = holder.getKey("/Parent");
  return Resources().inside(own, holder);
}

std::optional<std::string> File::page_content(QPDFObjectHandle page) {
  QPDFObjectHandle contents = page.getKey("/Contents");
  if (contents.isStream()) return stream_data(contents);
  std::string joined;
  // A page without contents gives an empty string, which callers can tell from the none of a
  // failed decode.
  if (!contents.isArray()) return joined;
  for (int i = 0; i < contents.getArrayNItems(); ++i) {
    auto part = stream_data(contents.getArrayItem(i));
    // Comparing with the room left avoids overflow and keeps joined within the cap. One
    // undecodable part voids the whole page.
    if (!part || part->size() + 1 > limits::kMaxStreamBytes - joined.size()) return std::nullopt;
    // The separator keeps tokens of neighbouring streams apart: "q" and "Q" must not become "qQ".
    if (i > 0) joined += '\n';
    joined += *part;
  }
  return joined;
}

// [SECTION] operators

void walk(std::string_view data, const std::function<bool(const Operation&)>& visit) {
  Tokens tokens(data);
  Operation o;
  while (tokens.next(o))
    if (!visit(o)) return;
  // Reached only when the tokens ran out, so the operators before the fault have already been
  // visited.
  if (auto e = tokens.error()) throw std::runtime_error(fmt::format("content {}", to_string(*e)));
}

QPDFObjectHandle object_of(const Operand& operand) {
  // Without a file to warn into, qpdf throws at what the content parser passes with a warning
  // (an empty name, a key given twice).
  thread_local std::unique_ptr<QPDF> context;
  try {
    // One scratch document per thread is built on first use and then reused, which spares creating
    // one for each operand.
    if (!context) {
      context = std::make_unique<QPDF>();
      context->setSuppressWarnings(true);
      context->emptyPDF();
    }
    return QPDFObjectHandle::parse(context.get(), std::string(operand.text), "content operand");
  } catch (const std::exception&) {
    return QPDFObjectHandle::newNull();
  }
}

QPDFObjectHandle Place::find(std::string_view category, const Operand& name) {
  if (name.kind != Kind::name) return QPDFObjectHandle::newNull();
  // One entry a category and name met: its memory is bounded by the bytes read.
  std::string key(category);
  // The raw text is used, so "/F1" and "/F#31" take two entries with the same value.
  key += name.text;
  auto [at, added] = memo_.try_emplace(std::move(key));
  // Null results are remembered too, so a missing name is searched for once.
  if (added) at->second = resources.find(category, name_value(name));
  return at->second;
}

// [SECTION] the shared walk

void Visitor::content(std::string_view data, const Resources& resources, int depth) {
  if (depth > limits::kContentDepth) return;
  // The memo belongs to one stream because the same name can mean something else under another
  // form's resources.
  Place place(resources);
  walk(data, [&](const Operation& o) {
    const std::string_view op = o.op;
    // Handled before the check for operands, so a colour operator written without any is still
    // reported.
    if (op == "RG" || op == "rg") {
      rgb_color(place);
      return true;
    }
    if (o.operands.empty()) return true;
    const Operand& last = o.operands.back();
    if (op == "SCN" || op == "scn") {
      // The pattern name comes last, after any tint values, as in "0.5 /P1 scn". A plain number
      // finds null and neither branch runs.
      QPDFObjectHandle pattern = place.find("/Pattern", last);
      // Tiling patterns are streams and are walked like forms; shading patterns are plain
      // dictionaries.
      if (pattern.isStream()) {
        form(pattern, resources, depth);
      } else if (pattern.isDictionary()) {
        shading(pattern.getKey("/Shading"), resources);
        pattern_state(pattern.getKey("/ExtGState"), resources, depth);
      }
    } else if (op == "EI") {
      inline_image(o, place);
    } else if (op == "CS" || op == "cs") {
      if (last.kind == Kind::name) color_space(last, place);
    } else if (op == "Do") {
      QPDFObjectHandle x = place.find("/XObject", last);
      if (!x.isStream()) return true;
      QPDFObjectHandle subtype = x.getDict().getKey("/Subtype");
      if (subtype.isNameAndEquals("/Form")) {
        form(x, resources, depth);
      } else if (subtype.isNameAndEquals("/Image")) {
        image(x, resources);
      }
    } else if (op == "Tf") {
      // Tf takes its name first and the size last, as in "/F1 9 Tf", hence front rather than last.
      QPDFObjectHandle f = place.find("/Font", o.operands.front());
      if (!f.isNull()) font(f, resources, depth);
    } else if (op == "gs") {
      QPDFObjectHandle state = place.find("/ExtGState", last);
      if (!state.isNull()) graphics_state(state, resources, depth);
    } else if (op == "sh") {
      QPDFObjectHandle sh = place.find("/Shading", last);
      if (!sh.isNull()) shading(sh, resources);
    }
    return true;
  });
}

void Visitor::form(QPDFObjectHandle stream, const Resources& parent, int depth) {
  // Tested before the form is marked as visited, so one first met too deep can still be walked
  // when a shallower place draws it.
  if (depth > limits::kContentDepth - 1 || !stream.isStream()) return;
  // Marking before walking also stops a form that draws itself, directly or through others.
  if (!visited.insert(id_of(stream)).second) return;
  const Resources resources = parent.inside(stream.getDict().getKey("/Resources"), stream);
  QPDFObjectHandle g = stream.getDict().getKey("/Group");
  if (g.isDictionary()) group(g, resources);
  if (auto data = File::stream_data(stream)) content(*data, resources, depth + 1);
}

// An override that still wants mask groups walked has to call soft_mask itself.
void Visitor::graphics_state(QPDFObjectHandle state, const Resources& resources, int depth) {
  soft_mask(state, resources, depth);
}

void Visitor::soft_mask(QPDFObjectHandle state, const Resources& resources, int depth) {
  if (!state.isDictionary()) return;
  QPDFObjectHandle mask = state.getKey("/SMask");
  // /SMask may also be the name /None, which clears the mask and leaves nothing to walk.
  if (mask.isDictionary() && mask.getKey("/G").isStream()) form(mask.getKey("/G"), resources, depth);
}

}  // namespace vt::pdf::content
