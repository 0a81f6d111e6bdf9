#include "core/screen.h"

namespace core {

const char* const version_num = "1.50";
uint16_t screen_view = kTrackView;

int dflt_fh = 0, popup_fh = 0, keys_fh = 0, note_fh = 0, led_fh = 0, staff_note_fh = 0, clef_fh = 0;

char starting_dir[4096];
char dir_path[4096];
int16_t crit_err_flag = 0;

}  // namespace core
