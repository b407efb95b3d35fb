// Text strings of output intents and document information against qpdf's reading of them.

#include <qpdf/QPDFObjectHandle.hh>

#include <gtest/gtest.h>

#include "prepress/plates.h"

namespace vt::prepress {
namespace {

// qpdf's text, without the control characters a title or condition does not keep, trimmed.
std::string reference(const std::string& bytes) {
  const std::string utf8 = QPDFObjectHandle::newString(bytes).getUTF8Value();
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x20 || c == 0x7F) continue;
    // U+0080 … U+009F are C2 80 … C2 9F.
    if (c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
      ++i;
      continue;
    }
    out += utf8[i];
  }
  const auto first = out.find_first_not_of(' '), last = out.find_last_not_of(' ');
  return first == std::string::npos ? std::string() : out.substr(first, last - first + 1);
}

TEST(PdfText, PdfDocEncodingAgreesWithQpdf) {
  for (int b = 0x18; b <= 0xFF; ++b) {
    if (b >= 0x20 && b < 0x7F) continue;
    const std::string bytes = std::string("a") + static_cast<char>(b) + "b";
    EXPECT_EQ(pdf_text(bytes), reference(bytes)) << std::hex << b;
  }
  // The characters that used to vanish from titles.
  EXPECT_EQ(pdf_text("\x80 Caf\xE9 \x84 \x85 \x8D" "q\x8E \x93" "x\x94"), "\u2022 Caf\u00e9 \u2014 \u2013 \u201cq\u201d \ufb01x\ufb02");
}

TEST(PdfText, UnicodeFormsAndNoCapOnTitles) {
  const std::vector<std::string> table{
      std::string("\xFE\xFF\x00T\x00i\x00t\x20\x14\x00l\x00\x01\x00e", 14),  // with an em dash and a control
      std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6),                           // a surrogate pair
      std::string("\xFE\xFF\x00 \x00x\x00", 7),                             // a trailing odd byte
      std::string("\xEF\xBB\xBF\x20\xE2\x80\x94 ok "),
      std::string(300, 'T'),
  };
  for (const auto& bytes : table) EXPECT_EQ(pdf_text(bytes), reference(bytes)) << bytes;
  EXPECT_EQ(pdf_text(std::string(300, 'T')).size(), 300u);
  EXPECT_EQ(pdf_text(std::string("\xFE\xFF\xD8\x3D\x00x", 6)), "\ufffdx");  // an unpaired surrogate
  EXPECT_EQ(pdf_text(std::string("\xEF\xBB\xBF" "a\xFF" "b")), "a\ufffdb");
}

TEST(PdfText, IntentTextsKeepTheirFirst160Characters) {
  EXPECT_EQ(intent_text(std::string(200, 'c'))->size(), 160u);
  EXPECT_EQ(intent_text(std::string(160, 'c'))->size(), 160u);
  EXPECT_EQ(intent_text(std::string("\xFE\xFF\x00\x07\x00 \x00Q", 8)), "Q");
  EXPECT_EQ(intent_text(std::string("  \x01 ")), std::nullopt);
  EXPECT_EQ(intent_text(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace vt::prepress
