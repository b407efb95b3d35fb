/*
 * Reads facts from a parsed PDF by asking qpdf for its catalog, trailer, pages and object table.
 * read fills one record whose flags start false and are only switched on, so one match is enough
 * and later objects can't undo it. The two information lookups share a helper that yields a null
 * object when the trailer has no information dictionary, which makes both return nullopt.
 */
#include "pdf/file_tests.h"

#include <vector>

namespace vt::pdf::file_tests {

namespace {

bool is_type3(QPDFObjectHandle dict) { return dict.getKey("/Subtype").isNameAndEquals("/Type3"); }

/// Interpolated images and Type 3 fonts among every object of the file and the direct objects
/// inside them. Each indirect object is met once, as an element of the file's table, so the walk
/// is bounded by the objects the file holds.
void scan_objects(QPDF& pdf, Facts& out) {
  // An explicit stack in place of recursion, so deeply nested arrays and dictionaries can't
  // exhaust the call stack. It is empty again before the next object of the table.
  std::vector<QPDFObjectHandle> stack;
  for (auto& object : pdf.getAllObjects()) {
    stack.push_back(object);
    while (!stack.empty()) {
      QPDFObjectHandle h = stack.back();
      stack.pop_back();
      if (h.isStream()) {
        QPDFObjectHandle dict = h.getDict();
        QPDFObjectHandle interpolate = dict.getKey("/Interpolate");
        if (dict.getKey("/Subtype").isNameAndEquals("/Image") && interpolate.isBool() && interpolate.getBoolValue())
          out.interpolated_image = true;
        // A stream isn't itself a dictionary to qpdf; going on with its dictionary lets the branch
        // below search the values in it.
        h = dict;
      }
      if (h.isDictionary()) {
        if (is_type3(h)) out.type3_font = true;
        for (auto& key : h.getKeys()) {
          QPDFObjectHandle value = h.getKey(key);
          // Indirect values are left out because the table delivers them itself; following them
          // could also circle, as a page and its /Parent do.
          if (!value.isIndirect() && (value.isDictionary() || value.isArray())) stack.push_back(value);
        }
      } else if (h.isArray()) {
        for (int i = 0; i < h.getArrayNItems(); ++i) {
          QPDFObjectHandle value = h.getArrayItem(i);
          if (!value.isIndirect() && (value.isDictionary() || value.isArray())) stack.push_back(value);
        }
      }
    }
  }
}

QPDFObjectHandle info_entry(content::File& file, std::string_view key) {
  QPDFObjectHandle dict = file.qpdf().getTrailer().getKey("/Info");
  return dict.isDictionary() ? dict.getKey(std::string(key)) : QPDFObjectHandle::newNull();
}

}  // namespace

Facts read(content::File& file) {
  Facts out;
  QPDF& pdf = file.qpdf();
  QPDFObjectHandle root = pdf.getRoot();
  QPDFObjectHandle intents = root.getKey("/OutputIntents");
  if (intents.isArray()) {
    for (int i = 0; i < intents.getArrayNItems(); ++i) {
      QPDFObjectHandle intent = intents.getArrayItem(i);
      if (!intent.isDictionary() || !intent.getKey("/S").isNameAndEquals("/GTS_PDFX")) continue;
      out.pdfx_intent = true;
      // The profile may come from a different matching intent than the first one.
      if (intent.hasKey("/DestOutputProfile")) out.intent_profile = true;
    }
  }
  out.encrypted = pdf.getTrailer().hasKey("/Encrypt");
  for (auto& page : file.pages())
    if (!page.hasKey("/TrimBox")) out.page_without_trim = true;
  scan_objects(pdf, out);
  if (auto xmp = content::File::stream_data(root.getKey("/Metadata"))) out.xmp = std::move(*xmp);
  return out;
}

std::optional<std::string> info_string(content::File& file, std::string_view key) {
  QPDFObjectHandle value = info_entry(file, key);
  if (!value.isString()) return std::nullopt;
  return value.getUTF8Value();
}

std::optional<std::string> info_name(content::File& file, std::string_view key) {
  QPDFObjectHandle value = info_entry(file, key);
  if (!value.isName()) return std::nullopt;
  return value.getName().substr(1);
}

}  // namespace vt::pdf::file_tests
