#include <gtest/gtest.h>

#include <cstring>

#include "core/routines.h"

using namespace core;

TEST(Routines, Rightj) {
  struct Case {
    const char* src;
    int width;
    const char* out;
    int result;
  };
  const Case cases[] = {
      {"12  ", 5, "   12", 0}, {"12345", 5, "12345", 0}, {"123456", 5, "12345", 1},
      {"", 3, "   ", 0},       {"   ", 2, "  ", 0},        {" a b ", 6, "   a b", 0},
  };
  for (const Case& c : cases) {
    char dst[16];
    EXPECT_EQ(rightj(dst, c.src, c.width), c.result) << c.src;
    EXPECT_STREQ(dst, c.out) << c.src;
  }
}

TEST(Routines, LeftjAndUitoa) {
  char s[] = "   hello ";
  leftj(s);
  EXPECT_STREQ(s, "hello ");
  char none[] = "x";
  leftj(none);
  EXPECT_STREQ(none, "x");

  struct Case {
    uint16_t value;
    const char* text;
  };
  for (const Case& c : {Case{0, "    0"}, Case{7, "    7"}, Case{10, "   10"},
                        Case{1005, " 1005"}, Case{65535, "65535"}}) {
    char out[6];
    uitoa(c.value, out);
    EXPECT_STREQ(out, c.text) << c.value;
  }
}
