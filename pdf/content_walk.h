#pragma once
// Reading a finished PDF's pages back through qpdf, for the scans that check it: the file opened
// without recovery, each page's content decoded and joined, resources inherited through the page
// tree and stacked in front of their parents as forms nest, and the operators of a content stream
// with their operands (QPDFObjectHandle::parseContentStream).
//
// Every stream is decoded under limits::kMaxStreamBytes; a larger or undecodable one gives none.
// qpdf fails by exceptions: the callers of this header catch them at their edge and report the
// file as unreadable.

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vt::pdf::content {

/// An object's number and generation; (0, 0) for a direct object.
[[nodiscard]] QPDFObjGen id_of(QPDFObjectHandle object);

/// The resources in effect at one place: the innermost dictionary first, then those it was placed
/// under. Copies share their levels.
class Resources {
 public:
  Resources() = default;
  /// These resources with `own` in front: the /Resources of `holder` (a page, form or pattern).
  /// A missing or non-dictionary `own` adds no level.
  [[nodiscard]] Resources inside(QPDFObjectHandle own, QPDFObjectHandle holder) const;
  /// The entry `name` (without the slash) of the `category` dictionary ("/Font", "/XObject", …) of
  /// the innermost level that has it; a null handle when none has.
  [[nodiscard]] QPDFObjectHandle find(std::string_view category, std::string_view name) const;
  /// find, with a text that names the entry found among every entry of the file: its value's
  /// identifier when that is an indirect object, else its level and name. Empty when not found.
  struct Found {
    QPDFObjectHandle value;
    std::string identity;
  };
  [[nodiscard]] Found locate(std::string_view category, std::string_view name) const;
  /// A text that is equal for two values exactly when their levels are the same dictionaries of
  /// the file in the same order: an indirect dictionary by its identifier, a direct one by the
  /// identifier of the object that holds it.
  [[nodiscard]] const std::string& identity() const;
  [[nodiscard]] std::size_t depth() const;

 private:
  struct Level;
  std::shared_ptr<const Level> top_;
};

/// One operator with the operands before it. An inline image is one operator "EI" whose only
/// operand is its dictionary (the keys as written between BI and ID).
struct Operation {
  std::string_view op;
  std::span<QPDFObjectHandle> operands;
};

/// A file opened for reading back, with the scratch space its content is parsed in.
class File {
 public:
  /// None when the bytes are over limits::kMaxFileBytes or qpdf can't open them (the password is
  /// empty). The bytes must outlive the file.
  [[nodiscard]] static std::unique_ptr<File> open(std::span<const std::uint8_t> pdf);
  ~File();

  [[nodiscard]] QPDF& qpdf() { return *pdf_; }
  /// The pages in order.
  [[nodiscard]] std::vector<QPDFObjectHandle> pages();
  /// The page's own or inherited /Resources as the outermost level.
  [[nodiscard]] static Resources page_resources(QPDFObjectHandle page);
  /// The page's content streams decoded and joined by line feeds; none when one can't be decoded.
  [[nodiscard]] static std::optional<std::string> page_content(QPDFObjectHandle page);
  /// A stream's data with its filters undone; none when it can't be, or it is too large.
  [[nodiscard]] static std::optional<std::string> stream_data(QPDFObjectHandle stream);
  /// Calls `visit` for each operator of `data` in order; stops when it returns false.
  void walk(std::string data, const std::function<bool(const Operation&)>& visit);
  /// The scratch streams made so far: the deepest nesting of walks, however many walks ran.
  [[nodiscard]] std::size_t scratch_streams() const { return made_; }

 private:
  File() = default;
  std::unique_ptr<QPDF> pdf_;
  std::unique_ptr<QPDF> scratch_;
  std::vector<QPDFObjectHandle> spare_;
  std::size_t made_ = 0;
};

}  // namespace vt::pdf::content
