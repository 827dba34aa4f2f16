// The command line: --help and --version answer and end the program; any
// other argument is refused. The first argument decides.
#pragma once

namespace driver {

// Returns only when there is no argument; then the program is the
// interactive one.
void TakeCommandLine(int argc, char** argv);

}  // namespace driver
