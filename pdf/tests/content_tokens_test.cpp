// The content tokens: their bounds on both sides, inline images, and the same operators and
// operands as qpdf's content parser on tricky and generated streams.
#include "pdf/content_tokens.h"

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "pdf/content_walk.h"
#include "pdf/limits.h"

namespace vt::pdf {
namespace {

using content::Kind;

// One operator with its operands as text. Both readers are reduced to this form so that whole
// streams compare with ==. The text is what unparse writes from the parsed object, so /F#31 and
// /F1 count as the same operand.
struct Seen {
  std::string op;
  std::vector<std::string> operands;
  bool operator==(const Seen&) const = default;
};

// Lets a failed comparison print both lists readably.
std::ostream& operator<<(std::ostream& os, const Seen& s) {
  os << s.op << "(";
  for (const auto& o : s.operands) os << o << " ";
  return os << ")";
}

/// An inline image's keys and values as one dictionary.
std::string image_dictionary(std::vector<QPDFObjectHandle> pairs) {
  QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
  // Steps over key and value together. The i + 1 bound drops a last key that has no value: of /W 3
  // /H only /W 3 is kept. A repeated key keeps its later value, and unparse writes the keys
  // sorted, so their order in the stream is not compared.
  for (std::size_t i = 0; i + 1 < pairs.size(); i += 2)
    if (pairs[i].isName()) dict.replaceKey(pairs[i].getName(), pairs[i + 1]);
  return dict.unparse();
}

/// What qpdf's content parser reads, as the scans read it before the tokens: BI starts an image
/// whose keys and values come before ID, and the image is the operator EI.
class ByQpdf : public QPDFObjectHandle::ParserCallbacks {
 public:
  // Called by qpdf for each object in stream order. Operands pile up in operands_ until an
  // operator takes them, so every path that handles an operator has to clear the list or they
  // would leak into the next one.
  void handleObject(QPDFObjectHandle object) override {
    // qpdf hands over the image's data as an object of its own between ID and EI. It is skipped,
    // so images are compared by their dictionaries and not by their bytes.
    if (object.isInlineImage()) return;
    if (!object.isOperator()) {
      operands_.push_back(object);
      return;
    }
    const std::string op = object.getOperatorValue();
    if (op == "BI") {
      operands_.clear();
      return;
    }
    if (op == "ID") {
      // The keys and values are complete here, but the operation is recorded only at EI, so their
      // text waits in image_. Neither BI nor ID enters seen.
      image_ = image_dictionary(operands_);
      operands_.clear();
      return;
    }
    Seen s{op, {}};
    if (op == "EI") {
      s.operands.push_back(image_);
    } else {
      for (auto& o : operands_) s.operands.push_back(o.unparse());
    }
    seen.push_back(std::move(s));
    operands_.clear();
  }
  // The base class requires this override. Operands that no operator followed are left in
  // operands_ and do not show in seen.
  void handleEOF() override {}

  std::vector<Seen> seen;

