// The console's platform on a POSIX system: standard input and output, the
// settings of the terminal, the signals, the clock, and the faults of the
// platform. The one file of the program that knows about them; a port to
// another system is a file of its own that fills the same table.
//
// Settings. When standard input is a terminal (open for reading), SetUp saves
// its settings, the user's, and switches it to the console's own mode, made
// from them whatever they are:
//   c_lflag  ICANON, ECHO, EXTPROC off (the line editor echoes, and the kernel
//            does its signal processing); ISIG, NOFLSH on
//   c_iflag  IXON, ICRNL, INLCR, IGNCR, ISTRIP, IUCLC off (keys arrive as typed)
//   c_oflag  OPOST, ONLCR on ('\n' ends a row); OLCUC, OCRNL, ONOCR, ONLRET,
//            fill and delays off
//   c_cc     VMIN 1, VTIME 0; VINTR Ctrl-C, so Ctrl-C raises SIGINT; VQUIT and
//            VSUSP (and VDSUSP) disabled, so Ctrl-\ and Ctrl-Z are keys
// A terminal that is not the program's controlling terminal (a session of
// its own, as under setsid) has no foreground group for a key to signal:
// there ISIG is off and byte 3 read from it is Ctrl-C.
// The terminal is changed only while the program is in its foreground process
// group, and the user's settings are put back, exactly, on every way out:
// from the background too, where they are still exactly the console's mode
// (a script that started the program ended, and its shell took the terminal
// back) and no other process holds that mode, as a second copy in the
// foreground does (a read lock on the terminal, opened anew, held while the
// mode is set); each wait for a key looks once a second where the program
// stands.
//
// Signals. SIGINT is Ctrl-Break: its handler notes it and writes a byte to a
// pipe that every wait for input watches, so a Ctrl-C just before the wait is
// not lost; where no descriptor is free for the pipe, the wait keeps SIGINT
// blocked but inside ppoll itself. SIGTSTP, SIGTTIN and SIGTTOU put the user's
// settings back, then stop the program by their default action, raised before
// the settings go back so that a SIGCONT meanwhile cancels it; when it goes
// on, the settings it finds are the user's (unless they are the console's
// mode) and the console's mode is set again in the foreground, where a line
// open is shown again after any SIGCONT (a SIGSTOP's too). Every other signal whose default action
// ends the program puts the settings back and then ends it by that signal.
// SIGPIPE and SIGXFSZ are ignored, so that a failed write comes back as an
// error. A signal ignored at the start stays ignored. The handlers run on a
// stack of their own, with every handled signal blocked (but SIGCONT, while
// the stop's handler raises the stop); the console blocks them too around its
// own changes of the terminal and of the saved settings. A processor-time
// limit whose soft value is its hard one is lowered by a second, so that
// SIGXCPU comes before SIGKILL.
//
// Descriptors. The console's own (the pipe, the terminal opened anew for its
// lock) are moved to 3 or above and closed on exec, so they never take the
// place of a closed standard stream: standard input closed is the end of
// input, standard output closed a failed write. A descriptor left
// non-blocking is waited on with poll, never retried in a loop; a
// non-blocking input is read before each wait, since poll reports nothing for
// a FIFO that never had a writer, whose read is the end of input.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/platform.h"

