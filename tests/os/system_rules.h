// What the system beneath a backend enforces by itself, asked without the
// backend, for rules a test would otherwise expect of every system.
#pragma once

// Whether this user is refused writing to, or truncating, a read-only file.
// Windows refuses everybody; Wine running as root lets root through.
bool read_only_files_refuse_writers();
