// Shared pieces of the file tests: a small event array, captured messages,
// a scratch directory and builders of Standard MIDI File bytes.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "store/song.h"

namespace filestest {

// Every message box of the files and store layers, as its text.
extern std::vector<std::string> messages;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

 public:
  // A fresh array of `records` records and an empty song.
  void use_array(uint32_t records);
  std::string path(const std::string& name) const { return dir + "/" + name; }
  std::string dir;
};

// ---- SMF bytes ----
using bytes = std::vector<uint8_t>;
bytes vlq(uint32_t v);
bytes be32(uint32_t v);
bytes header(int format, int ntrks, int division, uint32_t length = 6);
// "MTrk", the length of `events`, the events.
bytes chunk(const bytes& events, const char* type = "MTrk");
bytes cat(std::initializer_list<bytes> parts);
// Events: delta then the message bytes.
bytes ev(uint32_t delta, std::initializer_list<uint8_t> msg);
bytes meta(uint32_t delta, uint8_t type, const bytes& data);
bytes text_meta(uint32_t delta, uint8_t type, const std::string& text);
bytes eot(uint32_t delta = 0);

void write_file(const std::string& path, const bytes& data);
bytes read_file(const std::string& path);

// Loads `data` as a .mid (or .kmf) file through load(); returns its result.
int load_bytes(const std::string& path, const bytes& data);

// The records of a track, end record included.
std::vector<store::event_rec> records_of(int track);
// The song passes the consistency check.
void expect_consistent();
// The empty song: the conductor's three records and nothing else.
void expect_empty_song();

store::event_rec rec(uint32_t time, uint16_t duration, uint8_t status, uint8_t d1, uint8_t d2);
bool same(const store::event_rec& a, const store::event_rec& b);
std::string show(const store::event_rec& r);

}  // namespace filestest
