// The transport state the tick and the foreground share.
#pragma once
#include <atomic>
#include <cstdint>

namespace engine {

// Bits of PLAY_RECORD.
enum : uint8_t {
  kPlaying = 1,
  kRecording = 2,
};
extern std::atomic<uint8_t> PLAY_RECORD;
extern std::atomic<uint8_t> METRO;

}  // namespace engine
