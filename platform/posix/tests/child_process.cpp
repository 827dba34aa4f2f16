/*
 * Runs a program as a child of a test, over pipes and files or at a pseudo-terminal, and hands
 * back its output and the way it ended. On the pipe side OpenStreams turns a Launch into
 * descriptors, Spawn forks, Exec prepares the child, and Supervise moves the bytes until WaitUntil
 * reaps it. On the terminal side a Start function fills a Terminal, the waiting functions read it
 * through ReadSome, and CloseTerminal gives everything back. A leader process may stand between:
 * it takes one-letter commands on one pipe, answers with LeaderReports on another, and is itself
 * the program's parent.
 */
#include "platform/posix/tests/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

namespace testing_support {
namespace {

// Seconds on the monotonic clock, so setting the wall clock moves no deadline. Only differences
// between two readings mean anything.
double Now() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Sets one field and leaves the other as it was: an exit with 3 gives Status 3, a death by SIGKILL
// gives Signal 9.
void Decode(int waitStatus, ProgramEnd& end) {
  if (WIFEXITED(waitStatus)) end.Status = WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) end.Signal = WTERMSIG(waitStatus);
}

// Splits at white space only, so quotes have no effect and a word cannot contain a space. No words
// means that the program is started directly.
std::vector<std::string> LauncherWords() {
  std::vector<std::string> words;
  std::istringstream launcher(MACHIN_PI_LAUNCHER);
  for (std::string word; launcher >> word;) words.push_back(word);
  return words;
}

// The environment with the preloaded library that slows the launch's call,
// telling of each pause on the FIFO `notes`, fails its failing calls and
// holds the wall clock where it is told.
// Under the sanitizers the library comes before their runtime, which they
// accept only when told to.
std::vector<std::string> SlowingEnvironment(const Launch& launch, const std::string& notes) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; entry++) {
    const std::string name(*entry, std::strcspn(*entry, "="));
    // Both are added again below; copied here as well, they would stand twice in the environment.
    if (name != "LD_PRELOAD" && name != "ASAN_OPTIONS") environment.push_back(*entry);
  }
  const char* asan = std::getenv("ASAN_OPTIONS");
  // The caller's own options stay in front: "detect_leaks=0" becomes
  // "detect_leaks=0:verify_asan_link_order=0".
  std::string options = asan && *asan ? std::string(asan) + ":" : "";
  environment.push_back("ASAN_OPTIONS=" + options + "verify_asan_link_order=0");
  environment.push_back(std::string("LD_PRELOAD=") + MACHIN_SLOW_CALLS_LIBRARY);
  if (launch.SlowCall) {
    environment.push_back(std::string("MACHIN_SLOW_CALL=") + launch.SlowCall);
    environment.push_back("MACHIN_SLOW_NOTES=" + notes);
  }
  if (launch.FailingCalls) {
    environment.push_back(std::string("MACHIN_FAILING_CALLS=") + launch.FailingCalls);
  }
  if (launch.FixedClock) {
    environment.push_back(std::string("MACHIN_FIXED_CLOCK=") + launch.FixedClock);
  }
  return environment;
}

// The launcher's words, the program and its arguments, and its environment,
// ready for exec (made before fork, so that the child only execs).
struct Command {
  // Argv and Envp point into the strings of Words and Environment, so neither vector may change
  // once the pointers are taken, and a copied Command would still point into the one it came from.
  std::vector<std::string> Words;
  std::vector<char*> Argv;
  std::vector<std::string> Environment;
  std::vector<char*> Envp;
  explicit Command(const Launch& launch, const std::string& notes = "") : Words(LauncherWords()) {
    Words.push_back(MACHIN_PI_PROGRAM);
    Words.insert(Words.end(), launch.Args.begin(), launch.Args.end());
    // Taken only when Words is complete, since a later insertion could move the strings.
    for (std::string& word : Words) Argv.push_back(word.data());
    Argv.push_back(nullptr);
    // For a plain launch Environment stays empty, which Exec reads as "inherit the test's
    // environment".
    if (launch.SlowCall || launch.FailingCalls || launch.FixedClock)
      Environment = SlowingEnvironment(launch, notes);
    for (std::string& entry : Environment) Envp.push_back(entry.data());
    Envp.push_back(nullptr);
  }
  // Another program than machin-pi, with an environment of its own.
  Command(const std::vector<std::string>& words, const std::vector<std::string>& environment)
      : Words(words), Environment(environment) {
    for (std::string& word : Words) Argv.push_back(word.data());
    Argv.push_back(nullptr);
    for (std::string& entry : Environment) Envp.push_back(entry.data());
    Envp.push_back(nullptr);
  }
};

