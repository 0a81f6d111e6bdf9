// The field callbacks and the one-field dialogs through which the views ask
// for a name, a value from a list or a time.
#pragma once
#include <cstdint>

#include "ui/getflip.h"

namespace ui {

struct popup_item;

// Character checks: 1 takes the typed character, -1 refuses it with a beep.
// (A time field's check is store::edit_time_loop_exit.)
int edit_number_loop_exit(const char* typed);    // digits
int edit_filename_loop_exit(const char* typed);  // a file name without extension
// A Linux file name, its extension typed or not: any printable character
// but the separators and the wildcards.
int edit_long_name_loop_exit(const char* typed);
int edit_path_loop_exit(const char* typed);  // a directory path

// Leaving checks: 1 lets the user leave the field, -1 keeps him in it.
// A time: rewritten in its standard form (the text holds item->width + 1
// bytes, at least 12).
int edit_event_time(char* text, popup_item* item);
// A value of the item's choice list; a choice is rewritten as the list
// spells it, a "-" as the value it stands for.
int edit_flip_field(char* text, popup_item* item);

// "Enter Text": on OK the buffer (width + 1 bytes) holds the new text.
// Returns the dialog's result.
int16_t do_get_text_field(char* buffer, int width, const char* label);
// "Enter Text" with a value of a list: on OK a value in the list replaces
// the text (which holds width + 1 bytes, at least 4). Returns 1 when the
// text was replaced, else 0.
int16_t do_get_text_flip_field(char* text, flip_list_t list, int count, int width,
                               const char* label);
// "Enter Time": 1 when a time was entered that differs from the text,
// which then holds its standard form (12 bytes); -1 when cancelled or
// unchanged.
int16_t do_get_time_field(char* text, int width, const char* label);

}  // namespace ui
