#pragma once

#include "jet/rows/value.h"

namespace morvik {

// A field's value as the record access layer passes it: null or a value of the
// field's type, exact for currency and decimal numbers.
using DbValue = jet::Value;

}  // namespace morvik
