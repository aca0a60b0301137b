// ASCII letters and digits as the program's readers of text take them, whatever the locale.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace marulex {

constexpr char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// The value of a digit in `base` (at most 16; letters in either case), or -1.
constexpr int DigitValue(char c, int base) {
  int value = base;
  if (c >= '0' && c <= '9') value = c - '0';
  if (LowerAscii(c) >= 'a' && LowerAscii(c) <= 'f') value = LowerAscii(c) - 'a' + 10;
  return value < base ? value : -1;
}

// One or more digits of `base` and nothing else (no sign, prefix or blank), worth at most `most`
// (below 2^59); nullopt otherwise. The value stops growing once past `most`, so any number of
// digits is safe.
constexpr std::optional<std::uint64_t> ReadDigits(std::string_view digits, int base,
                                                  std::uint64_t most) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits) {
    const int digit = DigitValue(c, base);
    if (digit < 0) return std::nullopt;
    if (value <= most) value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
  }
  if (value > most) return std::nullopt;
  return value;
}

}  // namespace marulex
