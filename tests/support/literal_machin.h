// Machin's formula as the plain composition of the five register operations,
// one pass per operation: the reference that the engine's fast paths match.
#pragma once

namespace testing_support {

void LiteralComputePi();

}  // namespace testing_support
