// The PDF/A-2b rules the writer checks before it hands out a file. Each rule looks at the finished
// object graph, so a later module that adds something a rule forbids is caught here.
//
// 1. no encryption, and a file identifier of two 16-byte strings;
// 2. XMP metadata naming PDF/A-2b, and agreeing with every information entry;
// 3. output intents: at least one GTS_PDFA1, all of them with one profile;
// 4. fonts embedded (Type 3 fonts are drawings, not font programs);
// 5. no JavaScript, no actions that launch or import, no external stream data or references;
// 6. no image asks for interpolation;
// 7. device colour only under a matching intent: RGB under an RGB profile, grey under any, CMYK
//    never (content streams, inline images, resources and image dictionaries);
// 8. annotations printable and not hidden (/F with 4 set, 1, 2 and 32 clear).

#include <qpdf/QPDFObjectHandle.hh>

#include <set>
#include <unordered_set>

#include <fmt/format.h>

#include "pdf/write/write_internal.h"

namespace vt::pdf::write::detail {
namespace {

// Decides whether a finished document keeps the PDF/A-2b rules and names the first one found
// broken. pdfa2b_violation checks the identifier, the metadata and the output intents directly,
// and returns at the first failure. Walk then follows the object graph from the catalog and hands
// page and form content to ContentScan. Both write into one Scan, where a forbidden item becomes a
// violation at once, while device colours are only noted. Those are judged after the walk, against
// the RGB profiles that intent_rules counted.
enum class Device : std::uint8_t { gray, rgb, cmyk };

// Accepts the full names and the short forms inline images use, with the leading slash qpdf keeps
// on names. Any other name gives none and so counts as no device colour.
std::optional<Device> device_of_name(const std::string& n) {
  if (n == "/DeviceGray" || n == "/G") return Device::gray;
  if (n == "/DeviceRGB" || n == "/RGB") return Device::rgb;
  if (n == "/DeviceCMYK" || n == "/CMYK") return Device::cmyk;
  return std::nullopt;
}

// The findings of one walk. Colour flags are set and not cleared again, so the order of objects
// does not matter to them. Grey is noted but not judged at the end, since any output intent covers
// it.
struct Scan {
  bool rgb = false, gray = false, cmyk = false;
  std::optional<std::string> violation;

  // The conditional yields one of the three flags itself, not a copy, so the assignment sets that
  // member.
  void use(Device d) { (d == Device::gray ? gray : d == Device::rgb ? rgb : cmyk) = true; }
  // Keeps the first text, because the checks of a dictionary run on after a refusal and may refuse
  // again.
  void refuse(std::string text) {
    if (!violation) violation = std::move(text);
  }
};

/// The device-colour operators of a content stream, and inline images' spaces and interpolation.
class ContentScan : public QPDFObjectHandle::ParserCallbacks {
 public:
  explicit ContentScan(Scan& scan) : scan_(scan) {}
  // Objects arrive one at a time in stream order, operands before their operator. For "/DeviceRGB
  // cs" the name is therefore in `last_` when the operator comes.
  void handleObject(QPDFObjectHandle o) override {
    if (o.isOperator()) {
      auto op = o.getOperatorValue();
      if (op == "rg" || op == "RG") scan_.use(Device::rgb);
      if (op == "g" || op == "G") scan_.use(Device::gray);
      if (op == "k" || op == "K") scan_.use(Device::cmyk);
      if ((op == "cs" || op == "CS") && last_.isName()) {
        if (auto d = device_of_name(last_.getName())) scan_.use(*d);
      }
    }
    // An inline image's dictionary comes as the operands before its data: a key, then its value.
    if (o.isName() && (o.getName() == "/CS" || o.getName() == "/ColorSpace"))
      in_image_space_ = true;
    else if (in_image_space_) {
      if (o.isName()) {
        if (auto d = device_of_name(o.getName())) scan_.use(*d);
      }
      // The flag covers just the object after the key. In "/CS /RGB" the key sets it, then /RGB is
      // noted as device RGB and clears it.
      in_image_space_ = false;
    }
    if (o.isName() && (o.getName() == "/I" || o.getName() == "/Interpolate"))
      interpolate_key_ = true;
    else {
      // Only true directly after the key is refused; false clears the flag and passes.
      if (interpolate_key_ && o.isBool() && o.getBoolValue())
        scan_.refuse("an inline image asks for interpolation");
      interpolate_key_ = false;
    }
    // Must stay the last step, since the test for cs and CS reads the object before the current
    // one.
    last_ = o;
  }
  void handleEOF() override {}