 private:
  std::vector<QPDFObjectHandle> operands_;
  std::string image_;
};

std::vector<Seen> by_qpdf(const std::string& data) {
  // The document has to exist before the stream, which belongs to it, and to live through the
  // parse. The result holds plain strings, so it outlives both.
  QPDF q;
  q.setSuppressWarnings(true);
  q.emptyPDF();
  QPDFObjectHandle stream = q.newStream(data);
  ByQpdf collect;
  QPDFObjectHandle::parseContentStream(stream, &collect);
  return collect.seen;
}

/// The kind qpdf gives the operand's text.
bool same_kind(const content::Operand& o, QPDFObjectHandle h) {
  switch (o.kind) {
    case Kind::integer: return h.isInteger();
    case Kind::real: return h.isReal();
    case Kind::boolean: return h.isBool();
    case Kind::null: return h.isNull();
    case Kind::name: return h.isName();
    // qpdf has one string type, so the literal and the hex spelling both map to it.
    case Kind::string: case Kind::hex_string: return h.isString();
    case Kind::array: return h.isArray();
    case Kind::dictionary: return h.isDictionary();
    // No qpdf type stands for a bad operand, so a single one makes the whole stream disagree.
    // Streams meant to pass the kinds check must not yield any.
    case Kind::bad: return false;
  }
  return false;
}

// Reads the stream with the tokens under test and puts it in the form by_qpdf gives. When
// kinds_agree is passed it starts true and one mismatch turns it false for good, so it speaks for
// all the operands of the stream.
std::vector<Seen> by_tokens(const std::string& data, bool* kinds_agree = nullptr) {
  std::vector<Seen> out;
  if (kinds_agree) *kinds_agree = true;
  content::walk(data, [&](const content::Operation& o) {
    Seen s{std::string(o.op), {}};
    std::vector<QPDFObjectHandle> objects;
    for (const auto& operand : o.operands) {
      objects.push_back(content::object_of(operand));
      if (kinds_agree && !same_kind(operand, objects.back())) *kinds_agree = false;
    }
    // The walk reports an inline image as one EI operation whose operands are its keys and values,
    // so they are folded into one dictionary just as ByQpdf does at ID.
    if (o.op == "EI") {
      s.operands.push_back(image_dictionary(objects));
    } else {
      for (auto& h : objects) s.operands.push_back(h.unparse());
    }
    out.push_back(std::move(s));
    return true;
  });
  return out;
}

// [SECTION] against qpdf

TEST(ContentTokens, AgreeWithQpdfOnTrickyStreams) {
  // Besides escapes, comments, line ends and inline images, the last four streams break off inside
  // a string, an array, a dictionary and an image, where both readers must agree on what is left.
  const std::string streams[] = {
      "1 0 0 rg 0 0 10 10 re f",
      "/F#31 9 Tf /A#2fB cs /#41 gs",
      "(a(b)c\\)) Tj (\\(\\\\) Tj",
      "<41 42\n43> Tj <> Tj",
      "[(a) -5 (b)]TJ[1 2]0 d",
      "<</MCID 0 /A [1 <</B (x)>>]>> BDC EMC /Span<</ActualText<FEFF0041>>>BDC",
      "% rg\n0 g %comment\r1 G",
      "1.5 -.5 +3 4. 0 rg -0 1 2 3 k",
      "/A/B/C cs",
      "true false null 1 d0",
      "q\r\n1 0 0 1 0 0 cm\r\nQ",
      "BI /W 2 /H 1 /BPC 8 /CS /G ID \x01\x02 EI Q",
      "BI /IM true /W 8 /H 2 ID \xff\x00 EI 0 g",
      "BI /CS /RGB /W 1 /H 1 /BPC 8 /F /AHx ID 414243> EI 1 g",
      "BI /W 1 /H 1 /BPC 8 /CS [/Indexed /RGB 0 <000000>] ID \x00 EI",
      "BI /W 3 /H 1 /BPC 8 /CS /G /L 3 ID abc\nEI Q",
      "q (unterminated",
      "q [1 2",
      "q <</A 1",
      "0 g BI /W 1 /H 1 ID x",
  };
  for (const auto& data : streams) {
    SCOPED_TRACE(data);
    // Starts false, so the check below passes only if by_tokens has set it.
    bool kinds = false;
    EXPECT_EQ(by_tokens(data, &kinds), by_qpdf(data));
    EXPECT_TRUE(kinds);
  }
}

/// Up to `most` values of `gen`.
template <typename T>
rc::Gen<std::vector<T>> few(rc::Gen<T> gen, int most) {
  // The upper end of inRange is exclusive, hence most + 1. The length is drawn first and mapcat
  // then builds a vector of exactly that length.
  return rc::gen::mapcat(rc::gen::inRange(0, most + 1),
                         [gen](int n) { return rc::gen::container<std::vector<T>>(std::size_t(n), gen); });
}

/// A content stream of operators with operands of every kind, white space and comments between.
rc::Gen<std::string> operand_text(int depth) {
  auto number = rc::gen::oneOf(rc::gen::map(rc::gen::inRange(-100000, 100000), [](int i) { return std::to_string(i); }),
                               rc::gen::element<std::string>("-.5", "3.", "+2", "0.25", "-0", ".0", "+.7"));
  auto name = rc::gen::map(rc::gen::container<std::string>(rc::gen::element('a', 'Z', '1', '_', '.', '#')),
                           [](std::string s) {
                             std::string out = "/";
                             // A drawn # becomes the complete escape #41, so the names hold valid
                             // escapes only: the characters a# give /a#41, which reads as aA. No
                             // characters at all give the empty name, a lone slash.
                             for (char c : s) out += c == '#' ? std::string("#41") : std::string(1, c);
                             return out;
                           });
  auto literal = rc::gen::map(rc::gen::container<std::string>(rc::gen::element('a', ' ', '(', ')', '\\', 'n', '%', ']')),
                              [](std::string s) {
                                // Unbalanced parentheses and lone backslashes escaped; balanced ones kept.
                                std::string out = "(";
                                int open = 0;
                                for (char c : s) {
                                  if (c == '\\' || (c == ')' && open == 0)) {
                                    out += '\\';
                                  } else if (c == '(') {
                                    ++open;
                                  } else if (c == ')') {
                                    --open;
                                  }
                                  out += c;
                                }
                                out += std::string(std::size_t(open), ')');
                                return out + ")";
                              });
  // Odd digit counts, inner white space and the empty <> all come up here.
  auto hex = rc::gen::map(rc::gen::container<std::string>(rc::gen::element('0', 'a', 'F', ' ', '\n')),
                          [](std::string s) { return "<" + s + ">"; });
  auto simple = rc::gen::oneOf(number, name, literal, hex, rc::gen::element<std::string>("true", "false", "null"));
  // The generators below are built by recursion at once, not when a value is drawn, so without
  // this stop the function would call itself endlessly. Depths 0 to 2 may add a container, which
  // allows three around a simple operand.
  if (depth >= 3) return simple;
  auto inner = few(operand_text(depth + 1), 4);
  auto array = rc::gen::map(inner, [](std::vector<std::string> items) {
    std::string out = "[";
    // The space keeps neighbours apart; without it the items 1 and 2 would read as 12.
    for (const auto& i : items) out += i + " ";
    return out + "]";
  });
  auto dict = rc::gen::map(few(rc::gen::pair(name, operand_text(depth + 1)), 3),
                           [](std::vector<std::pair<std::string, std::string>> items) {
                             std::string out = "<<";
                             for (const auto& [k, v] : items) out += k + " " + v + " ";
                             return out + ">>";
                           });
  // Six draws in eight are simple operands, which keeps the text from growing too fast with depth.
  return rc::gen::weightedOneOf<std::string>({{6, simple}, {1, array}, {1, dict}});
}

rc::Gen<std::string> inline_image() {
  // Data without E cannot hold a false EI; its length is the image's, given or computed.
  return rc::gen::map(rc::gen::tuple(rc::gen::inRange(1, 6), rc::gen::inRange(1, 4), rc::gen::element(1, 3, 4),
                                     rc::gen::arbitrary<bool>(), rc::gen::arbitrary<std::uint32_t>()),
                      [](std::tuple<int, int, int, bool, std::uint32_t> t) {
                        const auto [w, h, components, given, seed] = t;
                        const char* cs = components == 1 ? "/G" : components == 3 ? "/RGB" : "/DeviceCMYK";
                        // At 8 bits a component this is the exact byte count, from 1 up to 5 * 3 *
                        // 4 = 60.
                        const int size = w * h * components;
                        std::string data;
                        // Only the letters a to d come out. A seed of 0 gives adcb and repeats,
                        // since 0, 7, 14 and 21 leave 0, 3, 2 and 1 when divided by 4. The sum is
                        // unsigned, so a large seed wraps harmlessly.
                        for (int i = 0; i < size; ++i) data += char('a' + (seed + std::uint32_t(i) * 7) % 4);
                        return fmt::format("BI /W {} /H {} /BPC 8 /CS {}{} ID {} EI", w, h, cs,
                                           given ? fmt::format(" /L {}", size) : "", data);
                      });
}

rc::Gen<std::string> content_stream() {
  // Not d0 or d1: qpdf takes a word of letters and digits after EI for image data, and reads on
  // to the next image's EI.
  auto op = rc::gen::element<std::string>("rg", "RG", "re", "f", "q", "Q", "Tf", "Tj", "TJ", "cs", "scn", "Do", "gs",
                                          "sh", "BDC", "EMC", "d", "BT", "ET", "'", "\"", "T*");
  // One gap is drawn for a whole operation and follows each operand and the operator. The comment
  // gap ends in a line end, or it would swallow what comes after it.
  auto space = rc::gen::element<std::string>(" ", "\n", "\r\n", "\t", " % note\n", "\f", "\r");
  auto operation = rc::gen::map(
      rc::gen::tuple(few(operand_text(0), 6), op, space),
      [](std::tuple<std::vector<std::string>, std::string, std::string> t) {
        const auto& [operands, name, gap] = t;
        std::string out;
        for (const auto& o : operands) out += o + gap;
        return out + name + gap;
      });
  // About one piece in nine is an image. The line end after it separates EI from the next piece.
  auto piece = rc::gen::weightedOneOf<std::string>({{8, operation}, {1, rc::gen::map(inline_image(), [](std::string s) {
                                                                           return s + "\n";
                                                                         })}});
  return rc::gen::map(few(piece, 40), [](std::vector<std::string> parts) {
    std::string out;
    for (const auto& p : parts) out += p;
    return out;
  });
}

RC_GTEST_PROP(ContentTokens, SameOperatorsAndOperandsAsQpdf, ()) {
  const std::string data = *content_stream();
  bool kinds = false;
  RC_ASSERT(by_tokens(data, &kinds) == by_qpdf(data));
  // Checked second because by_tokens fills it in during the assertion above.
  RC_ASSERT(kinds);
}

// [SECTION] bounds

std::optional<content::TokenError> error_of(const std::string& data, std::size_t* operations = nullptr) {
  // The loop below stops both at the end of the data and at an error, so error() is asked only
  // afterwards: nullopt means the stream was read to its end. The count covers the operations
  // delivered before the stop.
  content::Tokens tokens(data);
  content::Operation o;
  std::size_t n = 0;
  while (tokens.next(o)) ++n;
  if (operations) *operations = n;
  return tokens.error();
}

TEST(ContentTokens, NestingUpToTheBound) {
  for (const bool dictionaries : {false, true}) {
    for (const std::size_t depth : {limits::kOperandNesting, limits::kOperandNesting + 1}) {
      SCOPED_TRACE(fmt::format("{} {}", dictionaries, depth));
      std::string data;
      // The closers match the openers in number, so depth is the only thing that differs between
      // the two runs.
      for (std::size_t i = 0; i < depth; ++i) data += dictionaries ? "<</A " : "[";
      for (std::size_t i = 0; i < depth; ++i) data += dictionaries ? ">>" : "]";
      data += " BDC 1 g";
      std::size_t operations = 0;
      const auto e = error_of(data, &operations);
      if (depth == limits::kOperandNesting) {
        EXPECT_FALSE(e);
        EXPECT_EQ(operations, 2u);
      } else {
        EXPECT_EQ(e, content::TokenError::too_deep);
        // The error comes inside the operand of BDC, so neither BDC nor the well-formed 1 g after
        // it is delivered.
        EXPECT_EQ(operations, 0u);
      }
    }
  }
}

TEST(ContentTokens, StringsAndNamesUpToTheBound) {
  // The letter a is valid in a literal string, in a name and as a hex digit, so one body serves
  // all the forms. For the hex form the bound therefore counts digits as written, not the bytes
  // they decode to.
  const auto body = [](std::size_t n) { return std::string(n, 'a'); };
  const std::function<std::string(std::size_t)> forms[] = {
      [&](std::size_t n) { return "(" + body(n) + ") Tj"; },
      [&](std::size_t n) { return "<" + body(n) + "> Tj"; },
      [&](std::size_t n) { return "/" + body(n) + " cs"; },
      [&](std::size_t n) { return "[(" + body(n) + ")] TJ"; },
  };
  for (const auto& form : forms) {
    for (const std::size_t n : {limits::kMaxStringBytes, limits::kMaxStringBytes + 1}) {
      const std::string data = form(n);
      // Only the first two characters go into the trace, as the data is as long as the bound.
      SCOPED_TRACE(data.substr(0, 2) + std::to_string(n));
      std::size_t operations = 0;
      const auto e = error_of(data, &operations);
      EXPECT_EQ(e, n == limits::kMaxStringBytes ? std::nullopt : std::optional(content::TokenError::too_long));
      EXPECT_EQ(operations, n == limits::kMaxStringBytes ? 1u : 0u);
    }
  }
  // The walk the scans read through turns the error into a fault, as qpdf's are.
  EXPECT_THROW(content::walk("(" + body(limits::kMaxStringBytes + 1) + ") Tj", [](const auto&) { return true; }),
               std::runtime_error);
}

TEST(ContentTokens, OperandsAreViewsOfTheirText) {
  const std::string data = "/F#31 -.5 12 (a\\)) <4142> [1 [2]] <</A<</B 1>>>> true null Tf";
  content::Tokens tokens(data);
  content::Operation o;
  ASSERT_TRUE(tokens.next(o));
  EXPECT_EQ(o.op, "Tf");
  const std::pair<std::string_view, Kind> expected[] = {
      {"/F#31", Kind::name},  {"-.5", Kind::real},          {"12", Kind::integer},
      {"(a\\))", Kind::string}, {"<4142>", Kind::hex_string}, {"[1 [2]]", Kind::array},
      {"<</A<</B 1>>>>", Kind::dictionary}, {"true", Kind::boolean}, {"null", Kind::null}};
  ASSERT_EQ(o.operands.size(), std::size(expected));
  for (std::size_t i = 0; i < o.operands.size(); ++i) {
    EXPECT_EQ(o.operands[i].text, expected[i].first);
    EXPECT_EQ(o.operands[i].kind, expected[i].second);
    // Equal text would also hold for a copy. The pointer checks show that each operand lies within
    // data, which must therefore outlive the operands.
    EXPECT_GE(o.operands[i].text.data(), data.data());
    EXPECT_LE(o.operands[i].text.data() + o.operands[i].text.size(), data.data() + data.size());
  }
  // The operand's text keeps the escape as written; name_value and name_is work on the decoded
  // name without its slash.
  EXPECT_EQ(content::name_value(o.operands[0]), "F1");
  EXPECT_TRUE(content::name_is(o.operands[0], "F1"));
  EXPECT_FALSE(tokens.next(o));
}

TEST(ContentTokens, NameAndIntegerValues) {
  // An escape needs two hex digits after the #. Where they are missing, as in /A#4, or are not
  // hex, as in /A#zz, the # stays as it is.
  const std::pair<std::string_view, std::string_view> names[] = {
      {"/A#20B", "A B"}, {"/#", "#"}, {"/A#4", "A#4"}, {"/A#zz", "A#zz"}, {"/", ""}, {"/#41#42", "AB"}};
  for (const auto& [text, value] : names) EXPECT_EQ(content::name_value({text, Kind::name}), value) << text;
  EXPECT_EQ(content::integer_value({"-9223372036854775808", Kind::integer}), INT64_MIN);
  EXPECT_EQ(content::integer_value({"9223372036854775807", Kind::integer}), INT64_MAX);
  // One past the largest 64-bit value gives no value instead of wrapping. A real gives none
  // either, even when it is whole, as the last line checks.
  EXPECT_EQ(content::integer_value({"9223372036854775808", Kind::integer}), std::nullopt);
  EXPECT_EQ(content::integer_value({"+12", Kind::integer}), 12);
  EXPECT_EQ(content::integer_value({"1.0", Kind::real}), std::nullopt);
}

TEST(ContentTokens, InlineImageDataEndsByItsLength) {
  // Data holding " EI " is read past when its length is known: given, or from the image's size.
  const std::string data_with_ei = "a EI b";
  const std::string cases[] = {
      fmt::format("BI /W 6 /H 1 /BPC 8 /CS /G /F /AHx /L 6 ID {} EI 1 0 0 rg", data_with_ei),
      fmt::format("BI /W 2 /H 1 /BPC 8 /CS /RGB ID {} EI 1 0 0 rg", data_with_ei),
      fmt::format("BI /W 48 /H 1 /IM true ID {} EI 1 0 0 rg", data_with_ei),
  };
  for (const auto& data : cases) {
    SCOPED_TRACE(data);
    std::vector<std::string> ops;
    content::walk(data, [&](const content::Operation& o) {
      ops.emplace_back(o.op);
      return true;
    });
    EXPECT_EQ(ops, (std::vector<std::string>{"EI", "rg"}));
  }
  // A length that EI does not follow, or a size no file could hold, falls back to the first EI
  // between white space.
  for (const std::string_view size : {"/W 4611686018427387904 /H 1", "/W 1 /H 9223372036854775807"}) {
    std::vector<std::string> found;
    // Four CMYK components times a width of 4611686018427387904, which is 2^62, make 2^64, a
    // product that would wrap to 0 in 64 bits and pass for a real length.
    content::walk(fmt::format("BI {} /BPC 8 /CS /CMYK ID x EI rg", size), [&](const content::Operation& o) {
      found.emplace_back(o.op);
      return true;
    });
    EXPECT_EQ(found, (std::vector<std::string>{"EI", "rg"})) << size;
  }
  std::vector<std::string> ops;
  // Five bytes after ID cover the x, the real EI and the spaces around it, and what follows is rg.
  // The given length is thus refused and the EI inside it ends the image.
  content::walk("BI /W 1 /H 1 /BPC 8 /CS /G /L 5 ID x EI rg", [&](const content::Operation& o) {
    ops.emplace_back(o.op);
    return true;
  });
  EXPECT_EQ(ops, (std::vector<std::string>{"EI", "rg"}));
}

TEST(ContentTokens, PaintAfterAnInlineImageAndAGlyphWidthIsRead) {
  // qpdf takes a word of letters and digits after EI for image data and reads on to the next
  // image's EI, so the RGB fill between the two images went unseen by the scans.
  const std::string image = "BI /W 1 /H 1 /BPC 8 /CS /G ID a EI ";
  const std::string data = image + "0 0 d0 1 0 0 rg " + image;
  std::vector<std::string> ops;
  for (const auto& s : by_tokens(data)) ops.push_back(s.op);
  EXPECT_EQ(ops, (std::vector<std::string>{"EI", "d0", "rg", "EI"}));
  // Pins the qpdf behaviour that makes content_stream leave out d0 and d1. If this fails, that
  // exclusion can be looked at again.
  for (const auto& s : by_qpdf(data)) EXPECT_NE(s.op, "rg");
}

TEST(ContentTokens, StrayClosersAreBadOperands) {
  // Each closer, and the opening brace too, becomes an operand of its own without stopping the
  // read, so the integer and the operator after them still arrive.
  content::Tokens tokens(") ] >> } { 1 g");
  content::Operation o;
  ASSERT_TRUE(tokens.next(o));
  EXPECT_EQ(o.op, "g");
  ASSERT_EQ(o.operands.size(), 6u);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(o.operands[i].kind, Kind::bad);
  EXPECT_EQ(o.operands[5].kind, Kind::integer);
}

}  // namespace
}  // namespace vt::pdf
