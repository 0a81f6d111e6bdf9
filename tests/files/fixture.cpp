/*
 * Implements the shared fixture of the file tests. SetUp points every message hook of the files
 * and store report tables at small recorders that append the message text to `messages`, then
 * makes a fresh scratch directory and a new event array holding an empty song; TearDown removes
 * the directory and resets both tables. The free functions build Standard MIDI File bytes, read
 * and write whole files, and inspect or compare the song's records.
 */
#include "fixture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "files/file_io.h"
#include "files/report.h"
#include "store/debug.h"
#include "store/report.h"

using namespace store;

namespace filestest {

// Cleared in SetUp; tests clear it again just before an action so they can compare exactly the
// messages that action gave.
std::vector<std::string> messages;

namespace {

void note(const std::string& s) {
  messages.push_back(s);
}
void m_smf_open(const char* p) {
  note(std::string("SMF Open Error - ") + p);
}
void m_format() {
  note("Standard MIDI Type 3 not supported");
}
void m_sempte() {
  note("Cannot read file with SMPTE divisions");
}
void m_trk_mem() {
  note("Memory Allocation Error while creating track");
}
void m_track_open() {
  note("SMF Track Open Error");
}
void m_open(const char* p) {
  note(std::string("Error opening file - ") + p);
}
void m_write() {
  note("Error writing file");
}
void m_read() {
  note("Error reading file");
}
void m_part(const char* tracks, const char* cut) {
  note(std::string("Part not loaded: ") + tracks + " / " + cut);
}
// Returning 1 lets the save go ahead, the same answer that makes do_save_as replace the file in
// the save tests.
int m_exists(const char* n) {
  note(std::string("File: ") + n + " already exists.");
  return 1;
}
void m_array() {
  note("Sequence data array out of space");
}
void m_general(const char* s, int l) {
  note("GENERAL " + std::string(s) + " " + std::to_string(l));
}
void m_debug(const char* t, const char* s, int l) {
  note("DEBUG " + std::string(t) + " " + s + " " + std::to_string(l));
}

}  // namespace

void FilesTest::SetUp() {
  messages.clear();
  // Both tables are reset first, so a hook an earlier test replaced (ask_save_as, select_file and
  // others) does not carry over; only the hooks set below are pointed at recorders.
  files::reset_report();
  store::reset_report();
  files::report.msg_smf_open_err = m_smf_open;
  files::report.msg_smf_format_err = m_format;
  files::report.msg_sempte_err = m_sempte;
  files::report.msg_trk_mem_alloc_err = m_trk_mem;
  files::report.msg_smf_open_track_err = m_track_open;
  files::report.msg_file_open_err = m_open;
  files::report.msg_file_write_err = m_write;
  files::report.msg_file_read_err = m_read;
  files::report.msg_part_loaded = m_part;
  files::report.msg_file_exists = m_exists;
  store::report.msg_out_of_array_err = m_array;
  store::report.msg_general_err = m_general;
  store::report.msg_debug_err = m_debug;
  // mkdtemp fills in the XXXXXX in place and creates the directory, so each test gets its own
  // empty folder.
  char tmpl[] = "/tmp/orv-files-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  dir = tmpl;
  // No current path: the song has no file, so Save goes to Save as.
  files::current_path[0] = 0;
  use_array(100000);
}

void FilesTest::TearDown() {
  std::error_code ec;
  // Tests change the scratch directory's mode (0755, 0777); owner permissions come back first so
  // remove_all can empty it, and the error_code overloads keep teardown from throwing.
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
  std::filesystem::remove_all(dir, ec);
  files::reset_report();
  store::reset_report();
}

void FilesTest::use_array(uint32_t records) {
  ASSERT_EQ(alloc_event_array_records(records), 1);
  FILE_LOADED = 0;
  init_new_seq();
}

// Seven bits per byte, gathered low group first, then emitted high group first with the top bit
// set on all but the last. For 480: b = {0x60, 0x03}, out = {0x83, 0x60}; 0 gives a single 0 byte.
bytes vlq(uint32_t v) {
  uint8_t b[5];
  int n = 0;
  do {
    b[n++] = uint8_t(v & 0x7F);
    v >>= 7;
  } while (v);
  bytes out;
  for (int i = n - 1; i >= 0; --i) out.push_back(uint8_t(b[i] | (i ? 0x80 : 0)));
  return out;
}
bytes be32(uint32_t v) {
  return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}
bytes cat(std::initializer_list<bytes> parts) {
  bytes out;
  for (const bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
bytes header(int format, int ntrks, int division, uint32_t length) {
  bytes h = cat({{'M', 'T', 'h', 'd'},
                 be32(length),
                 {uint8_t(format >> 8), uint8_t(format), uint8_t(ntrks >> 8), uint8_t(ntrks),
                  uint8_t(division >> 8), uint8_t(division)}});
  // The bytes written match `length`: extra bytes past the six standard ones are zeros, so a
  // longer header can be tested.
  h.resize(8 + length, 0);
  return h;
}
bytes chunk(const bytes& events, const char* type) {
  return cat({bytes(type, type + 4), be32(uint32_t(events.size())), events});
}
bytes ev(uint32_t delta, std::initializer_list<uint8_t> msg) {
  return cat({vlq(delta), bytes(msg)});
}
bytes meta(uint32_t delta, uint8_t type, const bytes& data) {
  return cat({vlq(delta), {0xFF, type}, vlq(uint32_t(data.size())), data});
}
bytes text_meta(uint32_t delta, uint8_t type, const std::string& text) {
  return meta(delta, type, bytes(text.begin(), text.end()));
}
bytes eot(uint32_t delta) {
  return meta(delta, 0x2F, {});
}

void write_file(const std::string& path, const bytes& data) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}
bytes read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return bytes(std::istreambuf_iterator<char>(f), {});
}

int load_bytes(const std::string& path, const bytes& data) {
  write_file(path, data);
  FILE_LOADED = 0;
  mark_song_saved();  // nothing to lose: no question
  return files::load(path.c_str());
}

std::vector<event_rec> records_of(int track) {
  const track_rec& t = sd.tracks[track];
  if (!t.start_td) return {};
  // A null start_td means the track holds no data, which gives an empty vector.
  return std::vector<event_rec>(t.start_td, t.start_td + t.num_events);
}

void expect_consistent() {
  size_t before = messages.size();
  // Only messages added by the check count as failures, not those the test gathered before.
  EXPECT_EQ(debug_check_song_struct("test", "TEST", 1), 0);
  for (size_t i = before; i < messages.size(); ++i) ADD_FAILURE() << messages[i];
}

void expect_empty_song() {
  expect_consistent();
  EXPECT_EQ(sd.num_tracks, 1);
  EXPECT_EQ(sd.tracks[0].num_events, 3u);
  for (int t = 1; t < kNumTracks; ++t) EXPECT_EQ(sd.tracks[t].start_td, nullptr) << t;
}

event_rec rec(uint32_t time, uint16_t duration, uint8_t status, uint8_t d1, uint8_t d2) {
  return event_rec{time, duration, status, d1, d2};
}
bool same(const event_rec& a, const event_rec& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}
std::string show(const event_rec& r) {
  char b[80];
  std::snprintf(b, sizeof b, "{%u,%u,%02X,%u,%u}", unsigned(r.time), unsigned(r.duration), r.status,
                r.data1, r.data2);
  return b;
}

}  // namespace filestest
