#include "tests/support/console_seam.h"

#include "console/console.h"

namespace testing_support {
namespace {

std::string* Captured;

struct Ended {
  int Status;
};

void Capture(const char* bytes, size_t size) {
  Captured->append(bytes, size);
}
void End(int status) {
  throw Ended{status};
}

}  // namespace

SeamRun RunOnSeam(const std::string& input, const std::function<void()>& body) {
  SeamRun run;
  Captured = &run.Screen;
  console::UseSeam({input.data(), input.size(), Capture, End});
  try {
    body();
    console::CheckIO();  // hands over what the body left in the buffer
  } catch (const Ended& ended) {
    run.Status = ended.Status;
  }
  Captured = nullptr;
  return run;
}

}  // namespace testing_support
