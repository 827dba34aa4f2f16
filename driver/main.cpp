#include "console/console.h"
#include "driver/command_line.h"
#include "driver/main_loop.h"

int main(int argc, char** argv) {
  console::UsePlatform(console::SystemPlatform);
  driver::TakeCommandLine(argc, argv);
  driver::Run();
}
