// The text viewer's conversions between plain text and HTML, used to build
// the browser's document and, where no browser runs, the plain-text fallback.
#pragma once

#include "platform/base.h"

// True when a '<' is followed by '/' and a '>' stands 2 to 19 characters
// after the '<': the mark of a closing tag.
bool looks_like_html(const char* text);
// In place, for a buffer of at least length * 6 + 256 bytes: a style line
// first, runs of blank lines as "<br>", runs of blanks as "&nbsp;".
void plain_to_html(char* text);
// A new heap string (null without memory): tags dropped, "</p>" and "<br>"
// as line breaks, styles skipped; for HTML input (is_html) line breaks become
// blanks and entities are dropped. A blank never follows a blank.
char* html_to_plain(const char* text, bool is_html);
// The fallback's text for a viewer: text made HTML when it is not, then
// plain again. A new heap string or null.
char* fallback_text(const char* text);
