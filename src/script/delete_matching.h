// The Delete command: files and folders in the destination matching a mask,
// before extraction; a file in use is renamed and deleted at the next restart.
#pragma once

#include "platform/base.h"

// Whether a wildcard value may not touch folders in this current folder: a
// drive or share root (or anything that short) never loses folders by wildcard.
bool folders_protected(const char* current_folder, const char* value);

// The Delete command in PASS_CLEANUP, relative to the current folder.
void delete_matching(const char* value);
