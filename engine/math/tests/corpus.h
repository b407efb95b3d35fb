/*
 * Builds a fresh list on each call in three parts: expressions written out by hand, a set of atoms
 * put into a set of templates, and fractions of every ordered pair of atoms. The order is fixed,
 * so an index names the same expression in each call. Duplicates are kept: `\sqrt{x}` is in the
 * first part and comes out of a template too.
 */
#pragma once
// The expressions the tool comparisons run on.

#include <string>
#include <vector>

#include <fmt/format.h>

namespace vt::engine::math::fixtures {

/// Expressions by hand, then every atom through every construct.
inline std::vector<std::string> corpus() {
  std::vector<std::string> c = {
      "x", "2x", "3.14", "x2.5", "a+b", "a-b", "-a", "a=-b", "a,b", "a;b", "a<b>c", "a*b", "(a)", "[a]", "a/b", "a|b|",
      "x^2", "x_i", "x^2_i", "x_i^2", "x^{ab}", "x_{i+1}", "x^{2^{3}}", "e^{-x^2}", "a_{i_{j}}", "{x}^2",
      "\\frac{a}{b}", "\\frac{1}{2}", "\\frac 1 2", "\\frac{a+b}{c-d}", "\\frac{\\frac{a}{b}}{c}", "\\dfrac{x}{y}",
      "\\tfrac{x}{y}", "\\sqrt{x}", "\\sqrt x", "\\sqrt[3]{x}", "\\sqrt[n]{x+1}", "\\sqrt{\\frac{a}{b}}",
      "\\left(x\\right)", "\\left[x+y\\right]", "\\left(\\frac{a}{b}\\right)", "\\left|x\\right|",
      "\\left\\langle x\\right\\rangle", "\\left(x^2\\right)", "\\sum_{k=0}^n k", "\\prod_{i}^{m} x_i",
      "\\int_0^1 f", "\\oint_C z", "\\sum x", "\\int x", "\\alpha+\\beta", "\\Gamma\\Delta\\Omega", "\\infty",
      "\\partial f", "\\nabla f", "a\\times b", "a\\cdot b", "a\\div b", "a\\pm b", "a\\mp b", "a\\le b",
      "a\\leq b", "a\\ge b", "a\\ne b", "a\\approx b", "a\\equiv b", "a\\in B", "a\\to b", "a\\rightarrow b",
      "a\\leftarrow b", "A\\Rightarrow B", "\\ldots", "\\cdots", "a\\,b", "a\\;b", "a\\quad b", "a\\qquad b",
      "a\\!b", "\\sin x", "\\cos x", "\\tan x", "\\log x", "\\ln x", "\\exp x", "\\lim_{x\\to 0} f", "\\max_i a_i",
      "\\min x", "\\text{if } x", "\\mathrm{d}x", "\\operatorname{sgn} x", "\\textrm{ab}", "\\{x\\}", "\\#",
      "\\%", "\\&", "\\_", "\\$", "x'", "f'(x)", "\\frac12", "x^23", "\\frac{\\partial f}{\\partial x}",
      "E=mc^2", "a^2+b^2=c^2", "\\frac{-b\\pm\\sqrt{b^2-4ac}}{2a}", "\\sum_{n=1}^{\\infty}\\frac{1}{n^2}",
      "\\int_{-\\infty}^{\\infty} e^{-x^2}", "\\left(\\sum_{i=1}^n x_i\\right)^2", "x_1,x_2,\\ldots,x_n",
      "\\alpha_1^2", "\\sqrt[3]{\\frac{a}{b}}", "\\frac{a}{\\sqrt{b}}", "{a+b}", "{{a}}", "a{b}c", "\\theta",
      "\\varepsilon", "\\varphi", "\\omega^2",
  };
  // Every atom through every construct.
  const char* atoms[] = {"x", "2", "\\alpha", "ab", "x+1", "\\infty", "y_1"};
  // Format strings, so a literal brace is doubled: `\\frac{{{}}}{{y}}` with x gives `\frac{x}{y}`.
  // Some templates leave the atom unbraced on purpose of shape: `{}^{{2}}` with `ab` gives
  // `ab^{2}`, where the script belongs to b alone, and with `y_1` it gives both scripts on y.
  const char* shapes[] = {"{}^{{2}}", "{}_{{i}}", "\\frac{{{}}}{{y}}", "\\sqrt{{{}}}", "\\sqrt[3]{{{}}}",
                          "\\left({}\\right)", "{}=z", "\\sum_{{{}}}^{{n}}", "-{}", "{{{}}}^{{2}}_{{k}}",
                          "\\left[{}\\right]^2", "a_{{{}}}b", "\\frac{{1}}{{{}}}+1", "\\sqrt{{{}}}^{{3}}"};
  // 7 atoms through 14 templates add 98 expressions. The template is known only at run time, hence
  // `fmt::runtime`; a malformed one throws here instead of failing to compile.
  for (const char* a : atoms)
    for (const char* s : shapes) c.push_back(fmt::format(fmt::runtime(s), a));
  // Adds 49 fractions, an atom over itself included.
  for (const char* a : atoms)
    for (const char* b : atoms) c.push_back(fmt::format("\\frac{{{}}}{{{}}}", a, b));
  return c;
}

}  // namespace vt::engine::math::fixtures
