// A library that the tests preload into the program to slow one call of the
// C library: the moment of a race, made wide enough for a test to send a
// signal into it. MACHIN_SLOW_CALL names the call ("tcsetattr", "poll" for
// poll and ppoll, "kill" for a kill of the program itself by a stop signal,
// or "write" for a write to standard output of printable characters alone:
// the echo of keys); each such call pauses first (SlowCallMs), and writes 'p' to
// the FIFO MACHIN_SLOW_NOTES as its pause begins and 'd' once the call is
// done. MACHIN_FAILING_CALLS names calls that fail instead, as where the
// system cannot give their answer ("localtime_r", "gmtime_r", or both).
// MACHIN_FIXED_CLOCK ("SECONDS.NANOSECONDS") is what the wall clock
// (CLOCK_REALTIME) shows at every reading.
// Everything here may run in a signal handler: only calls that are
// async-signal-safe, and the real functions found before the program starts.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/posix/tests/child_process.h"

namespace {

using TcsetattrCall = int (*)(int, int, const struct termios*);
using PollCall = int (*)(struct pollfd*, nfds_t, int);
using PpollCall = int (*)(struct pollfd*, nfds_t, const struct timespec*, const sigset_t*);
using KillCall = int (*)(pid_t, int);
using WriteCall = ssize_t (*)(int, const void*, size_t);
using TimeCall = struct tm* (*)(const time_t*, struct tm*);
using ClockCall = int (*)(clockid_t, struct timespec*);

TcsetattrCall RealTcsetattr;
PollCall RealPoll;
PpollCall RealPpoll;
KillCall RealKill;
WriteCall RealWrite;
TimeCall RealLocaltime, RealGmtime;
ClockCall RealClockGettime;
bool SlowTcsetattr, SlowPoll, SlowKill, SlowWrite;
bool FailLocaltime, FailGmtime;
const char* Notes;
bool ClockFixed;
struct timespec FixedClock;

__attribute__((constructor)) void FindTheRealCalls() {
  RealTcsetattr = reinterpret_cast<TcsetattrCall>(dlsym(RTLD_NEXT, "tcsetattr"));
  RealPoll = reinterpret_cast<PollCall>(dlsym(RTLD_NEXT, "poll"));
  RealPpoll = reinterpret_cast<PpollCall>(dlsym(RTLD_NEXT, "ppoll"));
  RealKill = reinterpret_cast<KillCall>(dlsym(RTLD_NEXT, "kill"));
  RealWrite = reinterpret_cast<WriteCall>(dlsym(RTLD_NEXT, "write"));
  RealLocaltime = reinterpret_cast<TimeCall>(dlsym(RTLD_NEXT, "localtime_r"));
  RealGmtime = reinterpret_cast<TimeCall>(dlsym(RTLD_NEXT, "gmtime_r"));
  RealClockGettime = reinterpret_cast<ClockCall>(dlsym(RTLD_NEXT, "clock_gettime"));
  const char* call = std::getenv("MACHIN_SLOW_CALL");
  SlowTcsetattr = call && std::strcmp(call, "tcsetattr") == 0;
  SlowPoll = call && std::strcmp(call, "poll") == 0;
  SlowKill = call && std::strcmp(call, "kill") == 0;
  SlowWrite = call && std::strcmp(call, "write") == 0;
  Notes = std::getenv("MACHIN_SLOW_NOTES");
  const char* failing = std::getenv("MACHIN_FAILING_CALLS");
  FailLocaltime = failing && std::strstr(failing, "localtime_r");
  FailGmtime = failing && std::strstr(failing, "gmtime_r");
  const char* fixed = std::getenv("MACHIN_FIXED_CLOCK");
  char* fraction = nullptr;
  if (fixed) FixedClock.tv_sec = static_cast<time_t>(std::strtoll(fixed, &fraction, 10));
  if (fraction && *fraction == '.') {
    FixedClock.tv_nsec = std::strtol(fraction + 1, nullptr, 10);
    ClockFixed = true;
  }
}

void Tell(char what) {
  if (!Notes) return;
  int fd = open(Notes, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  ssize_t ignored = RealWrite(fd, &what, 1);
  (void)ignored;
  close(fd);
}

// The whole pause, whatever signals interrupt it.
void Pause() {
  int saved = errno;
  Tell('p');
  struct timespec until;
  clock_gettime(CLOCK_MONOTONIC, &until);
  until.tv_nsec += testing_support::SlowCallMs % 1000 * 1000000L;
  until.tv_sec += testing_support::SlowCallMs / 1000 + until.tv_nsec / 1000000000L;
  until.tv_nsec %= 1000000000L;
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
  errno = saved;
}

// The call's result, with the note that it is done.
int Done(int result) {
  int saved = errno;
  Tell('d');
  errno = saved;
  return result;
}

}  // namespace

extern "C" int tcsetattr(int fd, int when, const struct termios* settings) noexcept {
  if (!SlowTcsetattr) return RealTcsetattr(fd, when, settings);
  Pause();
  return Done(RealTcsetattr(fd, when, settings));
}

extern "C" int poll(struct pollfd* fds, nfds_t count, int timeoutMs) {
  if (!SlowPoll) return RealPoll(fds, count, timeoutMs);
  Pause();
  return Done(RealPoll(fds, count, timeoutMs));
}

extern "C" int ppoll(struct pollfd* fds, nfds_t count, const struct timespec* timeout,
                     const sigset_t* mask) {
  if (!SlowPoll) return RealPpoll(fds, count, timeout, mask);
  Pause();
  return Done(RealPpoll(fds, count, timeout, mask));
}

// The forms that a build with _FORTIFY_SOURCE calls where the compiler
// cannot see the array's size: the same calls, after the same check.
extern "C" int __poll_chk(struct pollfd* fds, nfds_t count, int timeoutMs, size_t fdsSize) {
  if (count > fdsSize / sizeof *fds) std::abort();
  return poll(fds, count, timeoutMs);
}

extern "C" int __ppoll_chk(struct pollfd* fds, nfds_t count, const struct timespec* timeout,
                           const sigset_t* mask, size_t fdsSize) {
  if (count > fdsSize / sizeof *fds) std::abort();
  return ppoll(fds, count, timeout, mask);
}

// Only the program's stop of itself: every other kill goes through at once.
extern "C" int kill(pid_t pid, int sig) noexcept {
  const bool stop = sig == SIGTSTP || sig == SIGTTIN || sig == SIGTTOU;
  if (!SlowKill || !stop || pid != getpid()) return RealKill(pid, sig);
  Pause();
  return Done(RealKill(pid, sig));
}

// Printable characters alone are the echo of keys: the clearing of the
// screen, the title, the prompt and the listing hold line ends or escapes.
bool IsEcho(int fd, const void* bytes, size_t size) {
  if (fd != STDOUT_FILENO) return false;
  const unsigned char* byte = static_cast<const unsigned char*>(bytes);
  for (size_t i = 0; i < size; i++) {
    if (byte[i] < 32 || byte[i] > 126) return false;
  }
  return true;
}

extern "C" ssize_t write(int fd, const void* bytes, size_t size) {
  if (!SlowWrite || !IsEcho(fd, bytes, size)) return RealWrite(fd, bytes, size);
  Pause();
  return Done(RealWrite(fd, bytes, size));
}

namespace {

// A call that fails leaves `into` alone, as the C library's does.
struct tm* FailedOr(bool fail, TimeCall real, const time_t* when, struct tm* into) {
  if (!fail) return real(when, into);
  errno = EOVERFLOW;
  return nullptr;
}

}  // namespace

extern "C" struct tm* localtime_r(const time_t* when, struct tm* into) noexcept {
  return FailedOr(FailLocaltime, RealLocaltime, when, into);
}

extern "C" struct tm* gmtime_r(const time_t* when, struct tm* into) noexcept {
  return FailedOr(FailGmtime, RealGmtime, when, into);
}

extern "C" int clock_gettime(clockid_t clock, struct timespec* now) noexcept {
  if (!ClockFixed || clock != CLOCK_REALTIME) return RealClockGettime(clock, now);
  *now = FixedClock;
  return 0;
}