// A negative value leaves the inherited limit alone. The soft and the hard limit are set together,
// so an unprivileged program cannot raise its limit again.
void SetLimit(int resource, long value) {
  if (value < 0) return;
  struct rlimit limit = {static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
  setrlimit(resource, &limit);
}

// In the child: `in`, `out` and `err` become the standard streams (-1: left
// closed), every other descriptor is closed, the signals and limits are set
// as the launch says, and the program is started.
[[noreturn]] void Exec(int in, int out, int err, const Launch& launch, const Command& command) {
  int wanted[3] = {in, out, err};
  for (int& fd : wanted) {  // first out of the way of 0, 1 and 2
    // Takes the lowest free descriptor from 10 up. Were `out` 0 and `in` 3, copying 3 onto 0
    // straight away would destroy `out` before its turn came.
    if (fd >= 0) fd = fcntl(fd, F_DUPFD, 10);
  }
  for (int stream = 0; stream < 3; stream++) {
    if (wanted[stream] >= 0) {
      // The copy made by dup2 does not carry close-on-exec, so the stream survives exec although
      // the pipes were opened with O_CLOEXEC.
      dup2(wanted[stream], stream);
    } else {
      close(stream);
    }
  }
  // The copies made above from 10 up have no close-on-exec flag and must go here: a spare write
  // end left in the program would keep a reader from ever seeing the end of the stream.
  for (int fd = STDERR_FILENO + 1; fd < 1024; fd++) close(fd);
  SetLimit(RLIMIT_CORE, 0);  // the default action of SIGQUIT and the rest writes no core
  // The limits follow the work on descriptors, because with an open-files limit of 10 or less the
  // F_DUPFD from 10 would fail.
  SetLimit(RLIMIT_FSIZE, launch.FileSizeLimit);
  SetLimit(RLIMIT_NOFILE, launch.OpenFilesLimit);
  SetLimit(RLIMIT_CPU, launch.ProcessorSecondsLimit);
  struct sigaction byDefault;
  std::memset(&byDefault, 0, sizeof byDefault);
  byDefault.sa_handler = SIG_DFL;
  // Ignored signals stay ignored across exec. Without this the program would inherit the SIGPIPE
  // setting of OpenStreams and the SIGTTOU setting of Lead.
  for (int sig = 1; sig < NSIG; sig++) {
    if (sig != SIGKILL && sig != SIGSTOP) sigaction(sig, &byDefault, nullptr);
  }
  if (launch.KeepIgnored > 0) signal(launch.KeepIgnored, SIG_IGN);
  sigset_t blocked;
  sigemptyset(&blocked);
  if (launch.KeepBlocked > 0) sigaddset(&blocked, launch.KeepBlocked);
  // The mask outlives exec too, so it is replaced as a whole, not added to.
  sigprocmask(SIG_SETMASK, &blocked, nullptr);
  if (command.Environment.empty()) {
    execvp(command.Argv[0], command.Argv.data());
  } else {
    execvpe(command.Argv[0], command.Argv.data(), command.Envp.data());
  }
  // Reached only when exec failed; 127 is what shells return for a command not found. _exit leaves
  // the test's exit handlers and buffered output, copied by fork, alone.
  _exit(127);
}

// The child works on its own copy of the Command, so the parent may destroy the local one on
// return.
pid_t Spawn(int in, int out, int err, const Launch& launch) {
  Command command(launch);
  pid_t child = fork();
  if (child == 0) Exec(in, out, err, launch, command);
  return child;
}

// Waits for the child until `deadline`, then kills it.
void WaitUntil(pid_t child, double deadline, ProgramEnd& end) {
  int waitStatus = 0;
  // WNOHANG gives 0 while the child still runs. The loop goes on after the kill, so the child is
  // reaped in that case as well, and `end` then has both TimedOut and the signal.
  while (waitpid(child, &waitStatus, WNOHANG) == 0) {
    if (Now() > deadline) {
      end.TimedOut = true;
      kill(child, SIGKILL);
    }
    usleep(2000);
  }
  Decode(waitStatus, end);
}

// Feeds `input` to `inFd` and collects `outFd` and `errFd` (each when >= 0)
// until the child ends.
ProgramEnd Supervise(pid_t child, int inFd, int outFd, int errFd, const std::string& input,
                     double seconds) {
  ProgramEnd end;
  // A blocking write of a large input could stop here on a full pipe while the program is itself
  // stuck writing output that nobody reads. Non-blocking, it sends what fits and goes back to
  // poll.
  if (inFd >= 0) fcntl(inFd, F_SETFL, fcntl(inFd, F_GETFL) | O_NONBLOCK);
  size_t sent = 0;
  double deadline = Now() + seconds;
  // With nothing to send the program gets end of file at once.
  if (input.empty() && inFd >= 0) {
    close(inFd);
    inFd = -1;
  }
  // Runs until all three pipes are closed, which can be before the program ends; WaitUntil then
  // waits on with the same deadline.
  while (outFd >= 0 || errFd >= 0 || inFd >= 0) {
    if (Now() > deadline) {
      end.TimedOut = true;
      kill(child, SIGKILL);
      break;
    }
    struct pollfd fds[3];
    // Only open descriptors are listed, so a position in the array does not name a stream; the
    // code below compares descriptors instead.
    int count = 0;
    if (outFd >= 0) fds[count++] = {outFd, POLLIN, 0};
    if (errFd >= 0) fds[count++] = {errFd, POLLIN, 0};
    if (inFd >= 0) fds[count++] = {inFd, POLLOUT, 0};
    // Nothing ready within 100 ms, or an interrupted poll: go round, so that the deadline is
    // looked at again.
    if (poll(fds, static_cast<nfds_t>(count), 100) <= 0) continue;
    for (int i = 0; i < count; i++) {
      if (!fds[i].revents) continue;
      if (fds[i].fd == inFd) {
        ssize_t n = write(inFd, input.data() + sent, input.size() - sent);
        if (n > 0) sent += static_cast<size_t>(n);
        // A program that closed its input makes the write fail with EPIPE. The rest of the input
        // is then dropped, but its output is still collected.
        if ((n < 0 && errno != EAGAIN && errno != EINTR) || sent == input.size()) {
          close(inFd);
          inFd = -1;
        }
        continue;
      }
      // A reference, so that the -1 stored below reaches outFd or errFd itself and takes the
      // stream out of the next round.
      int& fd = fds[i].fd == outFd ? outFd : errFd;
      std::string& into = fds[i].fd == outFd ? end.Output : end.Errors;
      char buf[65536];
      ssize_t n = read(fd, buf, sizeof buf);
      if (n > 0) {
        into.append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fd);
        fd = -1;
      }
    }
  }
  // Only a timeout leaves descriptors open here.
  for (int fd : {inFd, outFd, errFd}) {
    if (fd >= 0) close(fd);
  }
  WaitUntil(child, deadline, end);
  return end;
}

