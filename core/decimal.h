#pragma once

// Decimal numbers in command and FEN text, read without ever overflowing.

#include <algorithm>
#include <cstdint>
#include <string>

// Reads an integer at pos after optional blanks and a sign, its magnitude
// held at most at limit, and moves pos past it. False, with pos left alone,
// when no digit follows.
inline bool ReadDecimal(const std::string& text, size_t& pos, int64_t limit, int64_t& value) {
  auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  size_t p = pos;
  while (p < text.size() && blank(text[p])) ++p;
  bool negative = false;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
  if (p >= text.size() || text[p] < '0' || text[p] > '9') return false;
  int64_t v = 0;
  for (; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p)
    v = std::min<int64_t>(v * 10 + (text[p] - '0'), limit);
  pos = p;
  value = negative ? -v : v;
  return true;
}
