// Matching archived names against extraction masks.
#pragma once

// A mask naming a folder matches everything below it; names whose name part
// begins with "__zep_" never match.
bool mask_matches(const char* mask, const char* name);
// '*' and '?' wildcards, case-insensitive, with the dot rules of DOS masks.
bool wildcard_match(const char* mask, const char* name);
