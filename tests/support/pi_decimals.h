#pragma once

#include <string>

namespace testing_support {

// Pi's first 2200 decimals, from the fixture file (checked by its own test
// against a spigot computation).
const std::string& PiDecimals();

}  // namespace testing_support

namespace testing_support {

// The digit listing for n places as rows of the 80-column screen: the first
// row begins "PI:=3.", every further one six blanks; a full row holds ten
// groups of five decimals, each with a blank, and the count of places.
std::string ExpectedListing(int n);

}  // namespace testing_support
