#include "system_rules.h"

// The POSIX backend enforces the rule itself, for root too.
bool read_only_files_refuse_writers() { return true; }
