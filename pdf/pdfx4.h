#pragma once
// PDF/X-4 beyond drawing pages: the print settings every colour-converting export hands the
// writer, the completion of a finished file with its metadata date (pdfx4_bytes.h), and the checks
// that read the final bytes back. Findings never stop an export; only a writer error of
// print_settings does.
//
// The checks read the header's version from the bytes (pdfx4_bytes.h) and everything else through
// qpdf: the file tests on the parsed objects (file_tests.h), device RGB under a CMYK output intent,
// and fonts used for visible text that are not embedded (font_scan.h). A file qpdf can't open or
// read is one finding, never an error.

#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "color/settings.h"
#include "pdf/content_walk.h"
#include "pdf/export/warnings.h"
#include "pdf/write/write.h"
#include "pdf/options.h"
#include "pdf/pdfx4_bytes.h"

namespace vt::pdf::pdfx {

inline constexpr std::string_view kFogra39Condition = "Coated FOGRA39 (ISO 12647-2:2004)";

struct PrintChoice {
  write::Settings settings;
  /// Given when the working space was replaced by the built-in FOGRA39.
  std::optional<std::string> warning;
};

/// The writer's print settings from the active colour settings' output intent: with the output
/// intent under PDF/X, else only the CMYK profile for colour and blending.
[[nodiscard]] std::expected<PrintChoice, PdfError> print_settings(bool is_pdfx);
/// The same rule over a given intent (none: the built-in FOGRA39 without a warning). A profile the
/// writer refuses falls back to the built-in FOGRA39 with a warning naming the working space.
[[nodiscard]] std::expected<PrintChoice, PdfError> print_settings_for(const std::optional<color::OutputIntent>& intent,
                                                                      bool is_pdfx);

/// "RGB" or "DeviceRGB", or an Indexed space over one of them.
[[nodiscard]] bool is_device_rgb(QPDFObjectHandle space);

/// The device-RGB scan of one page: the shared walk's paint, images, groups and shadings in RGB,
/// none where the resources give a /DefaultRGB.
class RgbScan : public content::Visitor {
 public:
  /// Appends the text unless it is already there.
  void add(std::string text);

  std::vector<std::string> findings;

  void group(QPDFObjectHandle group, const content::Resources& resources) override;
  void image(QPDFObjectHandle image, const content::Resources& resources) override;
  void shading(QPDFObjectHandle shading, const content::Resources& resources) override;

 private:
  void rgb_color(content::Place& place) override;
  void color_space(const content::Operand& name, content::Place& place) override;
  void inline_image(const content::Operation& image, content::Place& place) override;
};

/// The scan over every page, one text per finding with its pages. qpdf's exceptions pass through.
[[nodiscard]] std::vector<std::string> device_rgb(content::File& file);
/// True when the catalog's output intents hold a GTS_PDFX intent whose profile has 4 components.
[[nodiscard]] bool cmyk_output_intent(content::File& file);

/// The findings of the file tests after the header's (output intent to Type 3 fonts), in order,
/// from the parsed objects. qpdf's exceptions pass through.
[[nodiscard]] std::vector<std::string> file_findings(content::File& file);

/// Every finding over the final bytes, in the order of the checks.
[[nodiscard]] std::vector<std::string> check_pdfx4(std::span<const std::uint8_t> pdf);

/// The export's PDF/X-4 post-step: the completion with the export time (its failure is a warning
/// and leaves the bytes), then each finding as "PDF/X-4: {}".
void complete(std::vector<std::uint8_t>& pdf, std::optional<std::int64_t> created, pipeline::Warnings& warnings);

}  // namespace vt::pdf::pdfx
