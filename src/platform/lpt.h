// The printer ports LPT1 and LPT2 on the host.
//
// ORVINDALE_LPT1 / ORVINDALE_LPT2 name where a port's output goes:
//   - a device such as /dev/usb/lp0 or /dev/lp0 (any character device or
//     FIFO), opened for writing;
//   - a file, created or emptied when a print job starts: each job
//     replaces what the previous one left;
//   - a file ending in ".pdf" or ".png": a document (platform/printdoc.h)
//     that takes the printer drivers' bands as pictures (lpt_band) and a
//     form feed as the end of a page; other bytes written to it are
//     printer commands and text, and are left out. It appears under its
//     name only when the job ends well;
//   - a command when the value starts with '|' ("|lp", "|lpr -P laser"),
//     run by /bin/sh with the job on its standard input. The command is the
//     user's own setting, so the shell's redirections and pipes are theirs
//     to use; the command's standard output and error are the program's.
// Unset or empty: /dev/usb/lp0, else /dev/lp0 when one of them exists;
// otherwise the port has no printer and is never ready.
//
// A job is everything written between the first lpt_open of a port and
// its last lpt_close: several users (the program's own writes to the port
// device and the toolkit's printer drivers) can share one job and their
// bytes arrive in the order written.
//
// Write failures (EIO, ENOSPC, EPIPE from a command that went away, a
// device that vanished, ETIMEDOUT when the printer takes nothing for the
// time-out) reach the program through the critical-error hook of the DOS
// layer, once per job; later calls in the same job fail quietly with the
// same error. Nothing here blocks for longer than the time-out.
//
// Foreground only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

inline constexpr int kLptPorts = 2;

// BIOS printer status bits.
enum : uint8_t {
  kLptTimeout = 0x01,
  kLptIoError = 0x08,
  kLptSelected = 0x10,
  kLptPaperOut = 0x20,
  kLptAck = 0x40,
  kLptNotBusy = 0x80,
  kLptReady = kLptNotBusy | kLptSelected,
};

// "LPT1" -> 0, "LPT2" -> 1, "PRN" -> 0, in any case and with an optional
// trailing ':'; anything else -> -1.
int lpt_port_of(const char* name);

enum class LptKind { none, device, file, command, document };
struct LptTarget {
  LptKind kind = LptKind::none;
  std::string where;  // the path, or the command without its '|'
};
// Where port 0 or 1 prints now, from the environment.
LptTarget lpt_target(int port);

// The BIOS status byte of the port: kLptReady when a job could start now
// (device present and writable, the file's folder writable, a command
// configured) and, for a printer device that reports its lines, what the
// printer says (paper out, off line, busy). kLptIoError with not-busy and
// selected clear when there is nothing to print on. A job that has failed
// shows kLptIoError (and kLptTimeout after a time-out).
uint8_t lpt_status(int port);

// Starts the port's job or joins the open one. False with errno set (and
// lpt_error) when the target cannot be opened. Opening is not printing
// yet: the hook is not called, the caller reports the failure.
bool lpt_open(int port);
// Writes all of `n` bytes to the open job, or fails (false).
bool lpt_write(int port, const void* data, size_t n);
// Leaves the job; the last user ends it: the device or file is closed, a
// command gets end of input and is waited for (up to the time-out; one
// that failed is stopped). False when the job failed at any point, the
// file could not be written out, or the command exited with a failure.
bool lpt_close(int port);
bool lpt_is_open(int port);
// Whether the open job is a document, which takes bands rather than bytes.
bool lpt_job_is_document(int port);
// Adds a band to the open document job (see PrintDoc::band); false, after
// the critical-error hook, when the document could not take it.
bool lpt_band(int port, const uint8_t* bits, int width, int height, int stride, int hdpi, int vdpi);
// errno of the port's last failure, 0 when none since its job started.
int lpt_error(int port);

// A stdio stream on the port: opens (joins) the job, and fclose leaves it.
// A failed write reaches the critical-error hook at once; the stream itself
// shows it as a failed fclose, with errno set.
FILE* lpt_fopen(int port);

// How long a write may wait for the printer to take anything, and how long
// the end of a job waits for a command. 30 s unless changed.
void lpt_set_timeout_ms(int ms);

}  // namespace platform
