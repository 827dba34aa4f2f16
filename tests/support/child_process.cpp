#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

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

char* const NoArguments[] = {const_cast<char*>(MACHIN_PI_PROGRAM), nullptr};

// `argv` is the program's argument vector, its own path first.
[[noreturn]] void ExecProgram(char* const* argv = NoArguments) {
  struct rlimit noCore = {0, 0};  // SIGQUIT's default action writes no core here
  setrlimit(RLIMIT_CORE, &noCore);
  signal(SIGPIPE, SIG_DFL);
  // The launcher's words (an emulator's, for a program built for another
  // machine), then the program and its arguments.
  char launcher[] = MACHIN_PI_LAUNCHER;
  char* words[64];
  int count = 0;
  for (char* word = strtok(launcher, " "); word != nullptr && count < 16;
       word = strtok(nullptr, " ")) {
    words[count++] = word;
  }
  for (; *argv != nullptr && count < 63; argv++) words[count++] = *argv;
  words[count] = nullptr;
  execvp(words[0], words);
  _exit(127);
}

// Starts the program with the given descriptors as its standard input and
// output (and error, when errFd >= 0), and no other descriptor of the test's
// open in it.
pid_t Spawn(int inFd, int outFd, int errFd = -1, char* const* argv = NoArguments) {
  pid_t child = fork();
  if (child == 0) {
    dup2(inFd, STDIN_FILENO);
    dup2(outFd, STDOUT_FILENO);
    if (errFd >= 0) dup2(errFd, STDERR_FILENO);
    for (int fd = STDERR_FILENO + 1; fd < 1024; fd++) close(fd);
    ExecProgram(argv);
  }
  return child;
}

// Waits for the child until `deadline`, then kills it.
void WaitUntil(pid_t child, double deadline, ProgramEnd& end) {
  int waitStatus = 0;
  while (waitpid(child, &waitStatus, WNOHANG) == 0) {
    if (Now() > deadline) {
      end.TimedOut = true;
      kill(child, SIGKILL);
    }
    usleep(2000);
  }
  Decode(waitStatus, end);
}

// Reads what `fd` has into `text`; closes it and sets it to -1 at its end.
void Collect(int& fd, std::string& text) {
  char buf[65536];
  ssize_t n = read(fd, buf, sizeof buf);
  if (n > 0) {
    text.append(buf, static_cast<size_t>(n));
  } else if (n == 0 || errno != EINTR) {
    close(fd);
    fd = -1;
  }
}

// Feeds `input` and collects `outFd` and `errFd` (each when >= 0) until the
// child ends.
ProgramEnd Supervise(pid_t child, int inFd, int outFd, const std::string& input, double seconds,
                     int errFd = -1) {
  ProgramEnd end;
  if (inFd >= 0) fcntl(inFd, F_SETFL, fcntl(inFd, F_GETFL) | O_NONBLOCK);
  size_t sent = 0;
  double deadline = Now() + seconds;
  if (input.empty()) {
    close(inFd);
    inFd = -1;
  }
  while (outFd >= 0 || errFd >= 0 || inFd >= 0) {
    if (Now() > deadline) {
      end.TimedOut = true;
      kill(child, SIGKILL);
      break;
    }
    struct pollfd fds[3];
    int count = 0;
    if (outFd >= 0) fds[count++] = {outFd, POLLIN, 0};
    if (errFd >= 0) fds[count++] = {errFd, POLLIN, 0};
    if (inFd >= 0) fds[count++] = {inFd, POLLOUT, 0};
    if (poll(fds, static_cast<nfds_t>(count), 100) <= 0) continue;
    for (int i = 0; i < count; i++) {
      if (fds[i].fd == outFd && fds[i].revents) {
        Collect(outFd, end.Output);
      } else if (fds[i].fd == errFd && fds[i].revents) {
        Collect(errFd, end.Errors);
      } else if (fds[i].fd == inFd && fds[i].revents) {
        ssize_t n = write(inFd, input.data() + sent, input.size() - sent);
        if (n > 0) sent += static_cast<size_t>(n);
        if ((n < 0 && errno != EAGAIN && errno != EINTR) || sent == input.size()) {
          close(inFd);
          inFd = -1;
        }
      }
    }
  }
  if (inFd >= 0) close(inFd);
  if (outFd >= 0) close(outFd);
  if (errFd >= 0) close(errFd);
  WaitUntil(child, deadline, end);
  return end;
}

}  // namespace

