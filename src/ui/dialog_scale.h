// A dialog's size factors from its translation: "x*y" in percent.
#pragma once

// Reads the leading digits on each side of the '*'; a side without digits
// means 100. Without a '*' both are 100. True when either differs from 100.
bool parse_scale_factors(const char* text, int* x, int* y);
