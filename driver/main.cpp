#include "driver/driver.h"

int main() {
  driver::Run();
}
