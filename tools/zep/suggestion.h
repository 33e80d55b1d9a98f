// "Did you mean ...": the nearest of the known words to a mistyped one.
#pragma once

#include <string>
#include <vector>

// The candidate closest to word by edit distance, when it is close enough to
// be a likely typing slip; empty otherwise.
std::string nearest_word(const std::string& word, const std::vector<std::string>& candidates);
