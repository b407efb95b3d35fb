#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "idml/import/importer.h"

namespace vt::idml::import {
namespace {

using xml::El;

void add_style(Importer& im, const std::string& self, std::optional<std::string> based_on, El style = El::make("ObjectStyle")) {
  style.set("Self", self);
  if (based_on) style.push(El::make("Properties").child(El::make("BasedOn").attr("type", "object").text(*based_on)));
  im.object_styles.insert_or_assign(self, std::move(style));
}

std::vector<std::string> selves(const std::vector<const El*>& chain) {
  std::vector<std::string> out;
  for (const El* e : chain) out.emplace_back(e->get("Self").value_or("?"));
  return out;
}

TEST(IdmlObjectStyles, ChainsOfBasesBoundedAndEndingInNone) {
  Importer im({}, {});
  EXPECT_TRUE(im.object_style_chain(El::make("Rectangle").attr("AppliedObjectStyle", "ObjectStyle/A")).empty())
      << "no styles defined";
  // s0 based on s1 … s17 based on nothing: 18 styles in a row.
  for (int i = 0; i < 18; ++i)
    add_style(im, fmt::format("ObjectStyle/s{}", i), i < 17 ? std::optional(fmt::format("ObjectStyle/s{}", i + 1)) : std::nullopt);
  EXPECT_EQ(im.object_style_bases("ObjectStyle/s1").size(), 16u) << "17 in the chain, 16 kept";
  EXPECT_EQ(im.object_style_bases("ObjectStyle/s2").size(), 16u) << "exactly 16";
  EXPECT_EQ(im.object_style_bases("ObjectStyle/s3").size(), 15u);
  // A cycle, a bare based-on name escaped into an id, and [None] last.
  add_style(im, "ObjectStyle/a", "ObjectStyle/b");
  add_style(im, "ObjectStyle/b", "ObjectStyle/a");
  add_style(im, "ObjectStyle/Heads%3aBox", " Frames:Plain ");
  add_style(im, "ObjectStyle/Frames%3aPlain", std::nullopt);
  add_style(im, "ObjectStyle/$ID/[None]", std::nullopt);
  EXPECT_EQ(selves(im.object_style_chain(El::make("Oval").attr("AppliedObjectStyle", "ObjectStyle/a"))),
            (std::vector<std::string>{"ObjectStyle/a", "ObjectStyle/b", "ObjectStyle/$ID/[None]"}));
  EXPECT_EQ(selves(im.object_style_chain(El::make("Oval").attr("AppliedObjectStyle", "ObjectStyle/Heads%3aBox"))),
            (std::vector<std::string>{"ObjectStyle/Heads%3aBox", "ObjectStyle/Frames%3aPlain", "ObjectStyle/$ID/[None]"}));
  EXPECT_EQ(im.object_style_chain(El::make("Oval").attr("AppliedObjectStyle", "ObjectStyle/s0")).size(), 17u)
      << "[None] after a full chain";
  EXPECT_EQ(selves(im.object_style_chain(El::make("Oval").attr("AppliedObjectStyle", "ObjectStyle/$ID/[None]"))),
            (std::vector<std::string>{"ObjectStyle/$ID/[None]"})) << "never twice";
  EXPECT_EQ(selves(im.object_style_chain(El::make("Oval"))), (std::vector<std::string>{"ObjectStyle/$ID/[None]"}));
}

TEST(IdmlObjectStyles, AttributesAndStrokesFromTheItemThenItsStyles) {
  Importer im({}, {});
  add_style(im, "ObjectStyle/base", std::nullopt,
            El::make("ObjectStyle").attr("StrokeWeight", "3").attr("StrokeColor", "Color/Black").attr("EndCap", "RoundEndCap")
                .attr("MiterLimit", "inf").attr("GapTint", "-5"));
  add_style(im, "ObjectStyle/top", "ObjectStyle/base", El::make("ObjectStyle").attr("StrokeWeight", "2"));
  const El item = El::make("Rectangle").attr("AppliedObjectStyle", "ObjectStyle/top").attr("StrokeTint", "40")
                      .attr("OverprintStroke", "true").attr("FillColor", "Color/Paper");
  EXPECT_EQ(im.attr_or_style(item, "StrokeWeight"), "2") << "the nearer style wins";
  EXPECT_EQ(im.attr_or_style(item, "EndCap"), "RoundEndCap");
  EXPECT_EQ(im.attr_or_style(item, "FillColor"), "Color/Paper");
  EXPECT_EQ(im.attr_or_style(item, "StrokeType"), std::nullopt);

  const doc::Stroke styled = im.stroke_from(item, true);
  EXPECT_EQ(styled.swatch, "[Black]");
  EXPECT_EQ(styled.weight, 2);
  EXPECT_FLOAT_EQ(styled.tint, 0.4f);
  EXPECT_EQ(styled.cap, doc::Cap::round);
  EXPECT_EQ(styled.miter_limit, doc::Stroke::none().miter_limit) << "a non-finite number is not taken";
  EXPECT_FLOAT_EQ(styled.gap_tint, 1.0f) << "a negative tint is full";
  EXPECT_TRUE(styled.overprint);
  EXPECT_FALSE(styled.gap_overprint);

  const doc::Stroke own = im.stroke_from(item, false);
  EXPECT_EQ(own, [] {
    doc::Stroke s = doc::Stroke::none();
    s.tint = 0.4f;
    s.overprint = true;
    return s;
  }()) << "without the styles only the item's attributes count";
}

}  // namespace
}  // namespace vt::idml::import
