// The program driver's loop: start-up, the title, and the endless loop of
// passes.
#pragma once

namespace driver {

// Start-up, then passes until the console ends the program.
[[noreturn]] void Run();

}  // namespace driver
