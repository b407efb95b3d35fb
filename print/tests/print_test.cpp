// The spooler's argument list, the listings' grammar and the confirmation text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "print/print.h"

namespace vt::print {
namespace {

using Args = std::vector<std::string>;

TEST(PrintArgs, DefaultJobSendsOnlyTheFixedOptionsInOrder) {
  // With no destination the list starts at "-n". The scaling option is sent even when fitting is
  // off.
  EXPECT_EQ(lp_args(Job::defaults()), (Args{"-n", "1", "-t", "Plait", "-o", "collate=true", "-o", "fit-to-page=false"}));
  EXPECT_EQ(command_preview(Job::defaults()).front(), "lp");
  EXPECT_EQ(command_preview(Job::defaults()).size(), lp_args(Job::defaults()).size() + 1);
}

TEST(PrintArgs, EverySettingInItsPlace) {
  Job job = Job::defaults();
  job.destination = "Office";
  job.copies = 3;
  // Quotes and shell syntax must come back unchanged as one element.
  job.title = "a \"title\"; rm -rf ~";
  job.collate = false;
  job.sides = Sides::two_sided_short_edge;
  job.monochrome = true;
  job.fit_to_page = true;
  // "Duplex" belongs to the job's own settings and is dropped; its neighbours stay, in order.
  job.options = {{"media", "A4"}, {"Duplex", "None"}, {"ok", "yes"}};
  EXPECT_EQ(lp_args(job), (Args{"-d", "Office", "-n", "3", "-t", "a \"title\"; rm -rf ~", "-o", "collate=false", "-o",
                                "sides=two-sided-short-edge", "-o", "print-color-mode=monochrome", "-o",
                                "print-scaling=auto-fit", "-o", "media=A4", "-o", "ok=yes"}));
}

TEST(PrintArgs, CopiesClampToTheSpoolersRange) {
  // Covers both sides of each bound: 0 rises to 1, and 1000 falls to 999.
  const std::vector<std::pair<std::uint32_t, std::string>> cases{
      {0, "1"}, {1, "1"}, {2, "2"}, {999, "999"}, {1000, "999"}, {5000, "999"}};
  for (const auto& [copies, sent] : cases) {
    Job job = Job::defaults();
    job.copies = copies;
    // Without a destination the list begins "-n", count, so the count is at index 1.
    EXPECT_EQ(lp_args(job).at(1), sent) << copies;
  }
}

TEST(PrintArgs, ExtraOptionCheck) {
  const std::string at_limit(k_max_option_bytes, 'a'), past_limit(k_max_option_bytes + 1, 'a');
  // "!" and "~" are the first and last characters allowed, and 0x7f comes right after "~". The
  // lower-case "duplex" passes because owned names are matched by exact case.
  const std::vector<std::tuple<std::string, std::string, bool>> cases{
      {"media", "A4", true},      {"Tray2", "Upper", true},   {at_limit, at_limit, true},
      {past_limit, "x", false},   {"x", past_limit, false},   {"", "x", false},
      {"x", "", false},           {"Duplex", "None", false},  {"PageSize", "A4", false},
      {"PageRegion", "A4", false}, {"Collate", "True", false}, {"ImageableArea", "x", false},
      {"PaperDimension", "x", false}, {"duplex", "None", true}, {"a", "b c", false},
      {"a", "b/c", false},        {"a", "b:c", false},        {"a", "b\"c", false},
      {"a", "b=c", false},        {"a", "b\x7f", false},      {"a", "caf\xc3\xa9", false},
      {"!", "~", true}};
  for (const auto& [name, value, allowed] : cases) {
    EXPECT_EQ(option_allowed(name, value), allowed) << name << "=" << value;
    Job job = Job::defaults();
    job.options = {{name, value}};
    // The default job gives four pairs, 8 elements; an accepted option adds "-o" and "name=value",
    // making 10.
    EXPECT_EQ(lp_args(job).size(), allowed ? 10u : 8u) << name << "=" << value;
  }
}

TEST(PrintListing, PrintersDescriptionsAndDefault) {
  // Mixes line endings and indents with lines that must be skipped: a description before any
  // printer, a second description, a printer line without a name and an unindented remark.
  const std::string listing =
      "\tDescription: before any printer\r\n"
      "printer Office is idle.  enabled since Mon\r\n"
      "\tForm mounted:\n"
      "\tDescription:   Second floor laser  \n"
      "\tDescription: ignored second description\n"
      "printer \n"
      "printer Lab disabled\n"
      "no entries\n"
      "\u3000Description: ideographic indent\n"
      "system default destination: Lab  \n"
      "system default destination: Office";
  const std::vector<Printer> got = parse_lpstat(listing);
  // Only Office and Lab count; the nameless "printer " line adds none.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].name, "Office");
  EXPECT_EQ(got[0].description, "Second floor laser");
  EXPECT_FALSE(got[0].is_default);
  EXPECT_EQ(got[1].name, "Lab");
  // The ideographic space before this description counts as an indent.
  EXPECT_EQ(got[1].description, "ideographic indent");
  EXPECT_TRUE(got[1].is_default);
  // The first default line wins, without its trailing spaces; the later one naming Office is
  // ignored.
  EXPECT_EQ(default_destination(listing), "Lab");
  EXPECT_EQ(default_destination("printer A idle\n"), std::nullopt);
  EXPECT_FALSE(parse_lpstat("printer A idle\n").at(0).is_default);
}

TEST(PrintListing, DescriptionCutAtItsLimitInCharacters) {
  std::string long_text;
  // Each "é" takes two bytes, so the 257 characters are 514 bytes and the cut must leave 512. A
  // limit counted in bytes would leave only 128 characters.
  for (std::size_t i = 0; i < k_max_description + 1; ++i) long_text += "\xc3\xa9";
  const auto got = parse_lpstat("printer P\n Description: " + long_text + "\n");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].description, long_text.substr(0, 2 * k_max_description));
  // Dropping one character leaves exactly 256, which must pass uncut.
  const auto exact = parse_lpstat("printer P\n Description: " + long_text.substr(2) + "\n");
  EXPECT_EQ(exact.at(0).description, long_text.substr(2));
}

TEST(PrintListing, NameListingAppendsOnlyNewNames) {
  const auto got = printers_parsed("printer Office idle\nsystem default destination: Class1\n",
                                   std::string_view("Office\n  Class1 \r\n\nClass1\nRemote"));
  // Of the five names-listing lines, "Office" is already known, one is empty and the second
  // "Class1" repeats the first, leaving two to append. "Remote" counts without a line feed.
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[1].name, "Class1");
  // The default is marked although the long listing has no "printer" line for it.
  EXPECT_TRUE(got[1].is_default);
  EXPECT_EQ(got[1].description, "");
  EXPECT_EQ(got[2].name, "Remote");
  EXPECT_FALSE(got[2].is_default);
  EXPECT_EQ(printers_parsed("printer Office idle\n").size(), 1u);
}

TEST(PrintMessage, TrailingEmptyFileCountIsCut) {
  EXPECT_EQ(job_message("  request id is Office-12 (0 file(s))\n"), "request id is Office-12");
  // Only a count of zero is cut; any other stays in the message.
  EXPECT_EQ(job_message("request id is Office-12 (1 file(s))\n"), "request id is Office-12 (1 file(s))");
  // The invalid byte becomes U+FFFD, three bytes in UTF-8.
  EXPECT_EQ(job_message("bad \xff byte"), "bad \xef\xbf\xbd byte");
  EXPECT_EQ(job_message(""), "");
}

}  // namespace
}  // namespace vt::print