ProgramEnd RunPiped(const std::string& input, double seconds) {
  PipedProgram p;
  if (!StartPiped(p)) return {};
  return Supervise(p.Child, p.In, p.Out, input, seconds);
}

ProgramEnd RunWithArguments(const std::vector<std::string>& args, const std::string& input,
                            const char* outputPath, double seconds) {
  std::vector<char*> argv = {const_cast<char*>(MACHIN_PI_PROGRAM)};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(err) != 0) return {};
  if (outputPath) {
    out[0] = -1;
    out[1] = open(outputPath, O_WRONLY | O_NOCTTY);
  } else if (pipe(out) != 0) {
    return {};
  }
  pid_t child = Spawn(in[0], out[1], err[1], argv.data());
  close(in[0]);
  close(out[1]);
  close(err[1]);
  signal(SIGPIPE, SIG_IGN);
  return Supervise(child, in[1], out[0], input, seconds, err[0]);
}

ProgramEnd RunToFile(const std::string& input, const char* outputPath, double seconds) {
  int in[2];
  if (pipe(in) != 0) return {};
  int fd = open(outputPath, O_WRONLY);
  pid_t child = Spawn(in[0], fd);
  close(fd);
  close(in[0]);
  signal(SIGPIPE, SIG_IGN);
  return Supervise(child, in[1], -1, input, seconds);
}

ProgramEnd RunWithReaderLeaving(const std::string& input, size_t bytes, double seconds) {
  char path[] = "/tmp/machin-pi-input-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return {};
  ssize_t written = write(fd, input.data(), input.size());
  (void)written;
  lseek(fd, 0, SEEK_SET);
  unlink(path);
  int out[2];
  if (pipe(out) != 0) return {};
  pid_t child = Spawn(fd, out[1]);
  close(fd);
  close(out[1]);
  ProgramEnd end;
  double deadline = Now() + seconds;
  while (end.Output.size() < bytes && Now() < deadline) {
    struct pollfd pfd = {out[0], POLLIN, 0};
    if (poll(&pfd, 1, 100) <= 0) continue;
    char buf[256];
    ssize_t n = read(out[0], buf, std::min(sizeof buf, bytes - end.Output.size()));
    if (n <= 0) break;
    end.Output.append(buf, static_cast<size_t>(n));
  }
  close(out[0]);  // the reader goes away
  WaitUntil(child, deadline, end);
  return end;
}

bool StartPiped(PipedProgram& p) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return false;
  p.Child = Spawn(in[0], out[1]);
  close(in[0]);
  close(out[1]);
  signal(SIGPIPE, SIG_IGN);
  p.In = in[1];
  p.Out = out[0];
  fcntl(p.In, F_SETFL, fcntl(p.In, F_GETFL) | O_NONBLOCK);
  return p.Child > 0;
}

namespace {

size_t Occurrences(const std::string& text, const std::string& what, size_t from) {
  size_t count = 0;
  for (size_t at = text.find(what, from); at != std::string::npos; at = text.find(what, at + 1)) {
    count++;
  }
  return count;
}

}  // namespace

bool Exchange(PipedProgram& p, const std::string& input, const std::string& text, size_t count,
              double seconds) {
  double deadline = Now() + seconds;
  size_t sent = 0;
  const size_t from = p.Output.size();
  while (sent < input.size() || Occurrences(p.Output, text, from) < count) {
    if (Now() > deadline) return false;
    struct pollfd fds[2] = {{p.Out, POLLIN, 0}, {p.In, POLLOUT, 0}};
    if (poll(fds, sent < input.size() ? 2 : 1, 100) <= 0) continue;
    if (fds[0].revents) {
      char buf[65536];
      ssize_t n = read(p.Out, buf, sizeof buf);
      if (n <= 0) return Occurrences(p.Output, text, from) >= count && sent == input.size();
      p.Output.append(buf, static_cast<size_t>(n));
    }
    if (sent < input.size() && fds[1].revents) {
      ssize_t n = write(p.In, input.data() + sent, input.size() - sent);
      if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
      if (n > 0) sent += static_cast<size_t>(n);
    }
  }
  return true;
}

ProgramEnd Finish(PipedProgram& p, double seconds) {
  ProgramEnd end = Supervise(p.Child, p.In, p.Out, "", seconds);
  end.Output = p.Output + end.Output;
  p = PipedProgram{};
  return end;
}

long StatusKb(pid_t pid, const char* field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string name;
  long value;
  while (status >> name) {
    if (name == std::string(field) + ":" && status >> value) return value;
  }
  return -1;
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
