// The printer ports against real targets: files, commands through a pipe,
// /dev/null and /dev/full. No printer is attached to the test machine, so
// the printer's own status lines are not exercised here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/lpt.h"

namespace {

using namespace platform;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<int> g_crit;  // errors the critical-error hook saw
void record_crit(bool is_disk, int error) {
  EXPECT_FALSE(is_disk);
  g_crit.push_back(error);
}

class LptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ::testing::TempDir() + "lpt_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    ASSERT_EQ(system(("rm -rf '" + dir_ + "' && mkdir -p '" + dir_ + "'").c_str()), 0);
    unsetenv("ORVINDALE_LPT1");
    unsetenv("ORVINDALE_LPT2");
    g_crit.clear();
    set_critical_error_handler(record_crit);
    lpt_set_timeout_ms(5000);
  }
  void TearDown() override {
    for (int p = 0; p < kLptPorts; ++p)
      while (lpt_is_open(p)) lpt_close(p);
    set_critical_error_handler(nullptr);
    unsetenv("ORVINDALE_LPT1");
    unsetenv("ORVINDALE_LPT2");
    system(("rm -rf '" + dir_ + "'").c_str());
  }
  std::string path(const char* name) const { return dir_ + "/" + name; }
  std::string dir_;
};

TEST(LptPortName, DosDeviceNames) {
  struct Case {
    const char* name;
    int port;
  } cases[] = {{"LPT1", 0}, {"lpt2", 1},   {"LPT1:", 0}, {"prn", 0}, {"LPT3", -1},
               {"LPT", -1}, {"LPT12", -1}, {"COM1", -1}, {"", -1},   {"LPT1.TXT", -1}};
  for (const auto& c : cases) EXPECT_EQ(lpt_port_of(c.name), c.port) << c.name;
  EXPECT_EQ(lpt_port_of(nullptr), -1);
}

TEST_F(LptTest, TargetKindsFromTheEnvironment) {
  setenv("ORVINDALE_LPT1", "|  lp -d laser", 1);
  LptTarget t = lpt_target(0);
  EXPECT_EQ(t.kind, LptKind::command);
  EXPECT_EQ(t.where, "lp -d laser");
  setenv("ORVINDALE_LPT2", path("out.prn").c_str(), 1);
  EXPECT_EQ(lpt_target(1).kind, LptKind::file);
  // A device path stays a device while it is missing, never a new file.
  setenv("ORVINDALE_LPT1", "/dev/usb/lp9", 1);
  EXPECT_EQ(lpt_target(0).kind, LptKind::device);
  setenv("ORVINDALE_LPT1", "/dev/null", 1);
  EXPECT_EQ(lpt_target(0).kind, LptKind::device);
  setenv("ORVINDALE_LPT1", "|", 1);
  EXPECT_EQ(lpt_target(0).kind, LptKind::none);
  EXPECT_EQ(lpt_target(2).kind, LptKind::none);
}

TEST_F(LptTest, StatusReadyOnlyWhereAJobCouldStart) {
  struct Case {
    std::string value;
    uint8_t status;
  } cases[] = {
      {path("job.prn"), kLptReady},  // new file in a writable folder
      {path("no/such/dir/job.prn"), kLptIoError},
      {dir_, kLptIoError},  // a folder is no printer
      {"|cat >/dev/null", kLptReady},
      {"|", kLptIoError},
      {"/dev/null", kLptReady},       // a device that takes anything
      {"/dev/usb/lp9", kLptIoError},  // printer unplugged
  };
  for (const auto& c : cases) {
    setenv("ORVINDALE_LPT1", c.value.c_str(), 1);
    uint8_t s = lpt_status(0);
    EXPECT_EQ(s, c.status) << c.value;
    // Whatever is wrong, the program's ready test (both bits) must fail.
    if (c.status != kLptReady) {
      EXPECT_NE(s & kLptReady, kLptReady) << c.value;
    }
  }
  // The status question creates nothing.
  EXPECT_NE(access(path("job.prn").c_str(), F_OK), 0);

  unsetenv("ORVINDALE_LPT1");
  bool have_default = access("/dev/usb/lp0", F_OK) == 0 || access("/dev/lp0", F_OK) == 0;
  if (!have_default) {
    EXPECT_EQ(lpt_target(0).kind, LptKind::none);
    EXPECT_EQ(lpt_status(0), kLptIoError);
    EXPECT_FALSE(lpt_open(0));
  }
  EXPECT_EQ(lpt_status(7), kLptIoError);
}