 private:
  Scan& scan_;
  QPDFObjectHandle last_;
  bool in_image_space_ = false, interpolate_key_ = false;
};

constexpr std::string_view kForbiddenActions[] = {"/JavaScript", "/Launch",    "/ImportData", "/Sound",
                                                  "/Movie",      "/ResetForm", "/Hide",       "/SetOCGState",
                                                  "/Rendition",  "/Trans",     "/GoTo3DView"};

class Walk {
 public:
  Scan scan;

  // Visits each indirect object once, which ends loops such as the /Next and /Prev of outline
  // items and spares shared resources a second scan. Direct objects have no number to remember and
  // are visited wherever they occur. After a violation, further calls return at once.
  void object(QPDFObjectHandle o) {
    if (scan.violation) return;
    if (o.isIndirect() && !seen_.insert(o.getObjGen()).second) return;
    if (o.isArray()) {
      for (auto& item : o.aitems()) object(item);
    } else if (o.isStream()) {
      auto d = o.getDict();
      // In a stream's dictionary /F names a file, while in an annotation it holds the flags, so
      // this test belongs to the stream branch alone.
      for (auto key : {"/F", "/FFilter", "/FDecodeParms"}) {
        if (d.hasKey(key))
          scan.refuse(fmt::format("a stream takes its data from an external file ({})", key));
      }
      dictionary(d, true);
      if (d.getKey("/Subtype").isNameAndEquals("/Form")) content(o);
    } else if (o.isDictionary()) {
      dictionary(o, false);
    }
  }

  // The callbacks last for one stream, but they write to the walk's own `scan`, so findings add up
  // over all streams.
  void content(QPDFObjectHandle stream) {
    ContentScan callbacks(scan);
    QPDFObjectHandle::parseContentStream(stream, &callbacks);
  }

 private:
  std::set<QPDFObjGen> seen_;

  // Applies the rules to one dictionary, then descends into its values. Kinds are mostly
  // recognised by telling keys, because /Type may be absent. `stream` is true when the dictionary
  // belongs to a stream.
  void dictionary(QPDFObjectHandle d, bool stream) {
    auto type = d.getKey("/Type");
    auto subtype = d.getKey("/Subtype");
    if (type.isNameAndEquals("/Page")) {
      auto contents = d.getKey("/Contents");
      if (contents.isStream()) content(contents);
      if (contents.isArray()) {
        for (auto& c : contents.aitems()) {
          if (c.isStream()) content(c);
        }
      }
    }
    if (type.isNameAndEquals("/Font") || (d.hasKey("/BaseFont") && subtype.isName())) font(d);
    // Any dictionary with a name under /S is compared, whether or not it is marked as an action.
    // The /URI actions of links pass, as that name is not in the list.
    if (d.hasKey("/S") && d.getKey("/S").isName()) {
      auto s = d.getKey("/S").getName();
      for (auto bad : kForbiddenActions) {
        if (s == bad) scan.refuse(fmt::format("an action of type {} is not allowed", s.substr(1)));
      }
    }
    if (d.hasKey("/JS")) scan.refuse("the document holds JavaScript");
    if (d.hasKey("/JavaScript")) scan.refuse("the document holds JavaScript");
    if (subtype.isNameAndEquals("/Form") && d.hasKey("/Ref"))
      scan.refuse("a form takes its content from another file");
    if (subtype.isNameAndEquals("/PS")) scan.refuse("a PostScript fragment is not allowed");
    if (d.getKey("/Interpolate").isBool() && d.getKey("/Interpolate").getBoolValue()) {
      scan.refuse("an image asks for interpolation");
    }
    if (stream || subtype.isNameAndEquals("/Image")) {
      auto cs = d.getKey("/ColorSpace");
      if (cs.isName()) {
        if (auto dev = device_of_name(cs.getName())) scan.use(*dev);
      }
    }
    // In resources, /ColorSpace is a dictionary of named spaces, not a space. An entry that is a
    // plain device name counts as used even if no content selects it.
    if (d.hasKey("/ColorSpace") && d.getKey("/ColorSpace").isDictionary()) {
      for (auto& [key, space] : d.getKey("/ColorSpace").ditems()) {
        if (space.isName()) {
          if (auto dev = device_of_name(space.getName())) scan.use(*dev);
        }
      }
    }
    // Streams are kept out of the second test, where their /F would be read as annotation flags.
    if (type.isNameAndEquals("/Annot") || (d.hasKey("/Rect") && subtype.isName() && !stream)) annotation(d);
    for (auto& [key, value] : d.ditems()) {
      // These keys lead back up towards the owner, so the walk goes downwards only.
      if (key == "/Parent" || key == "/P") continue;
      object(value);
    }
  }

