// Machin's formula as the plain composition of the five register operations,
// one pass per operation: the reference that the engine's fast paths match.
#pragma once

#include "engine/digit_register.h"

namespace testing_support {

void LiteralComputePi();
// The final difference as the engine first had it, borrow by borrow.
void LiteralFinalDifference(engine::DigitRegister& reg, const engine::DigitRegister& minuend);

}  // namespace testing_support
