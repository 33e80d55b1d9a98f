#include "script/settings.h"

ScriptSettings script_settings;
