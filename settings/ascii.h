// ASCII letters and digits as the program's readers of text take them, whatever the locale.
#pragma once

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

}  // namespace marulex
