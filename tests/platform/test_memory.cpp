#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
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

// A value that is not a size falls back to the default and says so,
// naming the value; a budget above the machine's is capped and says so.
TEST_F(MemoryEnv, AMalformedOrTooLargeBudgetComesWithANote) {
  unsetenv("ORVINDALE_MEMORY");
  EXPECT_EQ(far_memory_note(), "");
  setenv("ORVINDALE_MEMORY", "48M", 1);
  EXPECT_EQ(far_memory_note(), "");

  struct Case {
    const char* value;
    const char* shown;
  };
  const Case cases[] = {
      {"abc", "abc"},
      {"-5", "-5"},
      {"1.5M", "1.5M"},
      {"200 K", "200 K"},
      {"18446744073709551616", "18446744073709551616"},
      {"17179869184G", "17179869184G"},
      {"12\nM", "12?M"},
      {"123456789012345678901234567890", "12345678901234567890..."},
  };
  for (const Case& c : cases) {
    setenv("ORVINDALE_MEMORY", c.value, 1);
    EXPECT_EQ(free_far_memory(), kDefaultFarMemory) << c.value;
    EXPECT_EQ(far_memory_note(), std::string("ORVINDALE_MEMORY=\"") + c.shown +
                                     "\" is not a size:\nusing the default, 64M.");
  }

  setenv("ORVINDALE_MEMORY", "1000000G", 1);
  std::string note = far_memory_note();
  EXPECT_EQ(
      note.rfind("ORVINDALE_MEMORY=\"1000000G\" is more than\nthe machine has free: using ", 0), 0u)
      << note;
  // The cap shown is the one used (MemAvailable may move between the calls).
  EXPECT_NE(note.find(memory_size_text(free_far_memory())), std::string::npos) << note;
}

TEST(Memory, SizesReadAsTheVariableWouldGiveThem) {
  struct Case {
    uint64_t bytes;
    const char* text;
  };
  const Case cases[] = {
      {0, "0"},
      {1023, "1023"},
      {512 * 1024, "512K"},
      {uint64_t(64) << 20, "64M"},
      {(uint64_t(7) << 30) + (uint64_t(1) << 29), "7.5G"},
      {(uint64_t(2) << 30) - 1, "1.9G"},  // rounded down, never overstated
      {uint64_t(150) << 30, "150G"},
      {(uint64_t(150) << 30) + 12345, "150G"},
  };
  for (const Case& c : cases) EXPECT_EQ(memory_size_text(c.bytes), c.text) << c.bytes;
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

// The event array lives in a reserved block: it reads as zero until
// written, a discarded stretch reads as zero again while the bytes around
// it keep what was written, and under AddressSanitizer a write one byte
// past the block is caught.
TEST(Memory, ReservedBlocksReadZeroUntilWrittenAndAfterADiscard) {
  constexpr uint64_t kBytes = uint64_t(3) << 20;
  auto* p = static_cast<unsigned char*>(far_reserve(kBytes));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0] | p[kBytes / 2] | p[kBytes - 1], 0);
  std::memset(p, 0xA5, kBytes);
  far_discard(p + 100, kBytes - 200);  // whole pages and the ragged ends around them
  EXPECT_EQ(p[99], 0xA5);
  EXPECT_EQ(p[100] | p[5000] | p[kBytes / 2] | p[kBytes - 101], 0);
  EXPECT_EQ(p[kBytes - 100], 0xA5);
  far_unreserve(p, kBytes);
  EXPECT_EQ(far_reserve(0), nullptr);
}

// A block for huge pages: writable end to end and given back whole; in a
// build without AddressSanitizer it starts on a huge-page boundary, which
// the machine needs to back it with huge pages.
TEST(Memory, HugePageBlocksStartOnTheirBoundaryAndHoldEveryByte) {
  constexpr uint64_t kBytes = (uint64_t(5) << 20) + 100;
  auto* p = static_cast<unsigned char*>(far_alloc_huge(kBytes));
  ASSERT_NE(p, nullptr);
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % (uintptr_t(2) << 20), 0u);
#endif
  std::memset(p, 0x5A, kBytes);
  EXPECT_EQ(p[0] & p[kBytes - 1], 0x5A);
  far_unreserve(p, kBytes);
  EXPECT_EQ(far_alloc_huge(0), nullptr);
}

#if defined(__SANITIZE_ADDRESS__)
TEST(MemoryDeathTest, AWritePastAReservedBlockIsCaught) {
  EXPECT_DEATH(
      {
        auto* p = static_cast<volatile unsigned char*>(far_reserve(uint64_t(1) << 20));
        p[uint64_t(1) << 20] = 1;
      },
      "heap-buffer-overflow");
}
#endif

}  // namespace
