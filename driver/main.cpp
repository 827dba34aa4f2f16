#include "console/platform.h"
#include "driver/command_line.h"
#include "driver/driver.h"

int main(int argc, char** argv) {
  console::UsePlatform(console::SystemPlatform);
  driver::TakeCommandLine(argc, argv);
  driver::Run();
}
