// The web build's float parsing must read numbers exactly as the standard library's from_chars does on the
// desktop, or a layout or configuration file would mean different things in the two builds.
#include "engine/core/float_chars.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

template <class T>
void expectSameAsLibrary(const std::string& text) {
  const char* first = text.data();
  const char* last = first + text.size();
  T mine = T(-7), theirs = T(-7);
  auto a = eng::fromCharsFloatPortable(first, last, mine);
  auto b = std::from_chars(first, last, theirs, std::chars_format::general);
  EXPECT_EQ(a.ec, b.ec) << '"' << text << '"';
  EXPECT_EQ(a.ptr - first, b.ptr - first) << '"' << text << '"';
  if (std::isnan(theirs)) {
    EXPECT_TRUE(std::isnan(mine)) << '"' << text << '"';
  } else {
    EXPECT_EQ(mine, theirs) << '"' << text << '"';
  }
}

TEST(FloatChars, PortableFormReadsEveryInputAsTheLibraryDoes) {
  const char* cases[] = {
      "1.5", "-2", ".5", "5.", "-.25", "1e3", "1E-3", "2.5e+2", "0", "-0", "123456789.125",
      "0.1", "3.4028235e38", "1e-300",                     // ordinary and extreme but finite
      "12abc", "1.5e", "1e+", "7 ", "1..2", "--1", "-x",   // a number followed by something else
      "+1", " 1", "", "-", "abc", ".", "e5",               // not a number at all
      "inf", "-inf", "infinity", "nan", "NaN",              // the special values
      "0x1p3", "0X10", "-0x2",                              // hexadecimal is not the general format
      "1e99999", "-1e99999",                                // out of range
  };
  for (const char* c : cases) {
    expectSameAsLibrary<float>(c);
    expectSameAsLibrary<double>(c);
  }
}

}  // namespace