namespace console {
namespace {

constexpr int ForegroundCheckMs =
    1000;  // at a terminal, a look this often where the program stands
constexpr unsigned char CtrlC = 3;

bool Looked;                       // the standard streams have been looked at
bool InputReadable;                // standard input is open for reading
bool InTty, OutTty;                // the streams are terminals (input: a readable one)
bool NoJobControl;                 // the input terminal is not the controlling one
struct termios UserMode;           // the user's settings, put back on every way out
struct termios OwnMode;            // the console's mode, made from UserMode
volatile sig_atomic_t UserSaved;   // UserMode holds settings saved whole
volatile sig_atomic_t ModeSet;     // the terminal is in OwnMode, set by us
volatile sig_atomic_t Break;       // Ctrl-C seen, acted on at the next chance
bool BreakAhead;                   // byte 3 read without job control: noted at the next Read
int WakeRead = -1;                 // the SIGINT handler writes a byte to WakeWrite,
int WakeWrite = -1;                //   so that the wait sees a Ctrl-C just before it
int ModeLock = -1;                 // the terminal opened anew, locked while the mode is set
bool WritesPrepared;               // SIGPIPE and SIGXFSZ ignored, writes fail with errors
bool PipeIgnoredAtStart;           // then a broken pipe ends with status 1, not by SIGPIPE
sigset_t Handled;                  // every signal with a handler of ours
pid_t OwnPid;                      // the program's, for the stops it raises
alignas(16) char AltStack[65536];  // the handlers' stack, so a stack overflow still restores

// A stop that lands while a line is open, from the first wait for its keys
// until a read hands over its line end, shows the line again once the
// program is back in the foreground after it.
volatile sig_atomic_t LineOpen;    // the bytes read so far end inside a line
volatile sig_atomic_t StopInLine;  // a stop was raised while the line was open
volatile sig_atomic_t LineToShow;  // and the program has gone on after it

// While the stop's handler raises the stop, Continued only notes a SIGCONT.
volatile sig_atomic_t InStop;
volatile sig_atomic_t ContinuedMeanwhile;
// A SIGCONT that took away the stop the handler raised, before it stopped:
// the program never stopped, and shows nothing again for it.
volatile sig_atomic_t ContinuedBeforeTheStop;

void LookAtStreams() {
  if (Looked) return;
  Looked = true;
  int flags = fcntl(STDIN_FILENO, F_GETFL);
  InputReadable = flags >= 0 && (flags & O_ACCMODE) != O_WRONLY;
  InTty = InputReadable && isatty(STDIN_FILENO);
  OutTty = isatty(STDOUT_FILENO);
}

// Where tcgetpgrp fails with ENOTTY there is no job control: the foreground.
bool InForeground() {
  pid_t group = tcgetpgrp(STDIN_FILENO);
  if (group < 0) return errno == ENOTTY;
  return group == getpgrp();
}

struct termios MakeOwnMode(const struct termios& user) {
  struct termios mode = user;
  mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
#ifdef EXTPROC
  mode.c_lflag &= ~static_cast<tcflag_t>(EXTPROC);
#endif
  mode.c_lflag |= NOFLSH;
  if (NoJobControl) {
    mode.c_lflag &= ~static_cast<tcflag_t>(ISIG);  // no group to signal: byte 3 is read
  } else {
    mode.c_lflag |= ISIG;
  }
  mode.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
#ifdef IUCLC
  mode.c_iflag &= ~static_cast<tcflag_t>(IUCLC);
#endif
  mode.c_oflag |= OPOST | ONLCR;
  mode.c_oflag &= ~static_cast<tcflag_t>(OCRNL | ONOCR | ONLRET | OFILL | NLDLY | CRDLY | TABDLY |
                                         BSDLY | VTDLY | FFDLY);
#ifdef OLCUC
  mode.c_oflag &= ~static_cast<tcflag_t>(OLCUC);
#endif
#ifdef OFDEL
  mode.c_oflag &= ~static_cast<tcflag_t>(OFDEL);
#endif
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  mode.c_cc[VINTR] = CtrlC;
  mode.c_cc[VQUIT] = _POSIX_VDISABLE;
  mode.c_cc[VSUSP] = _POSIX_VDISABLE;
#ifdef VDSUSP
  mode.c_cc[VDSUSP] = _POSIX_VDISABLE;
#endif
  return mode;
}

bool SameSettings(const struct termios& a, const struct termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Settings that are a console's mode already: making one from them changes nothing.
bool IsOwnMode(const struct termios& settings) {
  return SameSettings(MakeOwnMode(settings), settings);
}

void SetSettings(const struct termios& settings) {
  while (tcsetattr(STDIN_FILENO, TCSANOW, &settings) != 0 && errno == EINTR) {
  }
}

// Another copy's mode on the same terminal is the console's mode too: a copy
// holds a read lock on the terminal while it has set its mode, through a
// descriptor of its own (so the lock is on the terminal itself, whatever path
// standard input was opened by), and the kernel drops it with the process.
// The look outside the foreground leaves a mode alone that another process
// holds so. Without a descriptor there is no lock, and none is seen.
// A lock of `type` on the whole terminal, as fcntl takes it.
struct flock WholeTerminal(short type) {
  struct flock lock;
  std::memset(&lock, 0, sizeof lock);
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return lock;
}

void LockMode(short type) {
  if (ModeLock < 0) return;
  struct flock lock = WholeTerminal(type);
  while (fcntl(ModeLock, F_SETLK, &lock) != 0 && errno == EINTR) {
  }
}

// Whether another process holds a lock that a write lock would conflict with.
bool ModeHeldByAnother() {
  if (ModeLock < 0) return false;
  struct flock lock = WholeTerminal(F_WRLCK);
  return fcntl(ModeLock, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

// These run with the handled signals blocked, in a handler or not. SIGTTOU
// is then blocked (or ignored from the start), so the system lets a change of
// the settings through from the background too.
void SetOwnMode() {
  if (!UserSaved || !InForeground()) return;
  LockMode(F_RDLCK);  // first, so that no look elsewhere finds the mode unheld
  SetSettings(OwnMode);
  ModeSet = 1;
}

// Settings that the console's mode left behind: the mode itself, or the mode
// with ICANON and ECHO on again, as zsh's line editor keeps it for the
// commands it runs.
bool LeftByTheConsole(const struct termios& found) {
  constexpr tcflag_t Editing = ICANON | ECHO;
  struct termios mode = found;
  mode.c_lflag = (found.c_lflag & ~Editing) | (OwnMode.c_lflag & Editing);
  return SameSettings(mode, OwnMode);
}

// Outside the foreground the terminal is the shell's again; settings that
// the console's mode left behind are the program's to put back, any other
// the shell's own, and so is the mode of another copy that holds it. Outside,
// this is asked at every look, whether or not the program set its mode last:
// a shell's line editor that took the terminal back in the console's mode
// keeps it as the mode to run each command in, and the program finds it
// there again when the next command runs.
void PutUserModeBack() {
  if (!UserSaved) return;
  struct termios found;
  if (InForeground() ? ModeSet
                     : tcgetattr(STDIN_FILENO, &found) == 0 && LeftByTheConsole(found) &&
                           !ModeHeldByAnother()) {
    SetSettings(UserMode);
  }
  ModeSet = 0;
  LockMode(F_UNLCK);
}

// After a stop, and on SIGCONT.
void GoOn() {
  if (!UserSaved) return;
  struct termios found;
  if (tcgetattr(STDIN_FILENO, &found) == 0 && !IsOwnMode(found)) {
    UserMode = found;
    OwnMode = MakeOwnMode(found);
  }
  SetOwnMode();
}

void BlockHandled(sigset_t* old) {
  sigprocmask(SIG_BLOCK, &Handled, old);
}

void Unblock(const sigset_t* old) {
  sigprocmask(SIG_SETMASK, old, nullptr);
}

void MaskOnly(int how, int sig, sigset_t* old = nullptr) {
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(how, &only, old);
}

bool IsPending(int sig) {
  sigset_t pending;
  return sigpending(&pending) == 0 && sigismember(&pending, sig) == 1;
}

bool IsIgnoring(const struct sigaction& action) {
  return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_IGN;
}

// No SA_RESTART: a handled signal cuts a read of the keys short, so that a
// Ctrl-C, a stop or a SIGCONT never waits for a key where the wait's word
// that a key had come went stale (another reader of the terminal took it, as
// a second copy does). Every call here goes on after EINTR.
void SetAction(int sig, void (*handler)(int), struct sigaction* old = nullptr) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  action.sa_mask = Handled;
  action.sa_flags = SA_ONSTACK;
  sigaction(sig, &action, old);
}

// Delivers `sig`, blocked while its handler runs, by its default action now.
void RaiseByDefault(int sig) {
  SetAction(sig, SIG_DFL);
  raise(sig);
  MaskOnly(SIG_UNBLOCK, sig);
}

void NoteBreak(int) {
  int saved = errno;
  Break = 1;
  if (WakeWrite >= 0) {
    ssize_t ignored = write(WakeWrite, "", 1);
    (void)ignored;
  }
  errno = saved;
}

// Raises the stop, held pending (its signal is blocked here), and tells
// whether a SIGCONT came meanwhile. Every handler blocks all the handled
// signals, but raising a stop drops a SIGCONT left pending: this one lets
// SIGCONT alone through from just before the kill to just after it, and
// Continued then only notes it. One pending already is delivered as it is
// let through, one before the kill is delivered at once, one after it takes
// the stop away and is delivered too; once SIGCONT is blocked again, one more
// takes the stop away and stays pending for Continued. No look for a pending
// SIGCONT comes before the kill, so none slips in between. Still dropped is
// one that comes while the kill itself is under way in the system, before
// the stop stands pending (the program preempted there): no call of a
// handler can close that.
bool ContinuedAsTheStopIsRaised(int sig) {
  const bool counted = sigismember(&Handled, SIGCONT) == 1;  // not ignored from the start
  ContinuedMeanwhile = 0;
  InStop = 1;
  if (counted) MaskOnly(SIG_UNBLOCK, SIGCONT);
  kill(OwnPid, sig);
  if (counted) MaskOnly(SIG_BLOCK, SIGCONT);
  InStop = 0;
  return ContinuedMeanwhile != 0;
}

// The one place where the program learns that it went on after a real stop:
// a SIGCONT came, standing pending in the stop's handler or delivered later
// (an emulator may keep it back until after the handler has looked).
void WentOnAfterStop() {
  if (!StopInLine) return;
  StopInLine = 0;
  LineToShow = 1;
}

// The user's settings go back with the stop pending; a SIGCONT from then on
// takes it away (not pending: no stop), and where the kernel drops it (an
// orphaned process group) the program goes straight on, and no SIGCONT
// follows.
void StopWithTheUsersSettings(int sig) {
  PutUserModeBack();
  if (!IsPending(sig)) {
    ContinuedBeforeTheStop = sigismember(&Handled, SIGCONT) == 1;  // it waits, blocked
    return;
  }
  if (LineOpen) StopInLine = 1;
  MaskOnly(SIG_UNBLOCK, sig);  // stops here
  MaskOnly(SIG_BLOCK, sig);
  if (IsPending(SIGCONT) || !sigismember(&Handled, SIGCONT)) WentOnAfterStop();
}

// A stop followed at once by SIGCONT, as a supervisor sends them, never
// leaves the program stopped: continued as the stop is raised, it keeps the
// console's mode and does not stop (ignoring the signal drops a stop left
// pending).
void StopHere(int sig) {
  int saved = errno;
  SetAction(sig, SIG_DFL);
  if (ContinuedAsTheStopIsRaised(sig)) {
    SetAction(sig, SIG_IGN);
  } else {
    StopWithTheUsersSettings(sig);
  }
  SetAction(sig, StopHere);
  GoOn();
  errno = saved;
}

// During the stop's own raising a SIGCONT is only noted: the stop's handler
// goes on from there. Any other shows the open line again, whatever stopped
// the program (a SIGSTOP cannot be caught, but its SIGCONT can), or whether
// anything did: the screen may hold anything since.
void Continued(int) {
  if (InStop) {
    ContinuedMeanwhile = 1;
    return;
  }
  int saved = errno;
  if (ContinuedBeforeTheStop) {
    ContinuedBeforeTheStop = 0;
  } else if (LineOpen) {
    StopInLine = 1;
  }
  WentOnAfterStop();
  GoOn();
  errno = saved;
}

void RestoreAndDie(int sig) {
  PutUserModeBack();
  RaiseByDefault(sig);
}

// Every handler at once, one sigaction a signal: the signals are blocked
// while their handlers go in, and where the action read back was to ignore,
// it is put back (which drops a signal that came meanwhile). A handled
// signal that the parent left blocked is unblocked: a SIGINT blocked for good
// would leave Ctrl-C without effect.
void InstallHandlers() {
  constexpr int Most = 96;  // more than the signals there are
  struct Catch {
    int Signal;
    void (*Handler)(int);
  } caught[Most];
  int count = 0;
  auto choose = [&](int sig, void (*handler)(int)) {
    if (count < Most) caught[count++] = {sig, handler};
  };
  static const int Stops[] = {SIGTSTP, SIGTTIN, SIGTTOU};
  static const int Fatal[] = {SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                              SIGVTALRM, SIGPROF, SIGXCPU, SIGSEGV, SIGBUS,  SIGFPE,
                              SIGILL,    SIGABRT, SIGSYS,  SIGTRAP};
  choose(SIGINT, NoteBreak);
  for (int sig : Stops) choose(sig, StopHere);
  choose(SIGCONT, Continued);
  for (int sig : Fatal) choose(sig, RestoreAndDie);
#ifdef SIGIO
  choose(SIGIO, RestoreAndDie);
#endif
#ifdef SIGPWR
  choose(SIGPWR, RestoreAndDie);
#endif
#ifdef SIGSTKFLT
  choose(SIGSTKFLT, RestoreAndDie);
#endif
#ifdef SIGRTMIN
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++) choose(sig, RestoreAndDie);
#endif
  sigemptyset(&Handled);
  for (int i = 0; i < count; i++) sigaddset(&Handled, caught[i].Signal);
  stack_t stack;
  std::memset(&stack, 0, sizeof stack);
  stack.ss_sp = AltStack;
  stack.ss_size = sizeof AltStack;
  sigaltstack(&stack, nullptr);
  sigset_t old;
  BlockHandled(&old);
  for (int i = 0; i < count; i++) {
    struct sigaction before;
    SetAction(caught[i].Signal, caught[i].Handler, &before);
    if (IsIgnoring(before)) {
      sigaction(caught[i].Signal, &before, nullptr);
      sigdelset(&Handled, caught[i].Signal);
    }
  }
  Unblock(&old);
  sigprocmask(SIG_UNBLOCK, &Handled, nullptr);
}

void PrepareWrites() {
  if (WritesPrepared) return;
  WritesPrepared = true;
  struct sigaction ignore, before;
  std::memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  if (sigaction(SIGPIPE, &ignore, &before) == 0) PipeIgnoredAtStart = IsIgnoring(before);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

// Where the soft limit of processor time is the hard one (`ulimit -t` sets
// both), the kernel ends the program by SIGKILL with no SIGXCPU first; a
// second less of soft limit lets SIGXCPU, which restores, come first.
void LowerProcessorLimit() {
  struct rlimit cpu;
  if (getrlimit(RLIMIT_CPU, &cpu) != 0 || cpu.rlim_max == RLIM_INFINITY) return;
  if (cpu.rlim_cur != cpu.rlim_max || cpu.rlim_max < 2) return;
  cpu.rlim_cur = cpu.rlim_max - 1;
  setrlimit(RLIMIT_CPU, &cpu);
}

// A descriptor of the console's own, at 3 or above and closed on exec; -1 if
// it cannot be moved there.
int OwnDescriptor(int fd) {
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  close(fd);
  if (moved >= 0) fcntl(moved, F_SETFL, fcntl(moved, F_GETFL) | O_NONBLOCK);
  return moved;
}

void OpenWake() {
  int ends[2];
  if (pipe(ends) != 0) return;
  int readEnd = OwnDescriptor(ends[0]);
  int writeEnd = OwnDescriptor(ends[1]);
  if (readEnd < 0 || writeEnd < 0) {
    if (readEnd >= 0) close(readEnd);
    if (writeEnd >= 0) close(writeEnd);
    return;
  }
  WakeRead = readEnd;
  WakeWrite = writeEnd;
}

void DrainWake() {
  char sink[64];
  ssize_t n;
  while ((n = read(WakeRead, sink, sizeof sink)) > 0) {
  }
  if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) WakeRead = -1;
}

long long NowMs() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The terminal device behind standard input: where that is /dev/tty, the
// controlling terminal it stands for (a pseudo-terminal or a virtual
// console), so that every copy locks the same file; empty where none is found.
void TerminalPath(char* path, size_t size) {
  path[0] = '\0';
  struct stat in, named;
  if (fstat(STDIN_FILENO, &in) != 0) return;
  dev_t device = in.st_rdev;
#ifdef TIOCGDEV
  unsigned int real;
  if (ioctl(STDIN_FILENO, TIOCGDEV, &real) == 0) device = static_cast<dev_t>(real);
#endif
  const char* name = ttyname(STDIN_FILENO);
  if (name && stat(name, &named) == 0 && named.st_rdev == device) {
    std::snprintf(path, size, "%s", name);
    return;
  }
  const unsigned int kind = major(device), unit = minor(device);
  if (kind >= 136 && kind <= 143) {  // Unix 98 pseudo-terminals
    std::snprintf(path, size, "/dev/pts/%u", (kind - 136) * 256 + unit);
  } else if (kind == 4 && unit < 64) {  // virtual consoles
    std::snprintf(path, size, "/dev/tty%u", unit);
  }
  if (path[0] && (stat(path, &named) != 0 || named.st_rdev != device)) path[0] = '\0';
}

void OpenModeLock() {
  char path[64];
  TerminalPath(path, sizeof path);
  if (!path[0]) return;
  int fd = open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd >= 0) ModeLock = OwnDescriptor(fd);
}

void SetUp() {
  OwnPid = getpid();
  LookAtStreams();
  PrepareWrites();
  LowerProcessorLimit();
  OpenWake();
  InstallHandlers();  // before the terminal is changed
  if (!InTty) return;
  OpenModeLock();
  sigset_t old;
  BlockHandled(&old);
  NoJobControl = tcgetpgrp(STDIN_FILENO) < 0 && errno == ENOTTY;
  if (tcgetattr(STDIN_FILENO, &UserMode) == 0) {
    OwnMode = MakeOwnMode(UserMode);
    UserSaved = 1;
    SetOwnMode();
  }
  Unblock(&old);
}

bool IsTerminal(Stream stream) {
  LookAtStreams();
  return stream == Stream::Input ? InTty : OutTty;
}

// Each look of a wait at a terminal: outside the foreground the user's
// settings go back, in it the console's mode is set again. True when the
// program is back in the foreground after a stop with the line open.
bool FollowForeground() {
  if (!UserSaved) return false;
  sigset_t old;
  BlockHandled(&old);
  if (!InForeground()) {
    PutUserModeBack();
  } else if (!ModeSet) {
    GoOn();
  }
  bool resumed = LineToShow && ModeSet;
  if (resumed) LineToShow = 0;
  Unblock(&old);
  return resumed;
}

// The flag belongs to the open file, which others share: looked at each time.
bool InputNonBlocking() {
  int flags = fcntl(STDIN_FILENO, F_GETFL);
  return flags >= 0 && (flags & O_NONBLOCK);
}

// Without job control no key raises SIGINT: byte 3 is Ctrl-C. The bytes
// before it are taken now, the break is noted at the next Read.
int TakeBytes(const unsigned char* bytes, ssize_t count) {
  if (NoJobControl && sigismember(&Handled, SIGINT) == 1) {
    const void* ctrlC = std::memchr(bytes, CtrlC, static_cast<size_t>(count));
    if (ctrlC) {
      count = static_cast<const unsigned char*>(ctrlC) - bytes;
      if (count == 0) {
        Break = 1;
        return ReadNothing;
      }
      BreakAhead = true;
    }
  }
  return static_cast<int>(count);
}

// Waits for standard input (and the wake-up pipe) until `deadline` (-1: no
// limit), looking where the program stands at least once a second at a
// terminal; `waitMask`, when given, is the signal mask inside the wait.
// Without `watchInput`, the keys are not the program's to read for now: it
// waits for the next look alone.
int WaitForInput(long long deadline, const sigset_t* waitMask, bool watchInput) {
  int wait = -1;
  if (deadline >= 0) {
    long long left = deadline - NowMs();
    wait = left > 0 ? static_cast<int>(left) : 0;
  }
  const bool looking = (UserSaved && !NoJobControl) || !watchInput;
  if (looking && (wait < 0 || wait > ForegroundCheckMs)) wait = ForegroundCheckMs;
  struct timespec limit = {wait / 1000, static_cast<long>(wait % 1000) * 1000000};
  struct pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {WakeRead, POLLIN, 0}};
  struct pollfd* watched = watchInput ? fds : fds + 1;
  const nfds_t count = (watchInput ? 1 : 0) + (WakeRead >= 0 ? 1 : 0);
  int ready = ppoll(watched, count, wait < 0 ? nullptr : &limit, waitMask);
  if (ready > 0 && WakeRead >= 0 && fds[1].revents) {
    DrainWake();
    return 0;  // the Ctrl-C is looked at first
  }
  return watchInput ? ready : 0;
}

// A job whose process group is orphaned may not read the terminal while
// another group has it: the read fails with EIO, where a job with a shell
// to stop it would be stopped. The keys are the shell's; the program waits
// on outside the foreground, looking once a second.
bool KeysAreAnothersJob(int error) {
  if (error != EIO) return false;
  pid_t group = tcgetpgrp(STDIN_FILENO);
  return group >= 0 && group != getpgrp();
}

int ReadWhenReady(unsigned char* into, size_t size, int timeoutMs, const sigset_t* waitMask) {
  const long long deadline = timeoutMs < 0 ? -1 : NowMs() + timeoutMs;
  bool ready = false;
  bool keysElsewhere = false;
  for (;;) {
    if (Break) return ReadNothing;
    if (FollowForeground()) return ReadResumed;
    if (keysElsewhere && InForeground()) keysElsewhere = false;
    // A blocking input is read only once the wait says it is ready, so that a
    // Ctrl-C never waits for a key.
    if (!keysElsewhere && (ready || InputNonBlocking())) {
      ssize_t n = read(STDIN_FILENO, into, size);
      if (n > 0) return TakeBytes(into, n);
      if (n < 0 && KeysAreAnothersJob(errno)) {
        keysElsewhere = true;
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
        return ReadEnded;  // end of file, or an error: closed, a directory, a hang-up
      }
    }
    int waited = WaitForInput(deadline, waitMask, !keysElsewhere);
    if (waited < 0 && errno != EINTR && errno != EAGAIN) return ReadEnded;
    if (waited == 0 && deadline >= 0 && NowMs() >= deadline) return ReadNothing;
    ready = waited > 0;
  }
}

bool EndsALine(unsigned char byte) {
  return byte == '\r' || byte == '\n';
}

// The line is handed over whole: a stop from here until the next read comes
// between lines (in a pass, or its listing), and shows nothing again.
void CloseLine() {
  sigset_t old;
  BlockHandled(&old);
  LineOpen = 0;
  StopInLine = 0;
  LineToShow = 0;
  Unblock(&old);
}

int Read(unsigned char* into, size_t size, int timeoutMs) {
  LookAtStreams();
  if (!InputReadable) return ReadEnded;
  if (BreakAhead) {
    BreakAhead = false;
    Break = 1;
  }
  // With no wake-up pipe (no descriptor was free), SIGINT comes in only
  // inside the wait itself, so none falls between its test and the wait.
  const bool guarded = WakeRead < 0;
  sigset_t outside;
  if (guarded) MaskOnly(SIG_BLOCK, SIGINT, &outside);
  LineOpen = 1;  // the console reads only for the line it edits
  int result = ReadWhenReady(into, size, timeoutMs, guarded ? &outside : nullptr);
  if (guarded) sigprocmask(SIG_SETMASK, &outside, nullptr);
  if (result > 0 && EndsALine(into[result - 1])) CloseLine();
  return result;
}

void Restore() {
  sigset_t old;
  BlockHandled(&old);
  PutUserModeBack();
  UserSaved = 0;  // for good: a later SIGCONT sets no mode
  Unblock(&old);
}

// Resumed after an interruption or a short write until all is written; a
// descriptor left non-blocking is waited on until it takes more.
WriteResult Write(const char* bytes, size_t size) {
  PrepareWrites();
  while (size > 0) {
    ssize_t n = write(STDOUT_FILENO, bytes, size);
    if (n > 0) {
      bytes += n;
      size -= static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      struct pollfd out = {STDOUT_FILENO, POLLOUT, 0};
      poll(&out, 1, -1);
    } else {
      // Nothing written and no error is no way on either.
      return n < 0 && errno == EPIPE ? ReaderGone : WriteFailed;
    }
  }
  return Written;
}

void WriteError(const char* bytes, size_t size) {
  PrepareWrites();
  while (write(STDERR_FILENO, bytes, size) < 0 && errno == EINTR) {
  }
}

bool BreakNoted() {
  return Break;
}

void DropInput() {
  if (!IsTerminal(Stream::Input)) return;
  sigset_t old;
  BlockHandled(&old);
  if (InForeground()) tcflush(STDIN_FILENO, TCIFLUSH);
  Unblock(&old);
}

// A reader gone ends the program by SIGPIPE, as if SIGPIPE had never been
// ignored, unless it was ignored at start: then with status 1.
void EndProcess(int status) {
  if (status == EndByBrokenPipe && !PipeIgnoredAtStart) {
    signal(SIGPIPE, SIG_DFL);
    MaskOnly(SIG_UNBLOCK, SIGPIPE);
    raise(SIGPIPE);
  }
  std::exit(status == EndByBrokenPipe ? 1 : status);
}

// Where the local time cannot be had (no time zone can be read, a year out
// of range), the time of day in UTC; where not even that, all zeros.
void ReadClock(TimeOfDay& time) {
  time = TimeOfDay{};
  struct timespec now;
  struct tm clock;
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) return;
  if (!localtime_r(&now.tv_sec, &clock) && !gmtime_r(&now.tv_sec, &clock)) return;
  time.Hour = clock.tm_hour;
  time.Minute = clock.tm_min;
  time.Second = clock.tm_sec;
  time.Hundredth = static_cast<int>(now.tv_nsec / 10000000);
}

}  // namespace

const Platform SystemPlatform = {
    .SetUp = SetUp,
    .IsTerminal = IsTerminal,
    .Read = Read,
    .Write = Write,
    .WriteError = WriteError,
    .BreakNoted = BreakNoted,
    .DropInput = DropInput,
    .Restore = Restore,
    .EndProcess = EndProcess,
    .ReadClock = ReadClock,
};

}  // namespace console
