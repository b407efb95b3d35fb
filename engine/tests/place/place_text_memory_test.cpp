// What placing text holds at its peak, counted by operator new: one paragraph as long as an import
// gives, and a Word file whose body refers to one footnote over and over.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json.h"
#include "base/tests/alloc_counts.h"
#include "engine/cmd/text/place_text.h"
#include "engine/families.h"
#include "engine/session.h"
#include "engine/tests/place_text/place_text_kit.h"
#include "format/zip_writer.h"
#include "textimport/import.h"

namespace vt::engine::cmd::place_text {
namespace {

/// The bytes held at the peak of placing the file into a new frame of a one-page document, and
/// the placing's result.
std::pair<std::size_t, CmdResult> held_placing(std::string_view name, const std::vector<std::uint8_t>& bytes) {
  Session session(command_registry(), program_seams());
  session.add_document(DocState(kit::pages(1)));
  const test_tools::AllocPeak held;
  CmdResult r = place_text(session, *base::json::parse("{}"), name, bytes, std::nullopt, std::nullopt);
  return {held.peak(), std::move(r)};
}

TEST(PlaceTextMemory, OneLongParagraphHoldsNoMoreThan64BytesACharacter) {
  std::vector<std::uint8_t> text;
  for (std::size_t k = 0; text.size() < textimport::k_max_paragraph_bytes; ++k)
    for (const char c : std::string(k % 3 ? "word " : "paragraph ")) text.push_back(static_cast<std::uint8_t>(c));
  text.resize(textimport::k_max_paragraph_bytes);
  const auto [peak, placed] = held_placing("one.txt", text);
  ASSERT_TRUE(placed) << placed.error().text();
  EXPECT_EQ(placed->at("overset"), true);
  EXPECT_EQ(placed->at("warnings"), base::json::Value::array());
  EXPECT_LE(peak, 64 * text.size()) << peak;
}

TEST(PlaceTextMemory, RepeatedNoteReferencesHoldNoMoreThan200BytesEach) {
  constexpr std::size_t refs = 100'000;
  std::string body = R"(<w:document xmlns:w="w"><w:body><w:p><w:r><w:t>Text</w:t></w:r>)";
  for (std::size_t k = 0; k < refs; ++k) body += R"(<w:r><w:footnoteReference w:id="1"/></w:r>)";
  body += "</w:p></w:body></w:document>";
  const std::string notes =
      R"(<w:footnotes xmlns:w="w"><w:footnote w:id="1"><w:p><w:r><w:t>The note.</w:t></w:r></w:p></w:footnote></w:footnotes>)";
  format::ZipWriter zip(1 << 16);
  ASSERT_TRUE(zip.add("word/document.xml", {reinterpret_cast<const std::uint8_t*>(body.data()), body.size()}, true));
  ASSERT_TRUE(zip.add("word/footnotes.xml", {reinterpret_cast<const std::uint8_t*>(notes.data()), notes.size()}, true));
  const auto file = zip.finish();
  ASSERT_TRUE(file);
  const auto [peak, placed] = held_placing("notes.docx", {file->begin(), file->end()});
  ASSERT_TRUE(placed) << placed.error().text();
  EXPECT_LE(peak, 200 * refs) << peak;
}

}  // namespace
}  // namespace vt::engine::cmd::place_text
