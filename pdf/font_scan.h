#pragma once
// Fonts used for visible text that a finished PDF does not embed. The scan follows the text state
// (font, rendering mode, q/Q) through each page's content and the forms it draws; a form used
// again in the same context (same form, resources, font, mode and nesting) costs one scan. It
// handles at most limits::kFontScanOperations operators a document, counting every use of a form
// whether scanned or answered from the cache, and enters forms up to limits::kContentDepth;
// reaching either ends the findings with a notice.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "pdf/content_walk.h"
#include "pdf/limits.h"

namespace vt::pdf::pdfx::fonts {

/// True for a Type 3 font (reported elsewhere) and for a font whose descriptor (the first
/// descendant's for Type 0) has /FontFile, /FontFile2 or /FontFile3.
[[nodiscard]] bool font_embedded(QPDFObjectHandle font);

/// The state of one scan, shared by all pages of a document.
class FontScan {
 public:
  /// Without `use_cache`, every use of a form is scanned afresh (what the cache must agree with);
  /// a budget other than the limit lets a test reach it with small files.
  explicit FontScan(bool use_cache = true, std::uint64_t operation_budget = limits::kFontScanOperations)
      : use_cache_(use_cache), operation_budget_(operation_budget) {}

  /// Scans one content stream at `depth` (the page content is 0); nothing beyond
  /// limits::kContentDepth. qpdf's exceptions pass through.
  void content(std::string_view data, const content::Resources& resources, int depth);
  /// Clears the text state and the names found, as a new page does.
  void start_page();

  struct Font {
    QPDFObjectHandle dict;
    std::string identity;
  };
  std::optional<Font> current_font;
  std::int64_t mode = 0;
  /// The unembedded fonts found in the current context, in byte order.
  std::set<std::string> names;
  std::uint64_t operations = 0;
  bool operation_limit = false, depth_limit = false;

 private:
  /// False once the operation limit is reached.
  bool form(QPDFObjectHandle form, const content::Resources& resources, int depth);

  bool use_cache_ = true;
  std::uint64_t operation_budget_;
  std::set<QPDFObjGen> active_;
  std::vector<QPDFObjGen> stack_;
  struct Scanned {
    std::set<std::string> names;
    std::uint64_t operations = 0;  // what scanning the form again would spend
  };
  std::map<std::string, Scanned> cache_;
};

/// The findings over an opened file: per font name in byte order "the font {} isn't embedded
/// (page{} {}{}): …", then the limit notices. qpdf's exceptions pass through.
[[nodiscard]] std::vector<std::string> unembedded_fonts(content::File& file, bool use_cache = true,
                                                       std::uint64_t operation_budget = limits::kFontScanOperations);
/// The same over bytes; empty when they can't be opened or read.
[[nodiscard]] std::vector<std::string> unembedded_fonts(std::span<const std::uint8_t> pdf);

}  // namespace vt::pdf::pdfx::fonts
