// Hyperlinks, bookmarks, buttons and form fields made by their commands, then "file.exportPdf": the
// file read back with pdfinfo (web and mail addresses) and qpdf (outline, link destinations by
// sheet, form fields). A link whose source is gone and a script address never reach the file.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/json.h"
#include "engine/tests/export/export_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;
using export_kit::Stage;
using export_kit::TempFile;

// Records a failure and carries on with a null value, because gtest's ASSERT macros can't be used
// in a function that returns one. The error text is read only when the check has failed.
Value ran(Session& session, std::string_view id, const Value& params) {
  const CmdResult r = session.execute(id, params);
  EXPECT_TRUE(r) << id << ": " << r.error().text();
  return r ? *r : Value();
}

/// qpdf's JSON of the file under the given keys.
Value qpdf_json(const std::string& pdf, std::string_view keys) {
  const TempFile file("out.pdf", pdf);
  // Error output is dropped so that only JSON reaches the parser. The file object above has to
  // stay in scope while qpdf reads its path.
  const std::string out = test_tools::command_output(
      fmt::format("qpdf --json=2 {} '{}' 2>/dev/null", keys, file.path().string()));
  auto j = base::json::parse(out);
  return j ? *j : Value();
}

/// Each sheet's link annotations: a URI, or the sheet (from 0) a destination leads to.
std::vector<std::vector<std::string>> links_by_sheet(const std::string& pdf) {
  // Both keys are needed: `pages` gives the sheets in order with their object references, `qpdf`
  // the objects themselves.
  const Value j = qpdf_json(pdf, "--json-key=pages --json-key=qpdf");
  const Value& objects = j["qpdf"][1];
  std::map<std::string, std::size_t> sheet_of;
  // Filled for all sheets before any link is read, since a link may lead to a later sheet.
  for (std::size_t i = 0; i < j["pages"].size(); ++i) sheet_of[j["pages"][i]["object"].get<std::string>()] = i;
  std::vector<std::vector<std::string>> out(j["pages"].size());
  for (std::size_t i = 0; i < j["pages"].size(); ++i) {
    const Value& page = objects["obj:" + j["pages"][i]["object"].get<std::string>()]["value"];
    // A page without annotations has no such key, and the empty array makes the loop skip it.
    for (const Value& ref : page.value("/Annots", Value::array())) {
      const Value& a = objects["obj:" + ref.get<std::string>()]["value"];
      // Form fields are annotations on the page too, so other subtypes are passed over.
      if (a.value("/Subtype", "") != "/Link") continue;
      // A destination inside the file is an array whose first element refers to the target page,
      // which the map turns into a sheet number.
      if (a.contains("/Dest"))
        out[i].push_back(fmt::format("sheet {}", sheet_of[a["/Dest"][0].get<std::string>()]));
      else
        out[i].push_back(a["/A"]["/URI"].get<std::string>().substr(2));  // "u:" and the text
    }
  }
  return out;
}

