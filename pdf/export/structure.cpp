/*
 * Builds the structure elements of a tagged document and links them in both directions with
 * content that is already marked. While elements are made from the groups, a table notes by stream
 * and MCID which element holds a mark; that table then becomes the parent tree, so the groups have
 * to be converted first. It is sized from the output's mark counts on entry, so drawing must be
 * over before write is called.
 */
#include "pdf/export/structure.h"

#include <qpdf/QPDF.hh>

#include "pdf/write/write.h"

namespace vt::pdf::structure {

// Indexes by the enumerator's value, so the names must stay in the order of Kind: h2 is 2 and
// gives H2.
std::string_view pdf_name(Kind kind) {
  static constexpr std::string_view names[] = {"P", "H1", "H2", "H3", "H4", "H5", "H6", "BlockQuote", "Figure"};
  return names[std::size_t(kind)];
}

namespace {

struct Builder {
  surface::Output& output;
  QPDF& graph;
  /// Per marked stream, the element of each MCID.
  std::vector<std::vector<QPDFObjectHandle>> parents;

  // Works depth first. The element is indirect before its kids are made, so that they can name it
  // as their parent and the table can refer to it.
  QPDFObjectHandle element(const Group& group, QPDFObjectHandle parent) {
    auto e = graph.makeIndirectObject(QPDFObjectHandle::newDictionary());
    e.replaceKey("/Type", QPDFObjectHandle::newName("/StructElem"));
    e.replaceKey("/S", QPDFObjectHandle::newName("/" + std::string(pdf_name(group.kind))));
    e.replaceKey("/P", parent);
    if (group.title) e.replaceKey("/T", write::text_string(*group.title));
    if (group.alt) e.replaceKey("/Alt", write::text_string(*group.alt));
    auto kids = QPDFObjectHandle::newArray();
    for (const auto& kid : group.kids) {
      if (const auto* id = std::get_if<surface::MarkId>(&kid)) {
        if (id->stream >= parents.size()) continue;
        auto& stream = output.stream(id->stream);
        // MCIDs run from 0 to count - 1 and the table has that many slots, so a mark past them is
        // left out.
        if (id->mcid >= stream.count) continue;
        auto mcr = QPDFObjectHandle::newDictionary();
        mcr.replaceKey("/Type", QPDFObjectHandle::newName("/MCR"));
        if (stream.page.isInitialized() && !stream.page.isNull()) mcr.replaceKey("/Pg", stream.page);
        // An MCID counts within one content stream, so a mark inside a form must name the form;
        // otherwise it would be looked up in the page's own content.
        if (stream.form.isInitialized() && !stream.form.isNull()) mcr.replaceKey("/Stm", stream.form);
        mcr.replaceKey("/MCID", QPDFObjectHandle::newInteger(id->mcid));
        kids.appendItem(mcr);
        parents[id->stream][id->mcid] = e;
      } else {
        kids.appendItem(element(*std::get<std::shared_ptr<Group>>(kid), e));
      }
    }
    e.replaceKey("/K", kids);
    return e;
  }
};

}  // namespace

void write(surface::Output& output, const Tree& tree) {
  auto& graph = output.writer().graph();
  Builder b{output, graph, {}};
  for (const auto& stream : output.streams()) b.parents.emplace_back(stream.count, QPDFObjectHandle::newNull());

  auto root = graph.makeIndirectObject(QPDFObjectHandle::newDictionary());
  root.replaceKey("/Type", QPDFObjectHandle::newName("/StructTreeRoot"));
  // Readers expect one element under the root: the document, holding the groups in order.
  auto document = graph.makeIndirectObject(QPDFObjectHandle::newDictionary());
  document.replaceKey("/Type", QPDFObjectHandle::newName("/StructElem"));
  document.replaceKey("/S", QPDFObjectHandle::newName("/Document"));
  document.replaceKey("/P", root);
  auto kids = QPDFObjectHandle::newArray();
  for (const auto& group : tree.groups) kids.appendItem(b.element(group, document));
  document.replaceKey("/K", kids);
  root.replaceKey("/K", document);

  auto nums = QPDFObjectHandle::newArray();
  std::int64_t key = 0;
  for (std::size_t i = 0; i < b.parents.size(); ++i) {
    // Streams without marks use up no key: counts of 2, 0 and 1 give keys 0 and 1, rising as a
    // number tree requires.
    if (b.parents[i].empty()) continue;
    auto array = QPDFObjectHandle::newArray();
    for (auto& e : b.parents[i]) array.appendItem(e);
    nums.appendItem(QPDFObjectHandle::newInteger(key));
    nums.appendItem(graph.makeIndirectObject(array));
    QPDFObjectHandle form = output.stream(std::uint32_t(i)).form, page = output.stream(std::uint32_t(i)).page;
    // The key goes on whatever owns the content stream: the form's dictionary for a form, else the
    // page.
    QPDFObjectHandle holder = form.isInitialized() && !form.isNull() ? form.getDict() : page;
    holder.replaceKey("/StructParents", QPDFObjectHandle::newInteger(key));
    ++key;
  }
  auto parent_tree = QPDFObjectHandle::newDictionary();
  parent_tree.replaceKey("/Nums", nums);
  root.replaceKey("/ParentTree", graph.makeIndirectObject(parent_tree));
  // Keys start at 0 and rise by one, so this is the first unused one.
  root.replaceKey("/ParentTreeNextKey", QPDFObjectHandle::newInteger(key));

  auto catalog = graph.getRoot();
  catalog.replaceKey("/StructTreeRoot", root);
  auto mark_info = QPDFObjectHandle::newDictionary();
  mark_info.replaceKey("/Marked", QPDFObjectHandle::newBool(true));
  catalog.replaceKey("/MarkInfo", mark_info);
  if (tree.language && !tree.language->empty()) catalog.replaceKey("/Lang", write::text_string(*tree.language));
  // Tab order follows the structure on every page that holds tagged content.
  for (std::size_t i = 0; i < output.streams().size(); ++i) {
    QPDFObjectHandle page = output.stream(std::uint32_t(i)).page;
    if (page.isDictionary()) page.replaceKey("/Tabs", QPDFObjectHandle::newName("/S"));
  }
}

}  // namespace vt::pdf::structure
