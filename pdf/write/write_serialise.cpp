// The compact serialiser: dictionaries without a blank after their keys, arrays without one after
// `[`, a blank only where two tokens would otherwise run together. qpdf's own writer cannot write
// this form, which the PDF/X checks and the text-built updates of a finished file read.

#include <openssl/evp.h>
#include <qpdf/Buffer.hh>

#include <cstring>
#include <deque>
#include <map>
#include <stdexcept>
#include <unordered_map>

#include <fmt/format.h>

#include "pdf/write/write_internal.h"

namespace vt::pdf::write::detail {
namespace {

bool is_delimiter(char c) {
  return std::strchr("()<>[]{}/%", c) != nullptr && c != '\0';
}
bool is_white(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}
bool is_regular(char c) {
  return !is_delimiter(c) && !is_white(c);
}

}  // namespace

// Outside the unnamed namespace: the serialiser's state, declared in the header, holds them.

/// The file's bytes as they are returned, so the finished file is never held twice.
class Out {
 public:
  void append(std::string_view t) { bytes_.insert(bytes_.end(), t.begin(), t.end()); }
  void append(const char* data, std::size_t size) { append(std::string_view(data, size)); }
  void push_back(char c) { bytes_.push_back(std::uint8_t(c)); }
  [[nodiscard]] bool empty() const noexcept { return bytes_.empty(); }
  [[nodiscard]] char back() const noexcept { return char(bytes_.back()); }
  [[nodiscard]] std::size_t size() const noexcept { return bytes_.size(); }
  void reserve(std::size_t n) { bytes_.reserve(n); }
  [[nodiscard]] std::string_view view() const noexcept {
    return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()};
  }
  [[nodiscard]] std::vector<std::uint8_t> take() && { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

struct ObjGenHash {
  std::size_t operator()(const QPDFObjGen& og) const noexcept {
    return std::hash<std::uint64_t>()((std::uint64_t(std::uint32_t(og.getObj())) << 16) ^
                                      std::uint32_t(og.getGen()));
  }
};

class Emitter {
 public:
  explicit Emitter(Out& out) : out_(out) {}

  /// Numbers an indirect object on first sight and queues it for writing.
  std::function<int(QPDFObjectHandle)> number;

  void token(std::string_view t) {
    // A name escapes every delimiter it holds, so a slash can only end the output as the empty
    // name "/", which would take a regular character after it into itself.
    if (!t.empty() && !out_.empty() && (is_regular(out_.back()) || out_.back() == '/') && is_regular(t.front()))
      out_.push_back(' ');
    out_.append(t);
  }

  void value(QPDFObjectHandle o, bool top) {
    if (!top && o.isIndirect()) {
      token(fmt::format("{} 0 R", number(o)));
      return;
    }
    switch (o.getTypeCode()) {
      case ::ot_null:
      case ::ot_uninitialized:
        token("null");
        return;
      case ::ot_boolean:
        token(o.getBoolValue() ? "true" : "false");
        return;
      case ::ot_integer:
        token(fmt::format("{}", o.getIntValue()));
        return;
      case ::ot_real:
        token(o.getRealValue());
        return;
      case ::ot_name:
        name(o.getName());
        return;
      case ::ot_string:
        string(o.getStringValue());
        return;
      case ::ot_array:
        out_.push_back('[');
        for (auto& item : o.aitems()) value(item, false);
        out_.push_back(']');
        return;
      case ::ot_dictionary:
        dictionary(o, std::nullopt);
        return;
      case ::ot_stream:
        throw std::logic_error("a stream can only be an indirect object");
      default:
        throw std::logic_error(fmt::format("object of type {} cannot be written", o.getTypeName()));
    }
  }

  /// `/Type` first, then the keys in order; `length` replaces a stream's own.
  void dictionary(QPDFObjectHandle d, std::optional<std::size_t> length) {
    out_.append("<<");
    auto entries = d.getDictAsMap();
    if (length) entries.erase("/Length");
    auto type = entries.find("/Type");
    if (type != entries.end() && !type->second.isNull()) {
      name("/Type");
      value(type->second, false);
    }
    bool length_written = false;
    for (auto& [key, item] : entries) {
      if (key == "/Type" || item.isNull()) continue;
      if (length && !length_written && key > "/Length") {
        name("/Length");
        token(fmt::format("{}", *length));
        length_written = true;
      }
      name(key);
      value(item, false);
    }
    if (length && !length_written) {
      name("/Length");
      token(fmt::format("{}", *length));
    }
    out_.append(">>");
  }

  void name(std::string_view n) {
    std::string t = "/";
    for (std::size_t i = 1; i < n.size(); ++i) {
      auto c = static_cast<unsigned char>(n[i]);
      if (c < 0x21 || c > 0x7e || c == '#' || is_delimiter(char(c))) {
        t += fmt::format("#{:02X}", c);
      } else {
        t.push_back(char(c));
      }
    }
    token(t);
  }

  void string(const std::string& s) {
    bool printable = true;
    for (unsigned char c : s) printable = printable && c >= 0x20 && c < 0x7f;
    if (!printable) {
      std::string t = "<";
      for (unsigned char c : s) t += fmt::format("{:02X}", c);
      t.push_back('>');
      token(t);
      return;
    }
    std::string t = "(";
    for (char c : s) {
      if (c == '(' || c == ')' || c == '\\') t.push_back('\\');
      t.push_back(c);
    }
    t.push_back(')');
    token(t);
  }

 private:
  Out& out_;
};

std::array<std::uint8_t, 16> md5(std::string_view data) {
  std::array<std::uint8_t, 16> digest{};
  unsigned int size = 0;
  if (EVP_Digest(data.data(), data.size(), digest.data(), &size, EVP_md5(), nullptr) != 1 || size != 16) {
    throw std::runtime_error("MD5 of the file identifier failed");
  }
  return digest;
}

struct Serialiser::Impl {
  Out out;
  std::unordered_map<QPDFObjGen, int, ObjGenHash> numbers;
  std::deque<QPDFObjectHandle> queue;
  /// Numbered and not written until `finish`.
  std::vector<QPDFObjectHandle> held;
  /// By number less one; kUnwritten until the object is written.
  std::vector<std::size_t> offsets;
  Emitter emit{out};
  static constexpr std::size_t kUnwritten = SIZE_MAX;

  int assign(const QPDFObjectHandle& o, bool queued) {
    auto [it, fresh] = numbers.try_emplace(o.getObjGen(), int(numbers.size()) + 1);
    if (fresh) {
      offsets.push_back(kUnwritten);
      if (queued) queue.push_back(o);
    }
    return it->second;
  }

  void drain(std::vector<QPDFObjectHandle>* written) {
    while (!queue.empty()) {
      QPDFObjectHandle o = queue.front();
      queue.pop_front();
      const int n = numbers.at(o.getObjGen());
      offsets[std::size_t(n) - 1] = out.size();
      out.append(fmt::format("{} 0 obj\n", n));
      if (o.isStream()) {
        auto data = o.getRawStreamData();
        emit.dictionary(o.getDict(), data->getSize());
        out.append("stream\n");
        out.append(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
        // The end-of-line before endstream is not counted in the length.
        out.append("\nendstream");
      } else {
        emit.value(o, true);
      }
      out.append("\nendobj\n");
      if (written) written->push_back(std::move(o));
    }
  }
};

Serialiser::Serialiser(std::string_view version, std::size_t reserve) : impl_(std::make_unique<Impl>()) {
  auto& m = *impl_;
  m.out.reserve(reserve);
  // A comment of high bytes marks the file as binary to transfer programs.
  m.out.append(fmt::format("%PDF-{}\n%\xE2\xE3\xCF\xD3\n", version));
  m.emit.number = [&m](QPDFObjectHandle o) { return m.assign(o, true); };
}

Serialiser::~Serialiser() = default;

void Serialiser::hold(QPDFObjectHandle o) {
  auto& m = *impl_;
  if (m.numbers.contains(o.getObjGen())) throw std::logic_error("an object held back is already numbered");
  m.assign(o, false);
  m.held.push_back(std::move(o));
}

std::vector<QPDFObjectHandle> Serialiser::write(QPDFObjectHandle o) {
  auto& m = *impl_;
  std::vector<QPDFObjectHandle> written;
  (void)m.assign(o, true);
  m.drain(&written);
  return written;
}

std::size_t Serialiser::size() const {
  return impl_->out.size();
}

Serialised Serialiser::finish(QPDFObjectHandle root, QPDFObjectHandle info) && {
  auto& m = *impl_;
  (void)m.assign(root, true);  // the catalog takes the first number unless it was held
  for (auto& o : m.held) m.queue.push_back(std::move(o));
  m.held.clear();
  int info_number = info.isNull() ? 0 : m.assign(info, true);
  m.drain(nullptr);

  auto& out = m.out;
  auto digest = md5(out.view());
  std::string id(reinterpret_cast<const char*>(digest.data()), digest.size());
  auto trailer = QPDFObjectHandle::newDictionary();
  trailer.replaceKey("/Size", QPDFObjectHandle::newInteger(std::int64_t(m.offsets.size()) + 1));
  trailer.replaceKey("/Root", root);
  if (info_number != 0) trailer.replaceKey("/Info", info);
  auto ids = QPDFObjectHandle::newArray();
  ids.appendItem(QPDFObjectHandle::newString(id));
  ids.appendItem(QPDFObjectHandle::newString(id));
  trailer.replaceKey("/ID", ids);

  std::size_t xref = out.size();
  out.append(fmt::format("xref\n0 {}\n0000000000 65535 f \n", m.offsets.size() + 1));
  for (auto offset : m.offsets) {
    if (offset == Impl::kUnwritten) throw std::logic_error("an object numbered was never written");
    out.append(fmt::format("{:010} 00000 n \n", offset));
  }
  out.append("trailer\n");
  m.emit.dictionary(trailer, std::nullopt);
  out.append(fmt::format("\nstartxref\n{}\n%%EOF\n", xref));
  return {std::move(out).take(), trailer};
}

Serialised serialise(std::string_view version, QPDFObjectHandle root, QPDFObjectHandle info) {
  return Serialiser(version, 1 << 16).finish(std::move(root), std::move(info));
}

}  // namespace vt::pdf::write::detail
