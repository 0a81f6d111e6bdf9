#include "ui/tracks.h"

namespace ui {

int16_t track_page_vpos = 1;

}  // namespace ui