  // Looks for a font program stream in the descriptor. Anything missing on the way gives a null or
  // non-stream value and ends in the refusal, not in an error.
  void font(QPDFObjectHandle d) {
    auto subtype = d.getKey("/Subtype");
    if (subtype.isNameAndEquals("/Type3")) return;
    auto base = d.getKey("/BaseFont");
    std::string label = base.isName() ? base.getName().substr(1) : "without a name";
    auto program = d;
    // A composite font keeps its descriptor on the descendant, so the first descendant is examined
    // in its place.
    if (subtype.isNameAndEquals("/Type0")) {
      auto descendants = d.getKey("/DescendantFonts");
      program = descendants.isArray() && descendants.getArrayNItems() > 0 ? descendants.getArrayItem(0)
                                                                          : QPDFObjectHandle::newNull();
    }
    auto descriptor =
        program.isDictionary() ? program.getKey("/FontDescriptor") : QPDFObjectHandle::newNull();
    bool embedded = descriptor.isDictionary() && (descriptor.getKey("/FontFile").isStream() ||
                                                  descriptor.getKey("/FontFile2").isStream() ||
                                                  descriptor.getKey("/FontFile3").isStream());
    if (!embedded) scan.refuse(fmt::format("font {} is not embedded", label));
  }

  void annotation(QPDFObjectHandle d) {
    if (d.getKey("/Subtype").isNameAndEquals("/Popup")) return;
    auto f = d.getKey("/F");
    // A missing /F counts as 0 and is refused, as the print bit is then clear. Flags of 4 pass; 6
    // fails because 4 + 2 includes the hidden bit.
    long long flags = f.isInteger() ? f.getIntValue() : 0;
    if ((flags & 4) == 0 || (flags & (1 | 2 | 32)) != 0) {
      scan.refuse(fmt::format(
          "an annotation has flags {} (print on, hidden, invisible and no-view off needed)", flags));
    }
  }
};

// Compares texts, not parsed XML: each information entry is turned into the exact element the
// writer would produce, and that element must occur in the packet. A change to an xmp_ function
// therefore affects writing and checking together.
std::optional<std::string> metadata_rules(QPDFObjectHandle trailer) {
  auto root = trailer.getKey("/Root");
  auto metadata = root.getKey("/Metadata");
  if (!metadata.isStream()) return "the catalog has no XMP metadata";
  auto data = metadata.getStreamData(qpdf_dl_all);
  // A view into the buffer that `data` owns, so `data` must live as long as `xmp` is used.
  std::string_view xmp(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
  if (xmp.find(kXmpPdfaId) == std::string_view::npos) return "the XMP metadata does not name PDF/A-2b";
  auto info = trailer.getKey("/Info");
  if (!info.isDictionary()) return std::nullopt;
  using Element = std::string (*)(std::string_view);
  struct Pair {
    const char* key;
    Element element;
    bool date;
  };
  static constexpr Pair kPairs[] = {
      {"/Title", xmp_title, false},
      {"/Author", xmp_author, false},
      {"/Subject", xmp_description, false},
      {"/Keywords", xmp_keywords, false},
      {"/Creator", xmp_creator_tool, false},
      {"/Producer", xmp_producer, false},
      {"/CreationDate", xmp_create_date, true},
      {"/ModDate", xmp_modify_date, true},
  };
  for (const auto& pair : kPairs) {
    auto value = info.getKey(pair.key);
    // An absent entry needs no counterpart in the packet.
    if (value.isNull()) continue;
    if (!value.isString()) return fmt::format("the information entry {} is not a text", pair.key + 1);
    std::string text = decode_text_string(value.getStringValue());
    if (pair.date) {
      // Dates differ in form between the two places, so the PDF form is converted first. Text that
      // pdf_date would not have written is refused here.
      auto date = xmp_date_of_pdf(text);
      if (!date) return fmt::format("the information entry {} is not a date", pair.key + 1);
      text = *date;
    }
    if (xmp.find(pair.element(text)) == std::string_view::npos) {
      return fmt::format("the information entry {} and the XMP metadata disagree", pair.key + 1);
    }
  }
  auto trapped = info.getKey("/Trapped");
  // Handled outside the table because its value is a name, not a string; substr drops the slash.
  if (trapped.isName() && xmp.find(xmp_trapped(trapped.getName().substr(1))) == std::string_view::npos) {
    return "the information entry Trapped and the XMP metadata disagree";
  }
  return std::nullopt;
}

// Adds to `rgb_profiles`, which the caller must set to 0 first. Two intents sharing one RGB
// profile add 2, which is harmless as the caller only asks whether it is 0.
std::optional<std::string> intent_rules(QPDFObjectHandle root, int& rgb_profiles) {
  auto intents = root.getKey("/OutputIntents");
  std::optional<QPDFObjGen> profile;
  bool pdfa = false;
  if (intents.isArray()) {
    for (auto& oi : intents.aitems()) {
      if (!oi.isDictionary()) continue;
      auto dest = oi.getKey("/DestOutputProfile");
      if (oi.getKey("/S").isNameAndEquals("/GTS_PDFA1")) pdfa = true;
      if (!dest.isStream()) continue;
      // Profiles are compared by object number, not by content, so two intents must refer to the
      // same stream; an equal copy is refused.
      if (profile && *profile != dest.getObjGen()) return "the output intents name different profiles";
      profile = dest.getObjGen();
      auto n = dest.getDict().getKey("/N");
      if (n.isInteger() && n.getIntValue() == 3) ++rgb_profiles;
    }
  }
  if (!pdfa) return "there is no GTS_PDFA1 output intent";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> pdfa2b_violation(QPDFObjectHandle trailer) {
  // 1.
  if (trailer.hasKey("/Encrypt")) return "the file is encrypted";
  auto id = trailer.getKey("/ID");
  // The order of the tests matters: the length is confirmed before items are read, and the type
  // before each string's size.
  if (!id.isArray() || id.getArrayNItems() != 2 || !id.getArrayItem(0).isString() ||
      !id.getArrayItem(1).isString() || id.getArrayItem(0).getStringValue().size() != 16 ||
      id.getArrayItem(1).getStringValue().size() != 16) {
    return "the trailer has no file identifier";
  }
  auto root = trailer.getKey("/Root");
  // 2.
  if (auto v = metadata_rules(trailer)) return v;
  // 3.
  int rgb_profiles = 0;
  if (auto v = intent_rules(root, rgb_profiles)) return v;
  auto names = root.getKey("/Names");
  if (names.isDictionary() && names.hasKey("/JavaScript")) return "the document holds JavaScript";
  // 4. to 8.
  Walk walk;
  // Only what the catalog leads to is walked; the information dictionary was dealt with by
  // metadata_rules.
  walk.object(root);
  if (walk.scan.violation) return walk.scan.violation;
  // Colour can be judged only now, when all content has been seen. CMYK is refused whatever the
  // profile, while RGB passes with at least one three-component profile.
  if (walk.scan.cmyk) return "device CMYK colour is used";
  if (walk.scan.rgb && rgb_profiles == 0) return "device RGB colour is used without an RGB output intent";
  return std::nullopt;
}

}  // namespace vt::pdf::write::detail
