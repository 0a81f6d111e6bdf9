#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/simd.h"

using namespace platform;

namespace {

// The run is keys[0 .. end); the new key must land where a plain insertion
// before its equals puts it, its payload with it, and nothing below slot
// end - 8 may change.
void check_insert(std::vector<uint32_t> run, uint32_t key, uint16_t val) {
  const uint32_t end = uint32_t(run.size());
  std::vector<uint32_t> keys = run;
  keys.push_back(0x12345678);  // whatever the slot after the run held
  std::vector<uint16_t> vals(keys.size());
  for (size_t i = 0; i < vals.size(); ++i) vals[i] = uint16_t(0xA000 + i);

  std::vector<uint32_t> want_keys(run);
  std::vector<uint16_t> want_vals(vals.begin(), vals.end() - 1);
  size_t at = size_t(std::lower_bound(want_keys.begin(), want_keys.end(), key) - want_keys.begin());
  want_keys.insert(want_keys.begin() + long(at), key);
  want_vals.insert(want_vals.begin() + long(at), val);

  sorted_insert_last8(keys.data(), vals.data(), end, key, val);
  EXPECT_EQ(keys, want_keys) << "key " << key;
  EXPECT_EQ(vals, want_vals) << "key " << key;
}

TEST(Simd, SortedInsertLastEightMatchesPlainInsertion) {
  const std::vector<uint32_t> small = {0, 0, 0, 0, 0, 0, 0, 0, 10, 20, 20, 30, 40, 50, 60, 70};
  // Every place from the end (nothing moves) down to seven from the end,
  // and onto equal keys.
  for (uint32_t key : {71u, 70u, 65u, 50u, 35u, 30u, 21u, 20u, 11u})
    check_insert(small, key, 0x1234);

  // Keys with the top bit set must still order as unsigned.
  const std::vector<uint32_t> high = {0,          5,          0x7FFFFFFF, 0x80000000, 0x80000001,
                                      0x90000000, 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFF};
  for (uint32_t key : {0x7FFFFFFFu, 0x80000000u, 0x80000002u, 0xFFFFFFFEu, 0xFFFFFFFFu, 6u})
    check_insert(high, key, 0xFFFF);

  // A short run on its zero padding, and the smallest key.
  check_insert({0, 0, 0, 0, 0, 0, 0, 0, 3}, 1, 0x8000);
  check_insert({0, 0, 0, 0, 0, 0, 0, 0}, 1, 7);
}

}  // namespace
