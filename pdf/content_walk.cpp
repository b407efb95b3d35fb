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
  QPDFObjectHandle dict;
  std::shared_ptr<const Level> parent;
  std::string token, identity;
  std::size_t depth = 0;
};

Resources Resources::inside(QPDFObjectHandle own, QPDFObjectHandle holder) const {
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
    if (value.isNull()) continue;
    const QPDFObjGen id = id_of(value);
    std::string identity = id.getObj() != 0 ? fmt::format("o{},{}", id.getObj(), id.getGen())
                                            : fmt::format("{}{}{}", l->token, category, key);
    return Found{std::move(value), std::move(identity)};
  }
  return Found{QPDFObjectHandle::newNull(), {}};
}

QPDFObjectHandle Resources::find(std::string_view category, std::string_view name) const {
  return locate(category, name).value;
}

const std::string& Resources::identity() const {
  static const std::string none;
  return top_ ? top_->identity : none;
}

std::size_t Resources::depth() const { return top_ ? top_->depth : 0; }

// [SECTION] streams

namespace {

struct TooLarge {};

/// Collects a stream's decoded bytes up to the cap; past it, stops the decoder.
class Capped : public Pipeline {
 public:
  explicit Capped(std::string& out) : Pipeline("capped", nullptr), out_(out) {}
  void write(unsigned char const* data, size_t len) override {
    if (len > limits::kMaxStreamBytes - out_.size()) throw TooLarge{};
    out_.append(reinterpret_cast<const char*>(data), len);
  }
  void finish() override {}

 private:
  std::string& out_;
};

bool has_filter(QPDFObjectHandle dict) {
  QPDFObjectHandle filter = dict.getKey("/Filter");
  return filter.isName() || (filter.isArray() && filter.getArrayNItems() > 0);
}

}  // namespace

std::optional<std::string> File::stream_data(QPDFObjectHandle stream) {
  if (!stream.isStream()) return std::nullopt;
  std::string out;
  try {
    Capped sink(out);
    bool attempted = false;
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
  std::unique_ptr<File> file(new File());
  try {
    file->pdf_ = std::make_unique<QPDF>();
    file->pdf_->setSuppressWarnings(true);
    file->pdf_->setAttemptRecovery(false);
    file->pdf_->processMemoryFile("checked PDF", reinterpret_cast<const char*>(pdf.data()), pdf.size(), "");
    file->scratch_ = std::make_unique<QPDF>();
    file->scratch_->setSuppressWarnings(true);
    file->scratch_->emptyPDF();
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
  QPDFObjectHandle own = QPDFPageObjectHelper(page).getAttribute("/Resources", false);
  if (!own.isDictionary()) return {};
  // An inherited direct dictionary is named by the tree node that holds it.
  QPDFObjectHandle holder = page;
  std::set<QPDFObjGen> seen;
  while (holder.isDictionary() && !holder.hasKey("/Resources") && seen.insert(id_of(holder)).second)
    holder = holder.getKey("/Parent");
  return Resources().inside(own, holder);
}

std::optional<std::string> File::page_content(QPDFObjectHandle page) {
  QPDFObjectHandle contents = page.getKey("/Contents");
  if (contents.isStream()) return stream_data(contents);
  std::string joined;
  if (!contents.isArray()) return joined;
  for (int i = 0; i < contents.getArrayNItems(); ++i) {
    auto part = stream_data(contents.getArrayItem(i));
    if (!part || part->size() + 1 > limits::kMaxStreamBytes - joined.size()) return std::nullopt;
    if (i > 0) joined += '\n';
    joined += *part;
  }
  return joined;
}

// [SECTION] operators

namespace {

class Collect : public QPDFObjectHandle::ParserCallbacks {
 public:
  explicit Collect(const std::function<bool(const Operation&)>& visit) : visit_(visit) {}

  void handleObject(QPDFObjectHandle object) override {
    if (!object.isOperator()) {
      // The image data between ID and EI is not an operand of anything.
      if (object.isInlineImage()) return;
      if (operands_.size() >= 2 * limits::kMaxOperands)
        operands_.erase(operands_.begin(), operands_.end() - std::ptrdiff_t(limits::kMaxOperands));
      operands_.push_back(std::move(object));
      return;
    }
    const std::string op = object.getOperatorValue();
    if (op == "BI") {
      operands_.clear();
      return;
    }
    if (op == "ID") {
      // The key and value pairs since BI make the image's dictionary.
      image_ = QPDFObjectHandle::newDictionary();
      for (std::size_t i = 0; i + 1 < operands_.size(); i += 2)
        if (operands_[i].isName()) image_.replaceKey(operands_[i].getName(), operands_[i + 1]);
      operands_.clear();
      return;
    }
    if (op == "EI") {
      const QPDFObjectHandle image = image_.isDictionary() ? image_ : QPDFObjectHandle::newDictionary();
      image_ = QPDFObjectHandle();
      operands_.clear();
      operands_.push_back(image);
    }
    const bool go_on = visit_(Operation{op, operands_});
    operands_.clear();
    if (!go_on) terminateParsing();
  }
  void handleEOF() override {}

 private:
  const std::function<bool(const Operation&)>& visit_;
  std::vector<QPDFObjectHandle> operands_;
  QPDFObjectHandle image_;
};

}  // namespace

void File::walk(std::string data, const std::function<bool(const Operation&)>& visit) {
  // qpdf parses content from a stream: the decoded data goes into a scratch stream for as long as
  // the walk lasts. Walks nest (a form inside content), so each takes a stream from the spares and
  // gives it back emptied, and the scratch file holds as many streams as walks ever nested.
  QPDFObjectHandle stream;
  if (spare_.empty()) {
    stream = scratch_->newStream();
    ++made_;
  } else {
    stream = spare_.back();
    spare_.pop_back();
  }
  struct GiveBack {
    File& file;
    QPDFObjectHandle& stream;
    ~GiveBack() {
      stream.replaceStreamData(std::string(), QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
      file.spare_.push_back(stream);
    }
  } give_back{*this, stream};
  stream.replaceStreamData(data, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
  data.clear();
  data.shrink_to_fit();
  Collect collect(visit);
  QPDFObjectHandle::parseContentStream(stream, &collect);
}

}  // namespace vt::pdf::content
