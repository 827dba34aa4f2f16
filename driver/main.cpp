#include "driver/command_line.h"
#include "driver/driver.h"

int main(int argc, char** argv) {
  driver::TakeCommandLine(argc, argv);
  driver::Run();
}
