/*
 * Checks ParseCommandLine and ReadHandle. ParseCommandLine turns a full argument list, argument 0
 * included, into a saver mode, a window handle and a parent flag, or refuses it. The table shows
 * that one leading / or - followed by a letter picks the mode, in either case, and that an
 * argument without that prefix means setup.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace marulex {
namespace {

constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

TEST(CommandLineTest, ReadsLaunchStateOrRefuses) {
  constexpr std::optional<LaunchState> kRefused;
  const auto mode = [](SaverModeValue saver_mode, WindowHandle handle = 0, bool parent = false) {
    return std::optional<LaunchState>(LaunchState{saver_mode, handle, parent});
  };
  // A handle is read only after /p or /a with exactly one argument following, and only /a then
  // sets parent_given. In /a:99 the text after the colon is ignored. The case -1 expects
  // 0xFFFFFFFFFFFFFFFF, the 64-bit pattern of -1.
  const struct {
    std::vector<std::string> arguments;  // after argument 0
    std::optional<LaunchState> expected;
  } cases[] = {
      // no switch: the setup dialog
      {{}, mode(smSetup)},
      {{"setup"}, mode(smSetup)},
      {{""}, mode(smSetup)},
      {{"s"}, mode(smSetup)},
      {{"\\s"}, mode(smSetup)},
      {{"setup", "1", "2"}, mode(smSetup)},
      // the saver
      {{"/s"}, mode(smSaver)},
      {{"/S"}, mode(smSaver)},
      {{"-s"}, mode(smSaver)},
      {{"/saver"}, mode(smSaver)},
      {{"/scr"}, mode(smSaver)},
      {{"/s", "123"}, mode(smSaver)},
      {{"/s", "1", "2", "3"}, mode(smSaver)},
      // setup by switch
      {{"/c"}, mode(smSetup)},
      {{"-C"}, mode(smSetup)},
      {{"/c:4711"}, mode(smSetup)},
      {{"/c", "4711"}, mode(smSetup)},
      // password change
      {{"/a"}, mode(smPassword)},
      {{"-A"}, mode(smPassword)},
      {{"/a", "1", "2"}, mode(smPassword)},
      {{"/a", "123"}, mode(smPassword, 123, true)},
      {{"/a", "abc"}, mode(smPassword, 0, true)},
      {{"/a:99", "7"}, mode(smPassword, 7, true)},
      // preview
      {{"/p", "123"}, mode(smPreview, 123)},
      {{"-P", "  +65011713"}, mode(smPreview, 65011713)},
      {{"/p", "12x"}, mode(smPreview, 12)},
      {{"/p", "abc"}, mode(smPreview, 0)},
      {{"/p", "-1"}, mode(smPreview, 0xFFFFFFFFFFFFFFFF)},
      {{"/p"}, kRefused},
      {{"/p", "123", "456"}, kRefused},
      // refused
      {{"/"}, kRefused},
      {{"-"}, kRefused},
      {{"/x"}, kRefused},
      {{"/ s"}, kRefused},
      {{"/", "s"}, kRefused},
      {{"//s"}, kRefused},
      {{"/1"}, kRefused},
      {{"/\xC5\x9B"}, kRefused},  // a non-ASCII s
  };
  for (const auto& c : cases) {
    // Argument 0 is put first, so each case lists only the later arguments.
    std::vector<std::string> arguments = {"/usr/bin/marulex"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    // Brackets make empty and space-padded arguments visible in failure messages.
    std::string shown;
    for (const auto& a : c.arguments)
      shown += " [" + a + "]";
    const std::optional<LaunchState> got = ParseCommandLine(arguments);
    // This is an assertion because the fields below are read only when both sides hold a value.
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << shown;
    if (!got) continue;
    EXPECT_EQ(got->SaverMode, c.expected->SaverMode) << shown;
    EXPECT_EQ(got->PreviewWnd, c.expected->PreviewWnd) << shown;
    EXPECT_EQ(got->parent_given, c.expected->parent_given) << shown;
  }
}

TEST(CommandLineTest, EmptyArgumentListOpensSetup) {
  // With no argument 0 at all, the result is still setup.
  const std::optional<LaunchState> got = ParseCommandLine({});
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->SaverMode, smSetup);
}

// The cases trace this reading: leading whitespace, one optional sign, then decimal digits up to
// the first other character, so "0x1F" gives 0 and "4 2" gives 4. Values beyond the int64 range
// clamp, so 9223372036854775808 gives kMax.
TEST(CommandLineTest, ReadsHandleAsAtolDoes) {
  const struct {
    std::string_view text;
    std::int64_t expected;
  } cases[] = {
      {"123", 123},
      {"0", 0},
      {"", 0},
      {"abc", 0},
      {"+", 0},
      {"-", 0},
      {"+-5", 0},
      {" \t\n\v\f\r42", 42},
      {"  -42", -42},
      {"+42", 42},
      {"42abc", 42},
      {"4 2", 4},
      {"0x1F", 0},
      {"007", 7},
      {"- 5", 0},
      {"9223372036854775807", kMax},
      {"9223372036854775808", kMax},
      {"99999999999999999999999999999", kMax},
      {"-9223372036854775808", kMin},
      {"-9223372036854775809", kMin},
      {"-99999999999999999999999999999", kMin},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadHandle(c.text), c.expected) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace marulex
