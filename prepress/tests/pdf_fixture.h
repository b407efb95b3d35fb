#pragma once
// Small PDFs written by hand for the separation tests: objects numbered from 1, a correct
// cross-reference table, one page per content stream.

#include <cstdio>
#include <string>
#include <vector>

#include "pdfread/tests/pdf_builder.h"

namespace vt::prepress::testing {

struct PdfFixture {
  std::vector<std::string> objects;  // bodies, object i + 1

  int add(std::string body) {
    objects.push_back(std::move(body));
    return static_cast<int>(objects.size());
  }
  static std::string stream(const std::string& dict, const std::string& data) {
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
  }

  /// One page of w × h points with `resources` and `content`; `catalog_extra` joins the catalog.
  static std::string page_pdf(double w, double h, const std::string& resources, const std::string& content,
                              const std::string& catalog_extra = "", const std::vector<std::string>& extra_objects = {}) {
    PdfFixture f;
    f.add("<< /Type /Catalog /Pages 2 0 R " + catalog_extra + " >>");
    f.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    char box[96];
    std::snprintf(box, sizeof box, "[0 0 %g %g]", w, h);
    f.add(std::string("<< /Type /Page /Parent 2 0 R /MediaBox ") + box + " /Resources " + resources +
          " /Contents 4 0 R >>");
    f.add(stream("", content));
    for (const auto& o : extra_objects) f.add(o);
    return f.bytes();
  }

  [[nodiscard]] std::string bytes() const {
    test_pdf::Builder b;
    for (const std::string& o : objects) b.add(o);
    return b.build(1);
  }
};

/// A Separation space over DeviceCMYK with a linear tint transform to `cmyk` at full tint.
inline std::string separation(const std::string& name, const std::string& cmyk) {
  return "[/Separation /" + name + " /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [" + cmyk +
         "] /N 1 >>]";
}

}  // namespace vt::prepress::testing
