// Number texts built from the shortest exact digit strings of the standard library, never from the C locale.
#include "common/number_text.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace tarvelin {

namespace {

// The value rounded to 15 significant digits: its digits without trailing zeros and its decimal exponent
// (value = 0.d1d2d3... * 10^(exponent + 1)).
struct Digits {
  bool negative = false;
  std::string digits;  // at least one digit, no trailing zeros; "0" for zero
  int exponent = 0;    // exponent of the first digit
};

Digits digitsOf(double value) {
  Digits result;
  if (value == 0.0) {
    result.digits = "0";
    return result;
  }
  // Read straight from the buffer: numbers are written for every line, so no temporary texts. The shortest
  // text that reads back as the value is far cheaper to find than fixed digits; when it has at most 15
  // significant digits it is the value rounded to 15 digits too, because doubles lie closer together than
  // 15-digit decimals (within half a unit in the last place of the double, it is nearer than half a unit in
  // the 15th digit).
  char buffer[64];
  std::to_chars_result written =
      std::to_chars(buffer, buffer + sizeof buffer - 1, value, std::chars_format::scientific);
  const char* e = written.ec == std::errc()
                      ? static_cast<const char*>(std::memchr(buffer, 'e', written.ptr - buffer))
                      : nullptr;
  const int mantissaChars = e != nullptr ? static_cast<int>(e - buffer) - (buffer[0] == '-') : 99;
  if (mantissaChars > 16)  // more than 15 digits and the point
    written = std::to_chars(buffer, buffer + sizeof buffer - 1, value, std::chars_format::scientific, 14);
  char* end = written.ec == std::errc() ? written.ptr : buffer;
  *end = '\0';
  const char* p = buffer;
  if (p != end && *p == '-') {
    result.negative = true;
    ++p;
  }
  for (; p != end && *p != 'e'; ++p) {
    if (*p != '.') result.digits.push_back(*p);
  }
  while (result.digits.size() > 1 && result.digits.back() == '0') result.digits.pop_back();
  result.exponent = p != end ? std::atoi(p + 1) : 0;
  return result;
}

std::string positional(const Digits& d, std::string_view separator) {
  std::string out = d.negative ? "-" : "";
  const int count = static_cast<int>(d.digits.size());
  if (d.exponent < 0) {
    out += "0";
    out += separator;
    out.append(static_cast<size_t>(-d.exponent - 1), '0');
    out += d.digits;
  } else if (d.exponent + 1 >= count) {
    out += d.digits;
    out.append(static_cast<size_t>(d.exponent + 1 - count), '0');
  } else {
    out += d.digits.substr(0, d.exponent + 1);
    out += separator;
    out += d.digits.substr(d.exponent + 1);
  }
  return out;
}

}  // namespace

std::string numberText(double value, std::string_view separator) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  Digits d = digitsOf(value);
  if (d.digits == "0") return "0";
  if (d.exponent >= -4 && d.exponent < 15) return positional(d, separator);
  std::string out = d.negative ? "-" : "";
  out += d.digits.substr(0, 1);
  if (d.digits.size() > 1) {
    out += separator;
    out += d.digits.substr(1);
  }
  int e = d.exponent;
  out += e < 0 ? "E-" : "E+";
  std::string exponent = std::to_string(std::abs(e));
  if (exponent.size() < 2) exponent.insert(0, "0");
  return out + exponent;
}

std::string significantText(double value, int digits, std::string_view separator) {
  if (!std::isfinite(value) || value == 0.0) return numberText(value, separator);
  // The correctly rounded scientific digits read back to the nearest double, whose shortest text has at most
  // `digits` significant digits.
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific,
                                       std::clamp(digits, 1, 15) - 1);
  double rounded = value;
  if (ec == std::errc()) std::from_chars(buffer, end, rounded);
  return numberText(rounded, separator);
}

std::string plainDecimalText(double value, std::string_view separator) {
  if (!std::isfinite(value)) return numberText(value, separator);
  Digits d = digitsOf(value);
  if (d.digits == "0") return "0";
  return positional(d, separator);
}

std::optional<double> parseRegionalNumber(std::string_view text, std::string_view separator) {
  auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  std::string normal;  // the same number written for std::from_chars
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') normal.push_back('-');
    ++i;
  }
  bool digits = false;
  bool point = false;
  while (i < text.size()) {
    char c = text[i];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      normal.push_back(c);
      digits = true;
      ++i;
    } else if (!point && !separator.empty() && text.substr(i, separator.size()) == separator) {
      normal.push_back('.');
      point = true;
      i += separator.size();
    } else {
      break;
    }
  }
  if (!digits) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    normal.push_back('e');
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) normal.push_back(text[i++]);
    bool expDigits = false;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
      normal.push_back(text[i++]);
      expDigits = true;
    }
    if (!expDigits) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  double value = 0;
  auto [end, ec] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
  if (ec != std::errc() || end != normal.data() + normal.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

double roundHalfEven(double value, int places) {
  if (!std::isfinite(value) || value == 0.0) return value;
  // value = odd integer × 2^-fraction: its exact decimal form has `fraction` digits after the point.
  int exponent = 0;
  const double mantissa = std::frexp(std::fabs(value), &exponent);
  constexpr int kBits = std::numeric_limits<double>::digits;
  const auto significand = static_cast<uint64_t>(std::ldexp(mantissa, kBits));
  const int fraction = std::max(0, kBits - exponent - std::countr_zero(significand));
  if (fraction <= places) return value;  // already a whole number of the places' units
  // The exact digits, a leading "0" in front so that a carry or a rounding to zero has a digit to land on.
  char buffer[1 + 330 + 1 + 1100];
  buffer[0] = '0';
  const auto [end, ec] =
      std::to_chars(buffer + 1, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed, fraction);
  if (ec != std::errc()) return value;
  std::string digits(buffer, end);
  size_t point = digits.find('.');
  if (point == std::string::npos)
    point = digits.size();
  else
    digits.erase(point, 1);
  // Digits [0, keep) stay: `point` whole digits and `places` after the point (fewer when places < 0).
  const long keep = static_cast<long>(point) + places;
  if (keep <= 0) return std::copysign(0.0, value);
  const char first = digits[static_cast<size_t>(keep)];
  const bool restZero = digits.find_first_not_of('0', static_cast<size_t>(keep) + 1) == std::string::npos;
  const bool odd = (digits[static_cast<size_t>(keep) - 1] - '0') % 2 != 0;
  digits.resize(static_cast<size_t>(keep));
  if (first > '5' || (first == '5' && (!restZero || odd))) {
    size_t i = digits.size();
    while (digits[--i] == '9') digits[i] = '0';
    ++digits[i];
  }
  // The rounded decimal back to the nearest double (strtod: digits and an exponent read alike in every
  // locale, and results beyond the range still come back as infinity or a subnormal).
  digits += "e" + std::to_string(-places);
  return std::copysign(std::strtod(digits.c_str(), nullptr), value);
}

double roundToWhole(double value) {
  return std::nearbyint(value);
}

std::string roundTripText(double value) {
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

}  // namespace tarvelin
