#include "ui/dialog_scale.h"

#include "platform/text.h"

namespace {

// A factor that is no number keeps the size, as does a factor of 0, which
// would make the dialog vanish.
int factor_of(const char* text) {
  if (*text < '0' || *text > '9') return 100;
  int value = int(read_decimal(text));
  return value > 0 ? value : 100;
}

}  // namespace

bool parse_scale_factors(const char* text, int* x, int* y) {
  *x = *y = 100;
  const char* star = strchr(text, '*');
  if (!star) return false;
  *x = factor_of(text);
  *y = factor_of(star + 1);
  return *x != 100 || *y != 100;
}
