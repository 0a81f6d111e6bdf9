/*
 * Saves files in the background: write_behind and remove_behind queue jobs for one thread, which
 * writes each through a temporary file renamed into place, and finish_writes_behind waits until
 * the queue is empty. The rest locates the state directory, compares file times and reads the
 * autosave interval.
 */
#include "platform/backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/dos.h"

namespace platform {

namespace {

bool make_directories(const std::string& dir) {
  // Creates each prefix ending before a '/', then the whole path: '/a/b' makes '/a' then '/a/b'.
  // Existing parts are accepted, but the result must be a directory.
  for (size_t at = 1; at <= dir.size(); ++at) {
    if (at != dir.size() && dir[at] != '/') continue;
    std::string part = dir.substr(0, at);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return dos_is_directory(dir.c_str());
}

bool write_whole(const std::string& path, const std::vector<uint8_t>& bytes) {
  const std::string temp = path + ".part";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  // The rename happens only when every byte was written, synced and closed, so the target holds
  // either its old or its new whole content; otherwise the temporary file is removed.
  bool ok = done == bytes.size() && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (ok && ::rename(temp.c_str(), path.c_str()) == 0) return true;
  ::unlink(temp.c_str());
  return false;
}

// One thread takes the jobs in order; it is started by the first job and
// ended when the program ends.
class Writer {
 public:
  ~Writer() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  void add(std::string path, std::vector<uint8_t> bytes, bool remove) {
    std::lock_guard lock(mutex_);
    // A pending job for the same path takes the new bytes and kind in its queue place, so only the
    // latest counts; a job already taken is not matched.
    for (Job& j : jobs_) {
      if (j.path == path) {
        j.bytes = std::move(bytes);
        j.remove = remove;
        return;
      }
    }
    jobs_.push_back(Job{std::move(path), std::move(bytes), remove});
    if (!thread_.joinable()) thread_ = std::thread([this] { work(); });
    wake_.notify_all();
  }

  void finish() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return jobs_.empty() && !busy_; });
  }

 private:
  struct Job {
    std::string path;
    std::vector<uint8_t> bytes;
    bool remove;
  };

  void work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
      // On stop, queued jobs are still done; the thread ends only once the queue is empty.
      if (jobs_.empty()) return;
      Job job = std::move(jobs_.front());
      jobs_.pop_front();
      busy_ = true;
      lock.unlock();
      if (job.remove)
        ::unlink(job.path.c_str());
      else
        write_whole(job.path, job.bytes);
      lock.lock();
      busy_ = false;
      done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::deque<Job> jobs_;
  bool busy_ = false, stop_ = false;
  std::thread thread_;
};

Writer& writer() {
  static Writer w;
  return w;
}

}  // namespace

std::string state_directory(bool make) {
  std::string base;
  if (const char* s = std::getenv("XDG_STATE_HOME"); s && *s == '/')
    base = s;
  else
    base = std::string(home_directory()) + "/.local/state";
  std::string dir = base + "/orvindale";
  // With make false the path is returned unchecked; a failed creation gives an empty string.
  return !make || make_directories(dir) ? dir : "";
}

bool file_newer(const char* a, const char* b) {
  struct stat sa, sb;
  if (::stat(a, &sa) != 0) return false;
  // A missing a is never newer; a missing b always counts as older.
  if (::stat(b, &sb) != 0) return true;
  if (sa.st_mtim.tv_sec != sb.st_mtim.tv_sec) return sa.st_mtim.tv_sec > sb.st_mtim.tv_sec;
  return sa.st_mtim.tv_nsec > sb.st_mtim.tv_nsec;
}

int autosave_seconds() {
  if (const char* v = std::getenv("ORVINDALE_AUTOSAVE"); v && *v) {
    char* end = nullptr;
    long n = std::strtol(v, &end, 10);
    // The whole value must be a number from 1 to 86400; '90s' or '0' gives the default 60.
    if (*end == 0 && n >= 1 && n <= 24 * 3600) return int(n);
  }
  return 60;
}

void write_behind(std::string path, std::vector<uint8_t> bytes) {
  writer().add(std::move(path), std::move(bytes), false);
}

void finish_writes_behind() {
  writer().finish();
}

void remove_behind(const std::string& path) {
  writer().add(path, {}, true);
}

}  // namespace platform
