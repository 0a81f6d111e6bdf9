#include "engine/ctimer.h"

namespace engine {

std::atomic<uint8_t> PLAY_RECORD{0};
std::atomic<uint8_t> METRO{0};

}  // namespace engine