TEST(InteractiveExport, LinksBookmarksButtonsAndFieldsReachTheFile) {
  Stage s(2);
  // The word "manual" covers characters 9 to 15. The selection below gives them backwards, so the
  // export also depends on the range being put in order.
  const auto [frame, story] = s.text(0, {20, 20, 280, 60}, "Read the manual");
  const doc::ItemId box = s.rect(0, {20, 100, 120, 160});
  const doc::ItemId to_first = s.rect(1, {20, 20, 80, 60});
  const doc::ItemId to_web = s.rect(1, {100, 20, 160, 60});
  const doc::ItemId name_field = s.rect(1, {20, 100, 200, 130});
  const doc::ItemId check = s.rect(1, {20, 150, 40, 170});
  Session& session = s.session;

  // A text range: "manual".
  s.state().selection = doc::Selection::of_text(doc::TextSel{story, 15, 9, frame, std::nullopt});
  ran(session, "hyperlink.create", Value{{"url", "https://example.org/manual"}});
  s.state().selection = doc::Selection::of_items({box});
  ran(session, "hyperlink.create", Value{{"email", "ann@example.org"}});
  // The box is still selected, so this and the script link below land on the same item as the mail
  // link. Page 2 counts from 1 and comes out as sheet 1.
  ran(session, "hyperlink.create", Value{{"page", 2}});
  // Never in the file: a source that is gone, and a script address.
  ran(session, "hyperlink.create", Value{{"url", "https://gone.example/"}, {"ids", Value::array({999999})}});
  // The command accepts this address; it is dropped only at export, which reports it in the
  // warnings.
  ran(session, "hyperlink.create", Value{{"url", "javascript:alert(1)"}});
  // With no parameters the bookmark becomes Bookmark 1 on the first page, as the outline check
  // expects.
  ran(session, "bookmark.add", Value::object());
  ran(session, "bookmark.add", Value{{"page", 2}, {"name", "Second"}});
  // Here the page counts from 0, unlike the two commands above, so 0 leads to the first sheet.
  ran(session, "button.set", Value{{"action", "page"}, {"page", 0}, {"ids", Value::array({to_first.value})}});
  ran(session, "button.set", Value{{"action", "url"}, {"url", "https://example.org/b"}, {"ids", Value::array({to_web.value})}});
  ran(session, "form.set", Value{{"kind", "textField"}, {"name", "Name"}, {"value", "Ann"}, {"ids", Value::array({name_field.value})}});
  ran(session, "form.set", Value{{"kind", "checkBox"}, {"value", "On"}, {"ids", Value::array({check.value})}});

  const CmdResult exported = session.execute("file.exportPdf", Value::object());
  ASSERT_TRUE(exported) << exported.error().text();
  const auto bytes = base::base64::decode((*exported)["base64"].get<std::string>());
  ASSERT_TRUE(bytes);
  const std::string pdf(bytes->begin(), bytes->end());
  // Exactly one warning: the link whose source is gone is left out without one.
  EXPECT_EQ((*exported)["warnings"], Value::array({"a link to a javascript: address was left out"}));
  EXPECT_EQ(export_kit::field_check(pdf), "");

  const TempFile file("out.pdf", pdf);
  // Only links with an address show up here, so those leading to a sheet need the qpdf check that
  // follows. The mailto: prefix is added on the way out.
  EXPECT_EQ(test_tools::command_output(fmt::format("pdfinfo -url '{}' 2>&1", file.path().string())),
            "Page  Type          URL\n"
            "   1  Annotation    https://example.org/manual\n"
            "   1  Annotation    mailto:ann@example.org\n"
            "   2  Annotation    https://example.org/b\n");
  EXPECT_EQ(links_by_sheet(pdf), (std::vector<std::vector<std::string>>{
                                     {"https://example.org/manual", "mailto:ann@example.org", "sheet 1"},
                                     {"https://example.org/b", "sheet 0"}}));

  Value outline = Value::array();
  const Value outlines = qpdf_json(pdf, "--json-key=outlines");
  // qpdf counts these pages from 1, so the bookmark added with page 2 shows 2.
  for (const Value& entry : outlines["outlines"])
    outline.push_back(Value::array({entry["title"], entry["destpageposfrom1"]}));
  EXPECT_EQ(outline, base::json::parse(R"([["Bookmark 1", 1], ["Second", 2]])").value());

  Value fields = Value::array();
  const Value acroform = qpdf_json(pdf, "--json-key=acroform");
  for (const Value& f : acroform["acroform"]["fields"])
    fields.push_back(Value::array({f["fullname"], f["fieldtype"], f["value"], f["pageposfrom1"]}));
  // The order matters in this comparison: the check box comes first although it was made second.
  // qpdf writes a PDF name with a slash and a text string with u: in front, hence /On and u:Ann.
  EXPECT_EQ(fields, base::json::parse(R"([["Check Box 1", "/Btn", "/On", 2], ["Name", "/Tx", "u:Ann", 2]])").value());
}

}  // namespace
}  // namespace vt::engine
