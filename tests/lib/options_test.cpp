// The command-line layer: spellings, usage errors, values, --help lines.

#include "lib/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using lib::ArgumentKind;
using lib::Completion;

// The tests lean on the order and the names here. size, seed and svg share their first letter so
// that "--s" is ambiguous, and the error lists them in this order. testOptions[1] must stay size
// for the badValue check. A new entry with help text also changes the expected help listing.
constexpr lib::OptionSpec testOptions[] = {
    {.name = "all", .help = "every fault"},
    {.name = "size", .argument = ArgumentKind::required, .valueName = "N", .help = "field size", .needs = "a number"},
    {.name = "seed", .argument = ArgumentKind::required, .valueName = "S", .help = "the seed", .needs = "a seed"},
    {.name = "svg", .argument = ArgumentKind::required, .valueName = "FILE", .help = "a picture\nsecond line",
     .needs = "a file name", .completion = Completion::file},
    {.name = "color", .argument = ArgumentKind::optional, .valueName = "WHEN", .help = "colour",
     .completion = Completion::words, .words = "auto always never"},
    {.name = "colour", .argument = ArgumentKind::optional, .valueName = "WHEN", .completion = Completion::words,
     .words = "auto always never", .sameAs = "color"},
    {.name = "help", .letter = 'h', .help = "this help"},
};
constexpr lib::CommandSpec testCommand{"tool", testOptions};

// The options as name=value words (name alone without a value), then "|",
// then the operands; or the usage error.
std::string parsed(const std::vector<std::string>& args) {
  // The result holds either a message or a parsed line, so the message is looked for first;
  // std::get for the line would throw if an error were held.
  auto result = lib::parseCommandLine(testCommand, args);
  if (auto* error = std::get_if<std::string>(&result)) return "error: " + *error;
  const auto& line = std::get<lib::CommandLine>(result);
  std::string text;
  for (const auto& option : line.options) {
    // An option without a value stays apart from one with an empty value: "--color" gives "color "
    // and "--svg=" gives "svg= ". The name comes from the spec the parser settled on, so
    // "--colour=never" reads "color=never".
    text += std::string(option.spec->name) + (option.value ? "=" + *option.value : "") + " ";
  }
  text += "|";
  // The space goes before each operand, so an empty one still shows: "-" and "" give "| - " with a
  // space at the end.
  for (const auto& operand : line.operands) text += " " + operand;
  return text;
}

TEST(OptionsTest, SpellingsOfTheGnuConventions) {
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  };
  // Options keep the order they were given in, and a repeated one is kept twice rather than
  // replaced.
  const std::vector<Case> cases = {
      {{}, "|"},
      {{"--all", "a", "b"}, "all | a b"},
      {{"a", "--all", "b"}, "all | a b"},  // options after operands
      {{"--size", "5", "--size=7"}, "size=5 size=7 |"},
      {{"--si", "5"}, "size=5 |"},              // an unambiguous abbreviation
      {{"--sv=x.svg"}, "svg=x.svg |"},
      {{"--svg="}, "svg= |"},                   // an empty value is the tool's to judge
      {{"--", "--all", "-"}, "| --all -"},      // "--" ends the options
      {{"-", ""}, "| - "},                     // "-" and "" are operands
      {{"-h"}, "help |"},
      {{"--color"}, "color |"},
      {{"--color=never"}, "color=never |"},
      {{"--color", "always", "x"}, "color=always | x"},  // the next word when it is one of the words
      {{"--color", "x"}, "color | x"},
      {{"--size", "--all"}, "size=--all |"},    // a required value is the next word, whatever it is
      {{"--colour=never"}, "color=never |"},    // another spelling is taken as the option
      {{"--col", "auto"}, "color=auto |"},      // and is not ambiguous with it
  };
  // All cases share this one check, so the arguments are printed to tell which one failed.
  for (const Case& c : cases) EXPECT_EQ(parsed(c.args), c.expected) << testing::PrintToString(c.args);
}

TEST(OptionsTest, UsageErrorsNameTheOption) {
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  };
  // In "-hx" the h is valid, but the error at x replaces the whole result. An unknown long option
  // is named without its value.
  const std::vector<Case> cases = {
      {{"--bogus"}, "error: unknown option '--bogus'"},
      {{"--bogus=1"}, "error: unknown option '--bogus'"},
      {{"-x", "--help"}, "error: unknown option '-x'"},  // the first error wins
      {{"-hx"}, "error: unknown option '-x'"},
      {{"--s", "1"}, "error: option '--s' is ambiguous; it could be '--size', '--seed' or '--svg'"},
      {{"--all=yes"}, "error: option '--all' takes no value"},
      {{"--size"}, "error: option '--size' needs a number"},
      {{"a", "--svg"}, "error: option '--svg' needs a file name"},
  };
  for (const Case& c : cases) EXPECT_EQ(parsed(c.args), c.expected) << testing::PrintToString(c.args);
  // The parser's messages carry no tool name; usageErrorText adds it, with the hint and the line
  // ends.
  EXPECT_EQ(lib::usageErrorText("tool", "unknown option '-x'"),
            "tool: unknown option '-x'\nTry 'tool --help' for more information.\n");
  EXPECT_EQ(lib::badValue(testOptions[1], "ten"), "option '--size' needs a number, not 'ten'");
}