// A FIFO that no writer ever opened, open for reading without blocking; its
// name is gone, so none ever will.
int FifoWithoutWriter() {
  // An array and not a pointer to a literal, since mkdtemp writes the chosen name over the Xs.
  char dir[] = "/tmp/machin-pi-fifo-XXXXXX";
  if (!mkdtemp(dir)) return -1;
  const std::string path = std::string(dir) + "/fifo";
  int fd = -1;
  // Without O_NONBLOCK this open would wait for a writer.
  if (mkfifo(path.c_str(), 0600) == 0) fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  unlink(path.c_str());
  rmdir(dir);
  return fd;
}

// The program's ends of its standard streams, as `launch` asks, and the
// test's ends of the pipes (-1 where there is none).
struct Streams {
  int ChildIn = -1, ChildOut = -1, ChildErr = -1;
  int In = -1, Out = -1, Err = -1;
  int Kept = -1;  // the read end behind a write-only standard input
};

// Fills `s` from the launch and returns false when a pipe cannot be made. A file or directory that
// does not open leaves -1 instead, and the program starts with that stream closed.
bool OpenStreams(const Launch& launch, Streams& s) {
  int ends[2];
  switch (launch.Input) {
    case StreamIs::Pipe:
      if (pipe2(ends, O_CLOEXEC) != 0) return false;
      s.ChildIn = ends[0];
      s.In = ends[1];
      break;
    case StreamIs::Directory:
      s.ChildIn = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      break;
    case StreamIs::NonBlockingFifo:
      s.ChildIn = FifoWithoutWriter();
      break;
    case StreamIs::WriteOnlyPipe:
      if (pipe2(ends, O_CLOEXEC) != 0) return false;
      s.Kept = ends[0];
      s.ChildIn = ends[1];
      break;
    // ChildIn stays -1, and Exec closes standard input.
    default:
      break;
  }
  // A path wins over launch.Output. Out stays -1, so the output lands in the file and ProgramEnd
  // has none of it.
  if (launch.OutputPath) {
    s.ChildOut = open(launch.OutputPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  } else if (launch.Output != StreamIs::Closed) {
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    s.Out = ends[0];
    s.ChildOut = ends[1];
    // The flag belongs to the open pipe end, not to the descriptor number, so it lasts through the
    // copying in Exec. The test's read end is not affected.
    if (launch.Output == StreamIs::NonBlockingPipe) fcntl(s.ChildOut, F_SETFL, O_NONBLOCK);
  }
  if (!launch.ErrorsClosed) {
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    s.Err = ends[0];
    s.ChildErr = ends[1];
  }
  signal(SIGPIPE, SIG_IGN);  // the test writes to programs that may be gone
  return true;
}

// To be called after the fork. While the test itself holds the write ends, its reads can never
// reach end of file.
void CloseChildEnds(Streams& s) {
  for (int fd : {s.ChildIn, s.ChildOut, s.ChildErr}) {
    if (fd >= 0) close(fd);
  }
}

}  // namespace

