// Message texts by string-table id, and their translation.
#pragma once

#include "platform/base.h"
#include "platform/message_id.h"

// The translated text of a string-table entry, in one of eight rotating
// 256-byte buffers: a result is valid until eight further calls.
const char* load_message(int id);
// The line a front end shows for a report: the text of id formatted with
// argument, into out (FORMAT_LIMIT bytes). False when the text is empty.
bool format_message(char* out, MessageId id, const char* argument);

// Reads the translation block "***messages**" from the program file, if any,
// by its wide name where there is one (see use_wide_name).
void load_translations(const char* module_path, const wchar* module_wide_path);
void free_translations();
// Writes the translation of source (or source itself) into out (256 bytes).
// type is 's' for string-table texts and '$' for dialog texts.
void translate_text(const char* source, char* out, const char* context, char type);
bool translations_right_to_left();
