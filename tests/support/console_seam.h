// Runs console code on input from memory, capturing what it writes and how
// the program would have ended.
#pragma once

#include <functional>
#include <string>

namespace testing_support {

struct SeamRun {
  std::string Screen;  // everything written, as the transcript would hold it
  int Status = -1;     // exit status, or -1 when the code returned normally
};

// Feeds `input` to the console, calls `body`, and stops at the console's end.
SeamRun RunOnSeam(const std::string& input, const std::function<void()>& body);

}  // namespace testing_support
