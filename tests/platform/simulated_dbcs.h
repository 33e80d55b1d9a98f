// Makes the narrow helpers behave as on a Japanese system for one scope.
#pragma once

#include "platform/charset.h"

// Lead bytes 0x81-0x9F, as in Shift-JIS, where a trail byte may be '\' (0x5C).
class SimulatedDbcs {
 public:
  SimulatedDbcs() : saved_(dbcs_table) {
    dbcs_table.dbcs_mode = true;
    for (int b = 0x81; b <= 0x9F; b++) dbcs_table.is_lead[b] = true;
  }
  ~SimulatedDbcs() { dbcs_table = saved_; }

 private:
  DbcsTable saved_;
};
