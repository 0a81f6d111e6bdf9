#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/memory.h"

using namespace platform;

namespace {

TEST(Memory, ParsesSizesWithSuffixes) {
  struct Case {
    const char* text;
    std::optional<uint64_t> bytes;
  };
  const Case cases[] = {
      {"1048576", 1048576},
      {"64M", uint64_t(64) << 20},
      {"64m", uint64_t(64) << 20},
      {"512K", 512 * 1024},
      {"2G", uint64_t(2) << 30},
      {"2GiB", uint64_t(2) << 30},
      {"100MB", uint64_t(100) << 20},
      {" 3M ", uint64_t(3) << 20},
      {"0", 0},
      {"", std::nullopt},
      {"M", std::nullopt},
      {"-5M", std::nullopt},
      {"1.5G", std::nullopt},
      {"12Q", std::nullopt},
      {"5M5", std::nullopt},
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", std::nullopt},
      {"17179869184G", std::nullopt},  // 2^34 G overflows
  };
  for (const Case& c : cases) EXPECT_EQ(parse_memory_size(c.text), c.bytes) << '"' << c.text << '"';
  EXPECT_EQ(parse_memory_size(nullptr), std::nullopt);
}

class MemoryEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* v = std::getenv("ORVINDALE_MEMORY")) saved_ = v, had_ = true;
  }
  void TearDown() override {
    had_ ? setenv("ORVINDALE_MEMORY", saved_.c_str(), 1) : unsetenv("ORVINDALE_MEMORY");
  }
  std::string saved_;
  bool had_ = false;
};

TEST_F(MemoryEnv, BudgetIsTheVariableCappedByAvailableMemory) {
  auto avail = memory_available();
  ASSERT_TRUE(avail.has_value());
  ASSERT_GT(*avail, uint64_t(80) << 20) << "test machine too small";
  unsetenv("ORVINDALE_MEMORY");
  EXPECT_EQ(free_far_memory(), kDefaultFarMemory);
  setenv("ORVINDALE_MEMORY", "48M", 1);
  EXPECT_EQ(free_far_memory(), uint64_t(48) << 20);
  setenv("ORVINDALE_MEMORY", "lots", 1);  // not a size: the default
  EXPECT_EQ(free_far_memory(), kDefaultFarMemory);
  setenv("ORVINDALE_MEMORY", "1000000G", 1);
  uint64_t capped = free_far_memory();
  EXPECT_LE(capped, *avail + (uint64_t(256) << 20));  // MemAvailable moves a little
  EXPECT_GT(capped, *avail / 2);
}

TEST(Memory, FarAllocationsAreUsable) {
  auto* p = static_cast<unsigned char*>(far_malloc(uint64_t(9) * 1000000));
  ASSERT_NE(p, nullptr);
  p[0] = 1;
  p[9 * 1000000 - 1] = 2;
  far_free(p);
  EXPECT_EQ(far_malloc(0), nullptr);
  far_free(nullptr);
}

}  // namespace
