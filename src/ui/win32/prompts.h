// The prompts that ask the user on behalf of the extraction, owned by the
// start dialog. A prompt that could not be shown counts as Cancel (No for
// the replace question).
#pragma once

#include "platform/user_ops.h"
#include "ui/win32/windows_api.h"

// 1 with the password in out (PASSWORD_SIZE), 0 when refused.
int ask_password_dialog(char* out, const char* file_name);
// 1 with the (possibly edited) volume name in name (NAME_SIZE), 0 on Cancel.
int ask_next_volume_dialog(char* name);
ReplaceAnswer ask_replace_dialog(char* name, u32 size, u32 dos_time);

// The end of a prompt that asks for one text: OK copies control id into out
// (size bytes) and ends the dialog with 1, Cancel ends it with 0. TRUE when
// the command was one of them.
BOOL answer_text_prompt(HWND dialog, WPARAM wparam, int id, char* out, int size);