bool Emulated() {
  return !LauncherWords().empty();
}

// When the streams cannot be opened, the result is a default ProgramEnd and nothing has been
// started.
ProgramEnd RunProgram(const Launch& launch, const std::string& input, double seconds) {
  Streams s;
  if (!OpenStreams(launch, s)) return {};
  pid_t child = Spawn(s.ChildIn, s.ChildOut, s.ChildErr, launch);
  CloseChildEnds(s);
  ProgramEnd end = Supervise(child, s.In, s.Out, s.Err, input, seconds);
  // Held until the program has ended, so that its write-only standard input has a reader
  // throughout.
  if (s.Kept >= 0) close(s.Kept);
  return end;
}

ProgramEnd RunWithArguments(const std::vector<std::string>& args, const std::string& input,
                            const char* outputPath, double seconds) {
  Launch launch;
  launch.Args = args;
  launch.OutputPath = outputPath;
  return RunProgram(launch, input, seconds);
}

ProgramEnd RunPiped(const std::string& input, double seconds) {
  return RunProgram({}, input, seconds);
}

ProgramEnd RunToFile(const std::string& input, const char* outputPath, double seconds) {
  return RunWithArguments({}, input, outputPath, seconds);
}

// Input comes from a file, so nobody has to feed it while the output is read. After `bytes` bytes
// the read end is closed, and further writes by the program meet a pipe without a reader. Its
// errors go to the test's own standard error.
ProgramEnd RunWithReaderLeaving(const std::string& input, size_t bytes, double seconds,
                                const Launch& launch) {
  char path[] = "/tmp/machin-pi-input-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return {};
  ssize_t written = write(fd, input.data(), input.size());
  (void)written;
  // The child shares this file offset, which the write left at the end; without the rewind it
  // would read end of file at once.
  lseek(fd, 0, SEEK_SET);
  unlink(path);
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return {};
  pid_t child = Spawn(fd, out[1], STDERR_FILENO, launch);
  close(fd);
  // With this copy open, a program that ends early would not show as end of file below.
  close(out[1]);
  ProgramEnd end;
  double deadline = Now() + seconds;
  while (end.Output.size() < bytes && Now() < deadline) {
    struct pollfd pfd = {out[0], POLLIN, 0};
    if (poll(&pfd, 1, 100) <= 0) continue;
    char buf[256];
    // Takes no more than was asked for: with `bytes` 300 and a full first read of 256, the second
    // asks for 44.
    ssize_t n = read(out[0], buf, std::min(sizeof buf, bytes - end.Output.size()));
    if (n <= 0) break;
    end.Output.append(buf, static_cast<size_t>(n));
  }
  close(out[0]);  // the reader goes away
  WaitUntil(child, deadline, end);
  return end;
}

// Leaves the program running, with its pipes in `p` for Exchange and Finish to use. Input is made
// non-blocking for the same reason as in Supervise.
bool StartPiped(PipedProgram& p, const Launch& launch) {
  Streams s;
  if (!OpenStreams(launch, s)) return false;
  p.Child = Spawn(s.ChildIn, s.ChildOut, s.ChildErr, launch);
  CloseChildEnds(s);
  if (s.Kept >= 0) close(s.Kept);
  p.In = s.In;
  p.Out = s.Out;
  p.Err = s.Err;
  if (p.In >= 0) fcntl(p.In, F_SETFL, fcntl(p.In, F_GETFL) | O_NONBLOCK);
  return p.Child > 0;
}

