/*
 * Turns a story into plain text or RTF by handing callbacks to sweep, which announces each
 * paragraph and then its run pieces. The paragraph callback keeps the resolved paragraph style in
 * locals; the piece callback resolves the run on top of it, drops hidden text and passes the rest
 * to characters. The RTF writer builds its body first, because the font table that must precede it
 * is known only once the whole story has been swept.
 */
#include "textimport/export/export.h"

#include <cmath>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/utf8.h"
#include "doc/styles.h"
#include "textimport/export/sweep.h"

namespace vt::textimport::export_ {

namespace {

bool contains_any(std::string_view s, std::initializer_list<std::string_view> words) {
  for (std::string_view w : words)
    if (s.find(w) != std::string_view::npos) return true;
  return false;
}

std::string_view alignment_word(doc::Align a) {
  switch (a) {
    case doc::Align::left: return "\\ql";
    case doc::Align::center: return "\\qc";
    case doc::Align::right: return "\\qr";
    default: return "\\qj";
  }
}

long twentieths(double points) { return std::lround(points * 20.0); }
long half_points(double points) { return std::lround(points * 2.0); }

/// Font families in order of first use, numbered from 0.
struct FontTable {
  std::vector<std::string> names;
  std::unordered_map<std::string, std::size_t> numbers;
  // try_emplace inserts only an unseen family, with the current count as its number, so a number
  // is also the family's index in names: families A, B, A give 0, 1, 0.
  std::size_t number(const std::string& family) {
    const auto [at, added] = numbers.try_emplace(family, names.size());
    if (added) names.push_back(family);
    return at->second;
  }
};

// Works on properties already resolved through the styles, unlike left_out, which looks only at a
// run's own attributes.
bool hides(const doc::Document& document, const doc::CharProps& props) {
  return props.change == doc::ChangeMark::deleted || document.conditions_hide(props.conditions);
}

}  // namespace

void rtf_escape(std::string_view text, std::string& out) {
  for (std::size_t at = 0; at < text.size();) {
    const base::utf8::Decoded d = base::utf8::decode(text, at);
    at += d.length;
    const char32_t c = d.code_point;
    if (c == '\\' || c == '{' || c == '}') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c == '\t') {
      out += "\\tab ";
    } else if (c == 0x2028) {
      out += "\\line ";
    } else if (c > 0x7F) {
      const base::utf8::Utf16 u = base::utf8::to_utf16(c);
      for (std::size_t i = 0; i < u.count; ++i)
        fmt::format_to(std::back_inserter(out), "\\u{}?", static_cast<std::int16_t>(u.units[i]));
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
}

std::string plain_text(const doc::Document& document, const doc::Story& story) {
  std::string out;
  out.reserve(story.len() + 64);
  const doc::Styles& styles = *document.styles;
  const doc::ParaFormat* para = nullptr;
  doc::CharProps para_chars;
  const Characters chars{
      .plain = [&](std::string_view s) { out += s; },
      .line_break = [&] { out += '\n'; },
      .table =
          [&] {
            // sweep announces a paragraph before its pieces, so para is set whenever a table mark
            // is met.
            if (const doc::Table* t = table_of(story, *para)) out += table_text(document, *t, "\r\n");
          },
  };
  sweep(story, {
      .paragraph =
          [&](std::size_t index, const doc::ParaFormat& format) {
            // Separates paragraphs rather than ending them, so the last gets no CR LF; one whose
            // text is all hidden still leaves an empty line.
            if (index > 0) out += "\r\n";
            para = &format;
            para_chars = styles.resolve_para(format).second;
          },
      .piece =
          [&](const doc::CharFormat& format, std::string_view text) {
            if (!hides(document, styles.resolve_char(para_chars, format))) characters(document, text, chars);
          },
  });
  return out;
}

std::string rtf(const doc::Document& document, const doc::Story& story) {
  const doc::Styles& styles = *document.styles;
  FontTable fonts;
  std::string body;
  body.reserve(2 * story.len() + 64);
  const doc::ParaFormat* para = nullptr;
  doc::CharProps para_chars;
  bool kept_any = false;
  const Characters chars{
      .plain = [&](std::string_view s) { rtf_escape(s, body); },
      .line_break = [&] { body += "\\line "; },
      .table =
          [&] {
            // Rows are joined by U+2028, which rtf_escape turns into \line, so the whole table
            // stays within one RTF paragraph.
            if (const doc::Table* t = table_of(story, *para)) rtf_escape(table_text(document, *t, "\u2028"), body);
          },
  };
  // sweep has no callback for a paragraph's end, so this runs when the next one starts and once
  // more after the sweep; the null test covers the first start and a story without paragraphs. A
  // paragraph with no kept run still gets its own font and size, which set the height of its empty
  // line.
  const auto end_paragraph = [&] {
    if (para == nullptr) return;
    if (!kept_any)
      body += fmt::format("\\plain\\f{}\\fs{} ", fonts.number(para_chars.font_family), half_points(para_chars.size));
    body += "\\par\n";
  };
  sweep(story, {
      .paragraph =
          [&](std::size_t, const doc::ParaFormat& format) {
            end_paragraph();
            para = &format;
            const auto [props, chars_of_para] = styles.resolve_para(format);
            para_chars = chars_of_para;
            kept_any = false;
            // \pard clears the settings RTF would otherwise carry over from the paragraph before.
            body += fmt::format("\\pard{}\\li{}\\ri{}\\fi{}\\sb{}\\sa{}", alignment_word(props.align),
                                twentieths(props.left_indent), twentieths(props.right_indent),
                                twentieths(props.first_line_indent), twentieths(props.space_before),
                                twentieths(props.space_after));
          },
      .piece =
          [&](const doc::CharFormat& format, std::string_view text) {
            const doc::CharProps run = styles.resolve_char(para_chars, format);
            if (hides(document, run)) return;
            kept_any = true;
            // The group confines the formatting to this run, and the space added after the control
            // words ends the last of them: without it, size 12 before the text "5" would read as
            // \fs245.
            body += fmt::format("{{\\plain\\f{}\\fs{}", fonts.number(run.font_family), half_points(run.size));
            const std::string style = base::ascii_lowered(run.font_style);
            if (contains_any(style, {"bold", "black", "heavy", "semibold"})) body += "\\b";
            if (contains_any(style, {"italic", "oblique"})) body += "\\i";
            if (run.underline) body += "\\ul";
            if (run.strikethrough) body += "\\strike";
            if (run.position == doc::Position::superscript || run.position == doc::Position::ot_superscript)
              body += "\\super";
            else if (run.position == doc::Position::subscript || run.position == doc::Position::ot_subscript)
              body += "\\sub";
            body += ' ';
            characters(document, text, chars);
            body += '}';
          },
  });
  end_paragraph();
  std::string out = "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0\n{\\fonttbl";
  for (std::size_t i = 0; i < fonts.names.size(); ++i) {
    out += fmt::format("{{\\f{}\\fnil ", i);
    rtf_escape(fonts.names[i], out);
    out += ";}";
  }
  out += "}\n";
  out += body;
  out += '}';
  return out;
}

}  // namespace vt::textimport::export_
