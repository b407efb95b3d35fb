// A numbering part, then list paragraphs picked by the input's last bytes. No fault; definitions
// stay within their caps; expressions, labels and bullets are valid text of bounded length.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/fault.h"
#include "base/utf8.h"
#include "textimport/ooxml/numbering.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace ox = vt::textimport::ooxml;
  const std::size_t picks = size < 8 ? size : 8;
  std::string text(reinterpret_cast<const char*>(data), size - picks);
  if (!vt::base::utf8::is_valid(text)) return 0;
  const auto tree = ox::parse(std::move(text));
  if (!tree) return 0;
  ox::Numbering n = ox::Numbering::parse(tree->root());
  VT_CHECK(n.abstracts.size() <= ox::k_max_definitions && n.nums.size() <= ox::k_max_definitions,
           "caps hold");
  for (std::size_t i = size - picks; i < size; ++i) {
    const std::string id = std::to_string(data[i] >> 4);
    const auto p = n.next(id, data[i] & 0x0F);
    if (!p) continue;
    VT_CHECK(p->list_attrs.get<vt::doc::ParaAttr::list_level>() != nullptr, "a list paragraph has its level");
    for (const std::string* s :
         {p->list_attrs.get<vt::doc::ParaAttr::number_expression>(),
          p->list_attrs.get<vt::doc::ParaAttr::bullet_char>(), p->label ? &*p->label : nullptr}) {
      if (!s) continue;
      VT_CHECK(vt::base::utf8::is_valid(*s), "list texts are text");
      // 64 characters of level text, each at most a number's text (symbols reach 2,000 bytes).
      VT_CHECK(s->size() <= 64 * 4096, "list texts stay bounded");
    }
  }
  return 0;
}
