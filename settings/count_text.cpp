/*
 * Reads a count typed as text, either decimal with an optional sign or hexadecimal after a prefix,
 * and writes an int32 back as decimal text.
 */
#include "settings/count_text.h"

#include <charconv>
#include <limits>

#include "settings/ascii.h"

namespace marulex {

std::optional<std::int32_t> CountTextToInt(std::string_view text) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::int32_t>::max();
  // Only leading spaces are skipped; any trailing character makes ReadDigits refuse the text.
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return std::nullopt;
  text.remove_prefix(start);

  std::size_t prefix = 0;
  if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X')) prefix = 1;
  if (text.starts_with("0x") || text.starts_with("0X")) prefix = 2;
  if (prefix > 0) {
    const std::optional<std::uint64_t> value = ReadDigits(text.substr(prefix), 16, kMax);
    if (!value) return std::nullopt;
    return static_cast<std::int32_t>(*value);
  }

  bool negative = false;
  if (text.starts_with('+') || text.starts_with('-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // A minus sign allows one more than the int32 maximum: "-2147483648" reads as 2147483648, which
  // is within kMax + 1, and its negation fits.
  const std::optional<std::uint64_t> value = ReadDigits(text, 10, negative ? kMax + 1 : kMax);
  if (!value) return std::nullopt;
  const auto magnitude = static_cast<std::int64_t>(*value);
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

std::string IntToText(std::int32_t value) {
  // The longest int32, "-2147483648", takes 11 characters, so 16 always suffice.
  char buffer[16];
  const std::to_chars_result end = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, end.ptr);
}

}  // namespace marulex
