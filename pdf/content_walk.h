#pragma once
// Reading a finished PDF's pages back through qpdf, for the scans that check it: the file opened
// without recovery, each page's content decoded and joined, resources inherited through the page
// tree and stacked in front of their parents as forms nest, the operators of a content stream with
// their operands (content_tokens.h), and the walk of what content paints that the scans share.
//
// Every stream is decoded under limits::kMaxStreamBytes; a larger or undecodable one gives none.
// qpdf fails by exceptions: the callers of this header catch them at their edge and report the
// file as unreadable.

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "pdf/content_tokens.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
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
  /// The entry `name` of the `category` dictionary of the innermost level alone: what a content
  /// stream's own resources say, as default colour spaces are looked up.
  [[nodiscard]] QPDFObjectHandle find_own(std::string_view category, std::string_view name) const;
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

 private:
  File() = default;
  std::unique_ptr<QPDF> pdf_;
};

/// Calls `visit` for each operator of `data` in order (content_tokens.h); stops when it returns
/// false. Content past the tokens' bounds throws std::runtime_error, as qpdf's faults do.
void walk(std::string_view data, const std::function<bool(const Operation&)>& visit);

/// An operand as a qpdf object (for arrays and dictionaries, which the tokens keep as text); a
/// null handle when qpdf can't read it.
[[nodiscard]] QPDFObjectHandle object_of(const Operand& operand);

/// Where one content stream is walked: its resources, with the entries looked up remembered for
/// the walk (the file does not change while it is read).
class Place {
 public:
  explicit Place(const Resources& resources) : resources(resources) {}
  /// Resources::find of the operand's name value; a null handle for another operand.
  [[nodiscard]] QPDFObjectHandle find(std::string_view category, const Operand& name);

  const Resources& resources;

 private:
  std::unordered_map<std::string, QPDFObjectHandle> memo_;
};

/// The walk the colour and transparency scans share: content followed into what it paints. Do
/// enters forms and images; SCN and scn with a pattern name enter a form pattern, or give a shading
/// pattern's shading and graphics state; gs, sh and Tf give their resource. Each form is walked
/// once a scan, from content below limits::kContentDepth. What each finds is its override's.
class Visitor {
 public:
  virtual ~Visitor() = default;
  /// Walks one content stream at `depth` (the page content is 0); nothing beyond
  /// limits::kContentDepth. qpdf's exceptions pass through.
  void content(std::string_view data, const Resources& resources, int depth);
  /// The form's group, then its content inside its own resources.
  void form(QPDFObjectHandle stream, const Resources& parent, int depth);

  /// Forms walked; a direct stream counts as (0, 0).
  std::set<QPDFObjGen> visited;

 protected:
  /// rg or RG.
  virtual void rgb_color(Place&) {}
  /// CS or cs with its name.
  virtual void color_space(const Operand&, Place&) {}
  /// An inline image, its dictionary as operands.
  virtual void inline_image(const Operation&, Place&) {}
  virtual void image(QPDFObjectHandle, const Resources&) {}
  /// A form's or page's group.
  virtual void group(QPDFObjectHandle, const Resources&) {}
  virtual void shading(QPDFObjectHandle, const Resources&) {}
  /// A graphics state set by gs; by default its soft mask's group is walked.
  virtual void graphics_state(QPDFObjectHandle state, const Resources& resources, int depth);
  /// A shading pattern's graphics state; by default nothing.
  virtual void pattern_state(QPDFObjectHandle, const Resources&, int) {}
  /// Tf's font dictionary.
  virtual void font(QPDFObjectHandle, const Resources&, int) {}
  /// The group of the state's soft mask walked as a form.
  void soft_mask(QPDFObjectHandle state, const Resources& resources, int depth);
};

}  // namespace vt::pdf::content
