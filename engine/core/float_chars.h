#pragma once
// std::from_chars for float and double where the standard library lacks it (the web build's library has
// only the integer forms): the same rules, the general format in the C locale — no leading space or '+',
// no hexadecimal, "inf" and "nan" accepted, out of range reported and the value left alone.
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string>
#include <system_error>

namespace eng {

// The strtod-based form, built everywhere so that it is tested against the library's own.
template <class T>
std::from_chars_result fromCharsFloatPortable(const char* first, const char* last, T& value) {
  const std::from_chars_result bad{first, std::errc::invalid_argument};
  const char* p = first;
  if (p != last && *p == '-') ++p;
  if (p == last) return bad;
  const unsigned char c = static_cast<unsigned char>(*p);
  if (!std::isdigit(c) && c != '.' && c != 'i' && c != 'I' && c != 'n' && c != 'N') return bad;
  // "0x1p3" reads as the 0 before the x, as the general format does.
  const char* stop = last;
  if (last - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) stop = p + 1;
  std::string copy(first, stop);
  char* end = nullptr;
  errno = 0;
  T v;
  if constexpr (sizeof(T) == sizeof(float)) {
    v = std::strtof(copy.c_str(), &end);
  } else {
    v = static_cast<T>(std::strtod(copy.c_str(), &end));
  }
  if (end == copy.c_str()) return bad;
  const char* ptr = first + (end - copy.c_str());
  if (errno == ERANGE) return {ptr, std::errc::result_out_of_range};
  value = v;
  return {ptr, std::errc()};
}

template <class T>
std::from_chars_result fromCharsFloat(const char* first, const char* last, T& value) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
  return std::from_chars(first, last, value, std::chars_format::general);
#else
  return fromCharsFloatPortable(first, last, value);
#endif
}

}  // namespace eng