// Counts overlapping matches, since the search resumes one character on: "aa" occurs twice in
// "aaa".
size_t Occurrences(const std::string& text, const std::string& what, size_t from) {
  size_t count = 0;
  for (size_t at = text.find(what, from); at != std::string::npos; at = text.find(what, at + 1)) {
    count++;
  }
  return count;
}

// Sends all of `input` and reads until `text` has come `count` times, doing both in one loop so
// that neither side waits on a full pipe. False means the deadline passed, the output ended or the
// write failed.
bool Exchange(PipedProgram& p, const std::string& input, const std::string& text, size_t count,
              double seconds) {
  double deadline = Now() + seconds;
  size_t sent = 0;
  // Only output that arrives from here on counts; an answer to an earlier exchange does not.
  const size_t from = p.Output.size();
  while (sent < input.size() || Occurrences(p.Output, text, from) < count) {
    if (Now() > deadline) return false;
    struct pollfd fds[2] = {{p.Out, POLLIN, 0}, {p.In, POLLOUT, 0}};
    // Once all is sent, the input is left out of the poll; a pipe with room is ready at once and
    // would turn the wait into a busy loop.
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

// The empty input makes Supervise close the program's standard input, its sign to finish. What
// Exchange has read goes in front of the rest, while standard error is read only here. Supervise
// has closed the descriptors, so `p` is reset.
ProgramEnd Finish(PipedProgram& p, double seconds) {
  ProgramEnd end = Supervise(p.Child, p.In, p.Out, p.Err, "", seconds);
  end.Output = p.Output + end.Output;
  p = PipedProgram{};
  return end;
}

// Takes the field's name without its colon: "VmRSS" matches the word "VmRSS:" and gives the number
// after it. The result is -1 when the field or the process is not there.
long StatusKb(pid_t pid, const char* field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string name;
  long value;
  while (status >> name) {
    if (name == std::string(field) + ":" && status >> value) return value;
  }
  return -1;
}

namespace {

// The processor time, user and system, that the process has used so far;
// not a number when the process is not there.
double CpuSeconds(pid_t pid) {
  const double unknown = std::numeric_limits<double>::quiet_NaN();
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The name stands in parentheses and may itself contain spaces or a ")", so counting fields is
  // reliable only after the last one.
  size_t nameEnd = stat.rfind(')');
  if (nameEnd == std::string::npos) return unknown;
  std::istringstream fields(stat.substr(nameEnd + 1));
  std::string skipped;
  // What follows the name starts at field 3; skipping the eleven fields 3 to 13 leads to 14 and
  // 15, user and system time.
  for (int field = 3; field < 14; field++) fields >> skipped;  // state .. cmajflt
  long user = 0, system = 0;
  if (!(fields >> user >> system)) return unknown;
  // Both are in clock ticks: at 100 a second, 150 + 50 ticks are 2.0 seconds.
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

// Blocks for `seconds` and gives processor time per wall time: 0.5 s used in 2 s is 0.25, and
// several busy threads can pass 1. If the process is missing at either reading the result is not a
// number, and ordering comparisons with it are false.
double ProcessorShare(pid_t pid, double seconds) {
  double cpu = CpuSeconds(pid), wall = Now();
  usleep(static_cast<useconds_t>(seconds * 1e6));
  return (CpuSeconds(pid) - cpu) / (Now() - wall);
}

namespace {

// Where the preloaded library tells of the slowed calls: a FIFO that the
// test keeps open for reading.
bool OpenSlowCalls(Terminal& t) {
  char dir[] = "/tmp/machin-pi-calls-XXXXXX";
  if (!mkdtemp(dir)) return false;
  // Kept in `t` because CloseTerminal removes the FIFO and its directory by this name.
  t.SlowCallsFifo = std::string(dir) + "/calls";
  if (mkfifo(t.SlowCallsFifo.c_str(), 0600) != 0) return false;
  t.SlowCalls = open(t.SlowCallsFifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  return t.SlowCalls >= 0;
}

bool OpenTerminal(Terminal& t, const struct termios* settings, const Launch& launch) {
  struct winsize size = {25, 80, 0, 0};
  if (openpty(&t.Master, &t.Slave, nullptr, nullptr, &size) != 0) return false;
  // openpty cannot set close-on-exec itself, so it is added here to both ends.
  for (int fd : {t.Master, t.Slave}) fcntl(fd, F_SETFD, FD_CLOEXEC);
  if (settings) tcsetattr(t.Slave, TCSANOW, settings);
  // Read after the wanted settings are applied, so Before is what the program finds at its start
  // and what SettingsRestored compares with.
  tcgetattr(t.Slave, &t.Before);
  // Goes with the open terminal, so the program's output and errors, copies of the same
  // descriptor, become non-blocking too.
  if (launch.Input == StreamIs::NonBlockingTerminal) fcntl(t.Slave, F_SETFL, O_NONBLOCK);
  return !launch.SlowCall || OpenSlowCalls(t);
}

// The program's standard input at a terminal: the terminal, or what the
// launch puts in its place.
int TerminalInput(const Terminal& t, const Launch& launch) {
  // Called in the child, so a FIFO opened here never exists in the test.
  return launch.Input == StreamIs::NonBlockingFifo ? FifoWithoutWriter() : t.Slave;
}

// Sent as raw bytes: the two ends are forks of one program and agree on the layout. Kinds are 'P'
// for the program's pid, 'A' for a command carried out, 'S' stopped, 'C' continued, 'X' exited and
// 'K' killed by a signal.
void Send(int fd, LeaderReport report) {
  ssize_t ignored = write(fd, &report, sizeof report);
  (void)ignored;
}

// The leader's life: a session of its own with the terminal as its
// controlling terminal, the program as a job in it, and a report of every
// change that waitpid sees until the program ends.
[[noreturn]] void Lead(Terminal& t, bool foreground, int commands, int reports,
                       const Launch& launch, const Command& command) {
  // A new session has no controlling terminal yet, which TIOCSCTTY needs in order to give it this
  // one.
  setsid();
  ioctl(t.Slave, TIOCSCTTY, 0);
  signal(SIGTTOU, SIG_IGN);  // for its own tcsetpgrp from the background
  pid_t program = fork();
  if (program == 0) {
    // The leader makes the same two calls below. Whichever process runs first, the group exists
    // before the leader signals it, and the program is in the foreground before it starts.
    setpgid(0, 0);
    if (foreground) tcsetpgrp(t.Slave, getpid());
    Exec(TerminalInput(t, launch), t.Slave, t.Slave, launch, command);
  }
  setpgid(program, program);
  if (foreground) tcsetpgrp(t.Slave, program);
  Send(reports, {'P', program});
  for (;;) {
    struct pollfd fd = {commands, POLLIN, 0};
    // The 10 ms wait also sets the pace at which waitpid is asked for changes.
    if (poll(&fd, 1, 10) > 0) {
      char c = 0;
      if (read(commands, &c, 1) != 1) {  // the test has gone
        kill(-program, SIGKILL);
        _exit(0);
      }
      if (c == 'F') tcsetpgrp(t.Slave, program);
      // Putting the leader's own group in front is what sends the program to the background.
      if (c == 'B') tcsetpgrp(t.Slave, getpgrp());
      if (c == 'C') kill(-program, SIGCONT);
      Send(reports, {'A', c});
    }
    int status = 0;
    if (waitpid(program, &status, WNOHANG | WUNTRACED | WCONTINUED) != program) continue;
    if (WIFSTOPPED(status)) Send(reports, {'S', WSTOPSIG(status)});
    if (WIFCONTINUED(status)) Send(reports, {'C', 0});
    if (WIFEXITED(status)) Send(reports, {'X', WEXITSTATUS(status)});
    if (WIFSIGNALED(status)) Send(reports, {'K', WTERMSIG(status)});
    // The leader's exit closes the report pipe, which ReadSome sees as end of file after the last
    // report.
    if (WIFEXITED(status) || WIFSIGNALED(status)) _exit(0);
  }
}

// Reads what is there within `waitMs`, from the terminal and from the
// leader; false when nothing came.
bool ReadSome(Terminal& t, int waitMs) {
  struct pollfd fds[2] = {{t.Master, POLLIN, 0}, {t.FromLeader, POLLIN, 0}};
  if (poll(fds, t.FromLeader >= 0 ? 2 : 1, waitMs) <= 0) return false;
  bool came = false;
  // The test keeps the slave open as well, so the master does not hang up when the program ends
  // and its last output can still be read.
  if (fds[0].revents) {
    char buf[4096];
    ssize_t n = read(t.Master, buf, sizeof buf);
    if (n > 0) {
      t.Screen.append(buf, static_cast<size_t>(n));
      came = true;
    }
  }
  if (t.FromLeader >= 0 && fds[1].revents) {
    LeaderReport report;
    if (read(t.FromLeader, &report, sizeof report) == sizeof report) {
      t.Reports.push_back(report);
      came = true;
    } else {
      close(t.FromLeader);
      // From now on -1 tells WaitForReport and WaitForEnd that no further report can come.
      t.FromLeader = -1;
    }
  }
  return came;
}

}  // namespace

bool StartAtTerminal(Terminal& t, const struct termios* settings, const Launch& launch) {
  if (!OpenTerminal(t, settings, launch)) return false;
  Command command(launch, t.SlowCallsFifo);
  t.Child = fork();
  if (t.Child == 0) {
    setsid();
    // Without this the terminal is merely the program's streams, and an interrupt key typed there
    // sends it no signal.
    if (!launch.NoControllingTerminal) ioctl(t.Slave, TIOCSCTTY, 0);
    Exec(TerminalInput(t, launch), t.Slave, t.Slave, launch, command);
  }
  return t.Child > 0;
}

std::string ProgramCommand() {
  std::string line;
  for (const std::string& word : LauncherWords()) line += word + " ";
  return line + MACHIN_PI_PROGRAM;
}

// Runs `shell` as session leader at a terminal with default settings. An empty `environment` means
// the test's own, as Exec takes it.
bool StartShellAtTerminal(Terminal& t, const std::vector<std::string>& shell,
                          const std::vector<std::string>& environment) {
  const Launch launch;
  if (!OpenTerminal(t, nullptr, launch)) return false;
  Command command(shell, environment);
  t.Child = fork();
  if (t.Child == 0) {
    setsid();
    ioctl(t.Slave, TIOCSCTTY, 0);
    Exec(t.Slave, t.Slave, t.Slave, launch, command);
  }
  return t.Child > 0;
}

bool StartUnderLeader(Terminal& t, bool foreground, const struct termios* settings,
                      const Launch& launch) {
  if (!OpenTerminal(t, settings, launch)) return false;
  int commands[2], reports[2];
  if (pipe2(commands, O_CLOEXEC) != 0 || pipe2(reports, O_CLOEXEC) != 0) return false;
  Command command(launch, t.SlowCallsFifo);
  t.Leader = fork();
  if (t.Leader == 0) {
    close(t.Master);
    // If the leader kept this write end, its read of commands would never see end of file when the
    // test goes away.
    close(commands[1]);
    close(reports[0]);
    Lead(t, foreground, commands[0], reports[1], launch, command);
  }
  close(commands[0]);
  close(reports[1]);
  t.ToLeader = commands[1];
  t.FromLeader = reports[0];
  int pid = 0;
  // The pid is known only to the leader, which sends it once the process group is set up. The test
  // can signal this process but not wait for it, since it is the leader's child.
  if (!WaitForReport(t, 'P', &pid)) return false;
  t.Child = pid;
  return t.Leader > 0;
}

// Takes the oldest report of this kind and leaves the others queued: with 'S' and 'C' waiting,
// asking for 'C' keeps 'S' for a later call. The queue is searched before the deadline is checked,
// so 0 seconds still finds what has already arrived.
bool WaitForReport(Terminal& t, char kind, int* value, double seconds) {
  double deadline = Now() + seconds;
  for (;;) {
    for (auto at = t.Reports.begin(); at != t.Reports.end(); ++at) {
      if (at->Kind != kind) continue;
      if (value) *value = at->Value;
      t.Reports.erase(at);
      return true;
    }
    if (Now() > deadline || t.FromLeader < 0) return false;
    ReadSome(t, 50);
  }
}

// The answer says that the leader has made its call, not that the program has reacted; a continued
// program is reported separately with 'C'.
bool LeaderDoes(Terminal& t, char command, double seconds) {
  if (write(t.ToLeader, &command, 1) != 1) return false;
  int done = 0;
  return WaitForReport(t, 'A', &done, seconds) && done == command;
}

// Searches the whole of Screen from `from` each time, so text split over two reads is found.
bool WaitForText(Terminal& t, const std::string& text, size_t from, double seconds) {
  double deadline = Now() + seconds;
  while (t.Screen.find(text, from) == std::string::npos) {
    if (Now() > deadline) return false;
    ReadSome(t, 50);
  }
  return true;
}

// Each notice is one byte, and one of the other kind is read and dropped.
bool WaitForSlowCall(Terminal& t, SlowCallIs what, double seconds) {
  const char wanted = what == SlowCallIs::Pausing ? 'p' : 'd';
  double deadline = Now() + seconds;
  while (Now() < deadline) {
    struct pollfd fd = {t.SlowCalls, POLLIN, 0};
    char told = 0;
    if (poll(&fd, 1, 20) > 0 && read(t.SlowCalls, &told, 1) == 1 && told == wanted) return true;
    // Keeps the terminal emptied meanwhile, so that the program does not block on its output
    // before it reaches the call.
    while (ReadSome(t, 0)) {
    }
  }
  return false;
}

// Nothing announces a change of settings, so they are read again after each ReadSome, which waits
// at most 20 ms and also takes in output.
bool WaitForSettings(Terminal& t, const std::function<bool(const struct termios&)>& holds,
                     double seconds) {
  double deadline = Now() + seconds;
  while (!holds(SettingsNow(t))) {
    if (Now() > deadline) return false;
    ReadSome(t, 20);
  }
  return true;
}

// Ends after `quietMs` without anything new; it sets no bound on the total time, so a program that
// keeps writing keeps it going.
void Drain(Terminal& t, int quietMs) {
  while (ReadSome(t, quietMs)) {
  }
}

// Written to the master, the bytes pass through the terminal's input handling like typed keys, so
// an interrupt character can become a signal.
void SendKeys(Terminal& t, const std::string& keys) {
  ssize_t ignored = write(t.Master, keys.data(), keys.size());
  (void)ignored;
}

ProgramEnd WaitForEnd(Terminal& t, double seconds) {
  ProgramEnd end;
  double deadline = Now() + seconds;
  int waitStatus = 0;
  if (t.Leader > 0) {
    int value = 0;
    for (;;) {
      // The test cannot wait for its grandchild, so the end is taken from the leader's reports.
      if (WaitForReport(t, 'X', &value, 0)) {
        end.Status = value;
        break;
      }
      if (WaitForReport(t, 'K', &value, 0)) {
        end.Signal = value;
        break;
      }
      if (Now() > deadline || t.FromLeader < 0) {
        end.TimedOut = true;
        kill(t.Child, SIGKILL);
        break;
      }
      ReadSome(t, 20);
    }
    // Does not hang after a timeout: the leader notices the killed program and exits.
    waitpid(t.Leader, nullptr, 0);
    t.Leader = -1;
  } else {
    for (;;) {
      // Reading comes before each check, since a program blocked on a full terminal would never
      // end.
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
    Decode(waitStatus, end);
  }
  // Picks up output that was still in the terminal when the program ended.
  Drain(t, 50);
  // The pid has been reaped and may be given to another process; -1 keeps CloseTerminal from
  // signalling it.
  t.Child = -1;
  end.Output = t.Screen;
  return end;
}

// Opens a terminal just to read the settings it starts with; they are all zero if none can be
// opened.
struct termios NewTerminalSettings() {
  struct termios fresh;
  std::memset(&fresh, 0, sizeof fresh);
  int master, slave;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return fresh;
  tcgetattr(slave, &fresh);
  close(master);
  close(slave);
  return fresh;
}

struct termios SettingsNow(const Terminal& t) {
  struct termios now;
  std::memset(&now, 0, sizeof now);
  tcgetattr(t.Slave, &now);
  return now;
}

// Compares field by field, so padding bytes in the structure cannot make equal settings differ.
bool SameSettings(const struct termios& a, const struct termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Reads the settings itself rather than through SettingsNow, so that a failed read counts as not
// restored instead of being compared as zeros.
bool SettingsRestored(const Terminal& t) {
  struct termios now;
  if (tcgetattr(t.Slave, &now) != 0) return false;
  return SameSettings(now, t.Before);
}

// Works at any stage, after a failed start or after WaitForEnd, since each item is released only
// if present. The command pipe is closed before the wait for the leader, which needs that end of
// file in order to stop.
void CloseTerminal(Terminal& t) {
  if (t.Child > 0) kill(t.Child, SIGKILL);
  if (t.ToLeader >= 0) close(t.ToLeader);  // the leader then ends the program and itself
  if (t.FromLeader >= 0) close(t.FromLeader);
  if (t.Leader > 0) {
    waitpid(t.Leader, nullptr, 0);
  } else if (t.Child > 0) {
    waitpid(t.Child, nullptr, 0);
  }
  if (t.Master >= 0) close(t.Master);
  if (t.Slave >= 0) close(t.Slave);
  if (t.SlowCalls >= 0) close(t.SlowCalls);
  if (!t.SlowCallsFifo.empty()) {
    // The FIFO goes first, as rmdir removes only an empty directory; cutting the path at its last
    // slash gives the directory's name.
    unlink(t.SlowCallsFifo.c_str());
    rmdir(t.SlowCallsFifo.substr(0, t.SlowCallsFifo.rfind('/')).c_str());
  }
  t = Terminal{};
}

}  // namespace testing_support