TEST_F(LptTest, FileJobTakesEverythingAndTheNextJobReplacesIt) {
  std::string out = path("job.prn");
  setenv("ORVINDALE_LPT2", out.c_str(), 1);
  ASSERT_TRUE(lpt_open(1));
  // A second user joins the same job: bytes arrive in write order.
  ASSERT_TRUE(lpt_open(1));
  std::string big(200000, 'x');
  EXPECT_TRUE(lpt_write(1,
                        "\x1b"
                        "E",
                        2));
  EXPECT_TRUE(lpt_write(1, big.data(), big.size()));
  EXPECT_TRUE(lpt_close(1));
  EXPECT_TRUE(lpt_is_open(1));
  EXPECT_TRUE(lpt_write(1, "\f", 1));
  EXPECT_TRUE(lpt_close(1));
  EXPECT_FALSE(lpt_is_open(1));
  EXPECT_EQ(slurp(out),
            "\x1b"
            "E" +
                big + "\f");

  ASSERT_TRUE(lpt_open(1));
  EXPECT_TRUE(lpt_write(1, "two", 3));
  EXPECT_TRUE(lpt_close(1));
  EXPECT_EQ(slurp(out), "two");
  EXPECT_TRUE(g_crit.empty());

  // Writing or closing without a job is refused, not a crash.
  EXPECT_FALSE(lpt_write(1, "x", 1));
  EXPECT_EQ(errno, EBADF);
  EXPECT_FALSE(lpt_close(1));
}

TEST_F(LptTest, CommandGetsTheJobOnItsInput) {
  std::string out = path("piped.prn");
  setenv("ORVINDALE_LPT1", ("|cat > '" + out + "'").c_str(), 1);
  ASSERT_TRUE(lpt_open(0));
  std::string data;
  for (int i = 0; i < 300000; ++i) data.push_back(static_cast<char>(i * 7));
  EXPECT_TRUE(lpt_write(0, data.data(), data.size()));  // more than a pipe holds
  EXPECT_TRUE(lpt_close(0));  // waits for the command, so the file is complete
  EXPECT_EQ(slurp(out), data);
  EXPECT_TRUE(g_crit.empty());
}

TEST_F(LptTest, StdioStreamOnThePort) {
  std::string out = path("stream.prn");
  setenv("ORVINDALE_LPT1", out.c_str(), 1);
  FILE* f = lpt_fopen(0);
  ASSERT_NE(f, nullptr);
  EXPECT_GE(fputs("TITLE\r\n", f), 0);
  EXPECT_EQ(fclose(f), 0);
  EXPECT_FALSE(lpt_is_open(0));
  EXPECT_EQ(slurp(out), "TITLE\r\n");

  setenv("ORVINDALE_LPT1", "/dev/full", 1);
  f = lpt_fopen(0);
  ASSERT_NE(f, nullptr);
  fputs("lost", f);
  EXPECT_NE(fclose(f), 0);
  EXPECT_EQ(g_crit, std::vector<int>{ENOSPC});
}

// Each failing target: the write fails with the right error, the program
// hears of it once through the critical-error hook, and the status byte
// turns to an I/O error for the rest of the job.
TEST_F(LptTest, WriteFailuresReachTheProgramOnce) {
  lpt_set_timeout_ms(300);
  struct Case {
    const char* target;
    int error;
  } cases[] = {
      {"/dev/full", ENOSPC},
      {"|exit 0", EPIPE},       // the command ends without reading
      {"|sleep 3", ETIMEDOUT},  // the command never reads
  };
  for (const auto& c : cases) {
    g_crit.clear();
    setenv("ORVINDALE_LPT1", c.target, 1);
    ASSERT_TRUE(lpt_open(0)) << c.target;
    if (c.error == EPIPE) usleep(100000);  // let it exit
    std::string big(1 << 20, '\x55');
    EXPECT_FALSE(lpt_write(0, big.data(), big.size())) << c.target;
    EXPECT_EQ(lpt_error(0), c.error) << c.target;
    EXPECT_FALSE(lpt_write(0, "\f", 1)) << c.target;
    EXPECT_EQ(errno, c.error) << c.target;
    uint8_t s = lpt_status(0);
    EXPECT_TRUE(s & kLptIoError) << c.target;
    EXPECT_EQ((s & kLptTimeout) != 0, c.error == ETIMEDOUT) << c.target;
    EXPECT_FALSE(lpt_close(0)) << c.target;
    EXPECT_EQ(g_crit, std::vector<int>{c.error}) << c.target;
  }
}

TEST_F(LptTest, FailingCommandFailsTheJob) {
  setenv("ORVINDALE_LPT1", "|cat >/dev/null; exit 3", 1);
  ASSERT_TRUE(lpt_open(0));
  EXPECT_TRUE(lpt_write(0, "data", 4));
  EXPECT_FALSE(lpt_close(0));
  EXPECT_EQ(lpt_error(0), EIO);
  EXPECT_EQ(g_crit, std::vector<int>{EIO});
}

TEST_F(LptTest, OpenFailureIsTheCallersToReport) {
  setenv("ORVINDALE_LPT1", "/dev/usb/lp9", 1);
  EXPECT_FALSE(lpt_open(0));
  EXPECT_FALSE(lpt_is_open(0));
  setenv("ORVINDALE_LPT1", path("no/dir/x.prn").c_str(), 1);
  EXPECT_FALSE(lpt_open(0));
  EXPECT_EQ(lpt_error(0), ENOENT);
  EXPECT_TRUE(g_crit.empty());
  // A missing device file is created by nobody.
  EXPECT_NE(access("/dev/usb/lp9", F_OK), 0);
}

}  // namespace
