/*
 * Holds the single global settings object, and resets it after freeing its two heap texts.
 */
#include "script/settings.h"

#include "platform/memory.h"

ScriptSettings script_settings;

void reset_script_settings() {
  mem_free(script_settings.script_text);
  mem_free(script_settings.license_text);
  script_settings = ScriptSettings();
}
