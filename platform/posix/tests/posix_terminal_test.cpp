// The POSIX terminal behind the console: the system's clock, and the
// settings put back even where the program's own stack has run out.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <ctime>
#include <vector>

#include "console/console.h"
#include "console/platform.h"
#include "platform/posix/tests/child_process.h"

namespace {

// Each frame keeps bytes of its own, so the calls never end short of the
// stack's limit.
int Deeper(int depth) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(depth);
  return depth < 0 ? 0 : Deeper(depth + 1) + frame[0];
}

// The system's clock against the test's own reading of the local time, taken
// before and after: a second may begin between them, so either will do. The
// test reads the clock the program reads (time() may take a coarser one, a
// tick behind).
TEST(SystemPlatform, GivesTheLocalTimeOfDay) {
  auto localNow = [] {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm local;
    localtime_r(&now.tv_sec, &local);
    return std::vector<int>{local.tm_hour, local.tm_min, local.tm_sec};
  };
  console::UsePlatform(console::SystemPlatform);
  const std::vector<int> before = localNow();
  console::TimeOfDay now;
  console::ReadClock(now);
  const std::vector<int> after = localNow();
  const std::vector<int> shown = {now.Hour, now.Minute, now.Second};
  EXPECT_TRUE(shown == before || shown == after)
      << now.Hour << ":" << now.Minute << ":" << now.Second << " against " << before[0] << ":"
      << before[1] << ":" << before[2];
  EXPECT_GE(now.Hundredth, 0);
  EXPECT_LE(now.Hundredth, 99);
}

// The handlers run on a stack of their own: a stack overflow still puts the
// terminal's settings back, then ends by SIGSEGV.
TEST(SystemPlatform, AStackOverflowStillPutsTheSettingsBack) {
  int master, slave;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  struct termios before;
  tcgetattr(slave, &before);
  pid_t child = fork();
  if (child == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    struct rlimit stack = {1 << 20, 1 << 20}, noCore = {0, 0};
    setrlimit(RLIMIT_STACK, &stack);
    setrlimit(RLIMIT_CORE, &noCore);
    signal(SIGSEGV, SIG_DFL);
    console::UsePlatform(console::SystemPlatform);
    console::SetUpConsole();
    _exit(Deeper(1));
  }
  int status = 0;
  for (int waited = 0; waitpid(child, &status, WNOHANG) == 0; waited++) {
    if (waited == 2000) kill(child, SIGKILL);  // twenty seconds
    usleep(10000);
  }
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
  struct termios after;
  tcgetattr(slave, &after);
  EXPECT_TRUE(testing_support::SameSettings(after, before));
  close(master);
  close(slave);
}

}  // namespace
