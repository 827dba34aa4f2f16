#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace testing_support {
namespace {

double Now() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void Decode(int waitStatus, ProgramEnd& end) {
  if (WIFEXITED(waitStatus)) end.Status = WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) end.Signal = WTERMSIG(waitStatus);
}

[[noreturn]] void ExecProgram() {
  signal(SIGPIPE, SIG_DFL);
  execl(MACHIN_PI_PROGRAM, MACHIN_PI_PROGRAM, static_cast<char*>(nullptr));
  _exit(127);
}

// Feeds `input` and collects `outFd` (when >= 0) until the child ends.
ProgramEnd Supervise(pid_t child, int inFd, int outFd, const std::string& input,
                     double seconds) {
  ProgramEnd end;
  size_t sent = 0;
  double deadline = Now() + seconds;
  if (input.empty()) {
    close(inFd);
    inFd = -1;
  }
  while (outFd >= 0 || inFd >= 0) {
    if (Now() > deadline) {
      end.TimedOut = true;
      kill(child, SIGKILL);
      break;
    }
    struct pollfd fds[2];
    int count = 0;
    if (outFd >= 0) fds[count++] = {outFd, POLLIN, 0};
    if (inFd >= 0) fds[count++] = {inFd, POLLOUT, 0};
    if (poll(fds, static_cast<nfds_t>(count), 100) <= 0) continue;
    for (int i = 0; i < count; i++) {
      if (fds[i].fd == outFd && fds[i].revents) {
        char buf[65536];
        ssize_t n = read(outFd, buf, sizeof buf);
        if (n > 0) {
          end.Output.append(buf, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
          close(outFd);
          outFd = -1;
        }
      } else if (fds[i].fd == inFd && fds[i].revents) {
        ssize_t n = write(inFd, input.data() + sent, input.size() - sent);
        if (n > 0) sent += static_cast<size_t>(n);
        if (n < 0 || sent == input.size()) {
          close(inFd);
          inFd = -1;
        }
      }
    }
  }
  if (inFd >= 0) close(inFd);
  if (outFd >= 0) close(outFd);
  int waitStatus = 0;
  while (waitpid(child, &waitStatus, WNOHANG) == 0) {
    if (Now() > deadline) {
      end.TimedOut = true;
      kill(child, SIGKILL);
    }
    usleep(2000);
  }
  Decode(waitStatus, end);
  return end;
}

}  // namespace

ProgramEnd RunPiped(const std::string& input, double seconds) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return {};
  pid_t child = fork();
  if (child == 0) {
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    close(in[0]), close(in[1]), close(out[0]), close(out[1]);
    ExecProgram();
  }
  close(in[0]);
  close(out[1]);
  signal(SIGPIPE, SIG_IGN);
  return Supervise(child, in[1], out[0], input, seconds);
}

ProgramEnd RunToFile(const std::string& input, const char* outputPath, double seconds) {
  int in[2];
  if (pipe(in) != 0) return {};
  pid_t child = fork();
  if (child == 0) {
    int fd = open(outputPath, O_WRONLY);
    dup2(in[0], STDIN_FILENO);
    dup2(fd, STDOUT_FILENO);
    close(in[0]), close(in[1]), close(fd);
    ExecProgram();
  }
  close(in[0]);
  signal(SIGPIPE, SIG_IGN);
  return Supervise(child, in[1], -1, input, seconds);
}

bool StartAtTerminal(Terminal& t) {
  struct winsize size = {25, 80, 0, 0};
  if (openpty(&t.Master, &t.Slave, nullptr, nullptr, &size) != 0) return false;
  tcgetattr(t.Slave, &t.Before);
  t.Child = fork();
  if (t.Child == 0) {
    close(t.Master);
    setsid();
    ioctl(t.Slave, TIOCSCTTY, 0);
    dup2(t.Slave, STDIN_FILENO);
    dup2(t.Slave, STDOUT_FILENO);
    dup2(t.Slave, STDERR_FILENO);
    if (t.Slave > STDERR_FILENO) close(t.Slave);
    ExecProgram();
  }
  return t.Child > 0;
}

namespace {

// Reads what is there within `waitMs`; false when nothing came.
bool ReadSome(Terminal& t, int waitMs) {
  struct pollfd fd = {t.Master, POLLIN, 0};
  if (poll(&fd, 1, waitMs) <= 0) return false;
  char buf[4096];
  ssize_t n = read(t.Master, buf, sizeof buf);
  if (n <= 0) return false;
  t.Screen.append(buf, static_cast<size_t>(n));
  return true;
}

}  // namespace

bool WaitForText(Terminal& t, const std::string& text, size_t from, double seconds) {
  double deadline = Now() + seconds;
  while (t.Screen.find(text, from) == std::string::npos) {
    if (Now() > deadline) return false;
    ReadSome(t, 50);
  }
  return true;
}

void Drain(Terminal& t, int quietMs) {
  while (ReadSome(t, quietMs)) {
  }
}

void SendKeys(Terminal& t, const std::string& keys) {
  ssize_t ignored = write(t.Master, keys.data(), keys.size());
  (void)ignored;
}

ProgramEnd WaitForEnd(Terminal& t, double seconds) {
  ProgramEnd end;
  double deadline = Now() + seconds;
  int waitStatus = 0;
  for (;;) {
    ReadSome(t, 20);
    pid_t done = waitpid(t.Child, &waitStatus, WNOHANG);
    if (done == t.Child) break;
    if (Now() > deadline) {
      end.TimedOut = true;
      kill(t.Child, SIGKILL);
      waitpid(t.Child, &waitStatus, 0);
      break;
    }
  }
  Drain(t, 50);
  t.Child = -1;
  end.Output = t.Screen;
  Decode(waitStatus, end);
  return end;
}

bool SettingsRestored(const Terminal& t) {
  struct termios now;
  if (tcgetattr(t.Slave, &now) != 0) return false;
  return now.c_iflag == t.Before.c_iflag && now.c_oflag == t.Before.c_oflag &&
         now.c_cflag == t.Before.c_cflag && now.c_lflag == t.Before.c_lflag &&
         std::memcmp(now.c_cc, t.Before.c_cc, sizeof now.c_cc) == 0;
}

void CloseTerminal(Terminal& t) {
  if (t.Child > 0) {
    kill(t.Child, SIGKILL);
    waitpid(t.Child, nullptr, 0);
  }
  if (t.Master >= 0) close(t.Master);
  if (t.Slave >= 0) close(t.Slave);
  t = Terminal{};
}

}  // namespace testing_support