TEST(OptionsTest, ParsesAgainAfterAnError) {
  // getopt_long keeps state between calls; each parse starts afresh.
  EXPECT_EQ(parsed({"--size"}), "error: option '--size' needs a number");
  EXPECT_EQ(parsed({"--all", "x"}), "all | x");
  // This error comes in the middle of a group of letters, a place getopt remembers; the next parse
  // must not go on from there.
  EXPECT_EQ(parsed({"-hx"}), "error: unknown option '-x'");
  EXPECT_EQ(parsed({"-h"}), "help |");
}

TEST(OptionsTest, Values) {
  EXPECT_EQ(lib::parseSeconds("10"), 10.0);
  EXPECT_EQ(lib::parseSeconds("0.5"), 0.5);
  EXPECT_EQ(lib::parseSeconds(".5"), 0.5);
  EXPECT_EQ(lib::parseSeconds("1e3"), 1000.0);
  // "1e999" is beyond the range of a double, and zero is refused as well.
  for (const char* bad : {"", "0", "-1", "+1", "1s", " 1", "inf", "nan", "1e999", "soon"}) {
    EXPECT_FALSE(lib::parseSeconds(bad)) << bad;
  }

  EXPECT_EQ(lib::parseSize("4096"), 4096u);
  EXPECT_EQ(lib::parseSize("64K"), 65536u);
  EXPECT_EQ(lib::parseSize("64k"), 65536u);
  EXPECT_EQ(lib::parseSize("512M"), 512u << 20);
  // 2 << 30 is 2^31, one more than a 32-bit int holds, hence the 64-bit shift.
  EXPECT_EQ(lib::parseSize("2G"), std::uint64_t{2} << 30);
  EXPECT_EQ(lib::parseSize("512MiB"), 512u << 20);
  // Zero is a valid size, unlike zero seconds above.
  EXPECT_EQ(lib::parseSize("0"), 0u);
  // 4294967297G is 2^62 + 2^30, which would fit in 64 bits and must still be refused; the last
  // entry does not fit at all.
  for (const char* bad : {"", "K", "iB", "1T", "1.5G", "-1", "1 K", "1Ki", "4294967297G", "99999999999999999999"}) {
    EXPECT_FALSE(lib::parseSize(bad)) << bad;
  }

  // Both bounds belong to the range, and leading zeros do not make the number octal.
  EXPECT_EQ(lib::parseCount("7", 1, 1024), 7u);
  EXPECT_EQ(lib::parseCount("007", 1, 1024), 7u);
  for (const char* bad : {"", "0", "1025", "+3", "-3", "3x", "18446744073709551616"}) {
    EXPECT_FALSE(lib::parseCount(bad, 1, 1024)) << bad;
  }
  EXPECT_EQ(lib::countNeeds(1, 1024), "a number from 1 to 1024");

  const auto range = lib::parseRange("3..9", 1, 100);
  ASSERT_TRUE(range);
  EXPECT_EQ(range->low, 3u);
  EXPECT_EQ(range->high, 9u);
  // A lone number is a range with both ends equal.
  const auto single = lib::parseRange("5", 1, 100);
  ASSERT_TRUE(single);
  EXPECT_EQ(single->low, 5u);
  EXPECT_EQ(single->high, 5u);
  const auto reversed = lib::parseRange("9..3", 1, 100);  // the caller judges the order
  ASSERT_TRUE(reversed);
  EXPECT_EQ(reversed->low, 9u);
  // Each end is held to the bounds by itself: "0..5" fails at the low end, "1..101" at the high
  // one. However "1...5" is split, one side keeps a dot.
  for (const char* bad : {"", "..", "0..5", "1..101", "1...5", "1..", "..5", "1-5"}) {
    EXPECT_FALSE(lib::parseRange(bad, 1, 100)) << bad;
  }
}

TEST(OptionsTest, HelpListsEveryOptionInTwoColumns) {
  // The widest left entry, "--color[=WHEN]", has 14 characters; with two spaces on either side the
  // help text starts at column 18, and so does the second line of a help text with a line break.
  // "colour" gets no line.
  EXPECT_EQ(lib::optionsHelp(testCommand),
            "  --all           every fault\n"
            "  --size N        field size\n"
            "  --seed S        the seed\n"
            "  --svg FILE      a picture\n"
            "                  second line\n"
            "  --color[=WHEN]  colour\n"
            "  -h, --help      this help\n");
}

}  // namespace
