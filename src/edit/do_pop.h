// The dialog commands that set the now, from and thru times.
#pragma once

namespace edit {

void do_set_from_time();
void do_set_thru_time();
void do_get_now_time();

}  // namespace edit
