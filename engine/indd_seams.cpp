/*
 * Connects the session's INDD conversion seam to the INDD library. The one-argument overload
 * supplies the IDML writer and delegates to the other, whose closure runs the conversion and moves
 * the package, previews and warning texts into the engine's own result type.
 */
#include "engine/indd_seams.h"

#include <utility>

#include "indd/idml/write.h"

namespace vt::engine {

void fill_indd_seams(Seams& seams) {
  fill_indd_seams(seams, [](const indd::model::document::Document& d, std::string_view name, std::vector<std::uint8_t>& out) {
    return indd::idml::write(d, name, out);
  });
}

void fill_indd_seams(Seams& seams, indd::PackageWriter writer, indd::Amend amend) {
  // Both callables move into the closure, which outlives this call.
  seams.indd_convert = [writer = std::move(writer), amend = std::move(amend)](
                           std::span<const std::uint8_t> bytes, std::string_view name) -> std::expected<InddConversion, std::string> {
    auto c = indd::convert(bytes, name, writer, amend);
    if (!c) return std::unexpected(c.error().text());
    InddConversion out;
    out.idml = std::move(c->idml);
    for (indd::Preview& p : c->previews) out.previews.push_back({std::move(p.ids), std::move(p.data)});
    for (indd::Warning& w : c->warnings) out.warnings.push_back(std::move(w.text));
    return out;
  };
}

}  // namespace vt::engine
