// The console's platform on Windows: the standard handles, the console's
// modes, Ctrl-C and Ctrl-Break, the clock, and the faults of the platform.
// The one file of the program that includes windows.h; it fills the same
// table as the POSIX file.
//
// Modes. When standard input is a console, SetUp saves its mode and sets
// ENABLE_PROCESSED_INPUT alone: no line input and no echo (the line editor
// echoes), and Ctrl-C comes to the control handler instead of the keys. When
// standard output is a console, SetUp saves its mode and sets
//   ENABLE_PROCESSED_OUTPUT              '\n' ends a row, '\b' moves left
//   ENABLE_VIRTUAL_TERMINAL_PROCESSING   ESC [ H and ESC [ 2 J (ClearScreen)
// and, where the console is exactly 80 columns wide, clears
// ENABLE_WRAP_AT_EOL_OUTPUT: the console ends a row after its 80th column
// itself, and a console of 80 columns that wrapped too would show an empty
// row after every full row. A narrower console keeps its wrap, or the end of
// each row would never be seen; a wider one never reaches it. The saved modes
// are put back, exactly, on every way out: the end of the program, the
// console window closed (logoff and shutdown too), and an unhandled exception.
//
// Keys. A console gives key events, not bytes; Read turns each key-down event
// into the byte the line editor knows, once for every repeat: a character
// from 32 to 126 as itself, Backspace and Ctrl-H as 8, Enter as CR, Escape as
// ESC (a console sends no sequences, so ESC is always the Escape key alone),
// and Ctrl-Z as 4, the end-of-input key at a terminal. Every other key is
// dropped, so arrows and function keys are ignored, and Ctrl-D is too. The
// events are taken as many a call as are waiting, up to a buffer's worth:
// a call costs far more than an event (under Wine, a trip to its server), and
// a paste is thousands of them.
//
// Ctrl-C and Ctrl-Break. The control handler runs on a thread of its own: it
// only notes the break and wakes the wait for a key (an event the wait
// watches with the console's handle); the program acts on it on its own
// thread. A read of a pipe that blocks is cut short where the system allows
// it; otherwise the break is acted on at the next byte or the end of input.
//
// Pipes and files are read and written as bytes, by the same rules as on
// POSIX, but for the line end, which is CR LF in them as in Windows' text
// files. A standard handle that is missing is a stream closed: standard input
// at its end, standard output a failed write. Every write that fails ends the
// program with status 1, whatever the reason (there is no SIGPIPE here).
#include <windows.h>

#include <iterator>

#include "console/platform.h"

namespace console {
namespace {

bool Looked;                         // the standard handles have been looked at
HANDLE In, Out;                      // standard input and output, or nullptr when missing
bool InConsole, OutConsole;          // the handles are consoles
DWORD UserInMode, UserOutMode;       // the modes found at the start, put back on every way out
bool InSaved, OutSaved;              //   (each where it could be read)
volatile LONG ModesSet;              // the console's modes are set (1) and not yet put back
volatile LONG Break;                 // Ctrl-C or Ctrl-Break seen, acted on at the next chance
HANDLE BreakEvent;                   // set with Break: wakes the wait for a key
HANDLE MainThread;                   // the program's thread, whose pipe read a break cuts short
LPTOP_LEVEL_EXCEPTION_FILTER Crash;  // the filter that was there before ours
unsigned char Carry;                 // a key whose repeats did not all fit the last read,
DWORD CarryCount;                    //   and how many are left
INPUT_RECORD Events[512];            // the console's events taken in one call, a paste's
DWORD EventCount, EventNext;         //   keys at full speed: how many, and the next one

HANDLE Standard(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

bool IsConsole(HANDLE handle) {
  DWORD mode;
  return handle && GetConsoleMode(handle, &mode);
}

void LookAtStreams() {
  if (Looked) return;
  Looked = true;
  In = Standard(STD_INPUT_HANDLE);
  Out = Standard(STD_OUTPUT_HANDLE);
  InConsole = IsConsole(In);
  OutConsole = IsConsole(Out);
}

// Safe from any thread, any number of times: the modes go back once.
void PutModesBack() {
  if (InterlockedExchange(&ModesSet, 0) == 0) return;
  if (InSaved) SetConsoleMode(In, UserInMode);
  if (OutSaved) SetConsoleMode(Out, UserOutMode);
}

// The console's buffer, where its lines wrap, is exactly as wide as a row.
bool ConsoleIsRowWide() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  return GetConsoleScreenBufferInfo(Out, &info) && info.dwSize.X == ScreenWidth;
}

void SetOwnModes() {
  InSaved = InConsole && GetConsoleMode(In, &UserInMode);
  if (InSaved) SetConsoleMode(In, ENABLE_PROCESSED_INPUT);
  OutSaved = OutConsole && GetConsoleMode(Out, &UserOutMode);
  if (OutSaved) {
    DWORD mode = UserOutMode | ENABLE_PROCESSED_OUTPUT;
    if (ConsoleIsRowWide()) mode &= ~DWORD{ENABLE_WRAP_AT_EOL_OUTPUT};
    // A console without escape sequences still takes the rest.
    if (!SetConsoleMode(Out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) SetConsoleMode(Out, mode);
  }
  InterlockedExchange(&ModesSet, 1);
}

BOOL WINAPI OnControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      InterlockedExchange(&Break, 1);
      SetEvent(BreakEvent);
      if (MainThread) CancelSynchronousIo(MainThread);
      return TRUE;
    default:  // the window closed, logoff or shutdown: the process ends after this
      PutModesBack();
      return FALSE;
  }
}

LONG WINAPI OnCrash(EXCEPTION_POINTERS* exception) {
  PutModesBack();
  return Crash ? Crash(exception) : EXCEPTION_CONTINUE_SEARCH;
}

// Windows has no SIGPIPE: a reader gone is a failed write like any other.
void EndProcess(int status) {
  ExitProcess(static_cast<UINT>(status == EndByBrokenPipe ? 1 : status));
}

void SetUp() {
  LookAtStreams();
  BreakEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &MainThread, 0,
                  FALSE, DUPLICATE_SAME_ACCESS);
  Crash = SetUnhandledExceptionFilter(OnCrash);
  SetConsoleCtrlHandler(OnControl, TRUE);  // before the modes are changed
  SetOwnModes();
}

bool IsTerminal(Stream stream) {
  LookAtStreams();
  return stream == Stream::Input ? InConsole : OutConsole;
}

// The byte a key-down event stands for, or 0 for a key the line editor ignores.
unsigned char KeyByte(const KEY_EVENT_RECORD& key) {
  switch (key.wVirtualKeyCode) {
    case VK_BACK:
      return '\b';
    case VK_RETURN:
      return '\r';
    case VK_ESCAPE:
      return 27;
  }
  WCHAR ch = key.uChar.UnicodeChar;
  if (ch >= 32 && ch <= 126) return static_cast<unsigned char>(ch);
  if (ch == '\b') return '\b';  // Ctrl-H erases as Backspace does
  if (ch == 26) return 4;       // Ctrl-Z ends the input, as Ctrl-D at a POSIX terminal
  return 0;
}

// Puts up to `count` repeats of `byte` into the read; what does not fit is
// carried to the next one.
size_t PutRepeats(unsigned char byte, DWORD count, unsigned char* into, size_t room) {
  size_t put = count < room ? count : room;
  for (size_t i = 0; i < put; i++) into[i] = byte;
  Carry = byte;
  CarryCount = count - static_cast<DWORD>(put);
  return put;
}

// Takes as many of the waiting events as the buffer holds, in one call;
// false when none are waiting.
bool FetchEvents() {
  DWORD waiting = 0;
  if (!GetNumberOfConsoleInputEvents(In, &waiting) || waiting == 0) return false;
  DWORD want = waiting < std::size(Events) ? waiting : DWORD{std::size(Events)};
  DWORD got = 0;
  if (!ReadConsoleInputW(In, Events, want, &got) || got == 0) return false;
  EventCount = got;
  EventNext = 0;
  return true;
}

// The keys that have come, as bytes; 0 when the events held none. What does
// not fit the read waits for the next: the events not yet taken, and the
// repeats of the last one.
int TakeKeys(unsigned char* into, size_t size) {
  size_t len = PutRepeats(Carry, CarryCount, into, size);
  while (len < size && (EventNext < EventCount || FetchEvents())) {
    const INPUT_RECORD& record = Events[EventNext++];
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    if (record.EventType != KEY_EVENT || !key.bKeyDown) continue;
    unsigned char byte = KeyByte(key);
    if (byte == 0) continue;
    len += PutRepeats(byte, key.wRepeatCount, into + len, size - len);
  }
  return static_cast<int>(len);
}

int ReadConsoleKeys(unsigned char* into, size_t size, int timeoutMs) {
  const ULONGLONG deadline = timeoutMs < 0 ? 0 : GetTickCount64() + timeoutMs;
  for (;;) {
    if (Break) return ReadNothing;
    if (CarryCount > 0 || EventNext < EventCount) {
      int len = TakeKeys(into, size);
      if (len > 0) return len;
    }
    DWORD wait = INFINITE;
    if (timeoutMs >= 0) {
      ULONGLONG now = GetTickCount64();
      wait = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
    }
    HANDLE handles[2] = {BreakEvent, In};
    DWORD ready =
        WaitForMultipleObjects(BreakEvent ? 2 : 1, BreakEvent ? handles : handles + 1, FALSE, wait);
    if (ready == WAIT_TIMEOUT) return ReadNothing;
    if (ready == WAIT_FAILED) return ReadEnded;
    if (Break) return ReadNothing;
    int len = TakeKeys(into, size);
    if (len > 0) return len;
  }
}

// A pipe or a file has no wait with a time limit: a read takes what comes,
// whenever it comes.
int ReadBytes(unsigned char* into, size_t size) {
  if (Break) return ReadNothing;
  DWORD got = 0;
  DWORD want = size < 65536 ? static_cast<DWORD>(size) : 65536;
  if (ReadFile(In, into, want, &got, nullptr) && got > 0) return static_cast<int>(got);
  if (Break) return ReadNothing;  // cut short by the break
  return ReadEnded;               // the end of a file or pipe, or an error
}

int Read(unsigned char* into, size_t size, int timeoutMs) {
  LookAtStreams();
  if (!In) return ReadEnded;
  return InConsole ? ReadConsoleKeys(into, size, timeoutMs) : ReadBytes(into, size);
}

int EscapeWaitMs() {
  LookAtStreams();
  return InConsole ? EscapeAlone : WaitForever;
}

// Whatever code the system gives for a failed write (the reader went away,
// a full disk), it is a failed write: there is no SIGPIPE on Windows.
bool WriteAll(const char* bytes, size_t size) {
  while (size > 0) {
    DWORD want = size < 65536 ? static_cast<DWORD>(size) : 65536;
    DWORD written = 0;
    if (!WriteFile(Out, bytes, want, &written, nullptr) || written == 0) return false;
    bytes += written;
    size -= written;
  }
  return true;
}

// Into a pipe or a file every '\n' goes out as CR LF.
WriteResult Write(const char* bytes, size_t size) {
  LookAtStreams();
  if (!Out) return WriteFailed;
  if (OutConsole) return WriteAll(bytes, size) ? Written : WriteFailed;
  char text[8192];
  size_t len = 0;
  for (size_t i = 0; i < size; i++) {
    if (len + 2 > sizeof text) {
      if (!WriteAll(text, len)) return WriteFailed;
      len = 0;
    }
    if (bytes[i] == '\n') text[len++] = '\r';
    text[len++] = bytes[i];
  }
  return WriteAll(text, len) ? Written : WriteFailed;
}

void WriteError(const char* bytes, size_t size) {
  HANDLE err = Standard(STD_ERROR_HANDLE);
  if (!err) return;
  bool console = IsConsole(err);
  char text[2048];
  size_t len = 0;
  for (size_t i = 0; i < size && len + 2 <= sizeof text; i++) {
    if (bytes[i] == '\n' && !console) text[len++] = '\r';
    text[len++] = bytes[i];
  }
  DWORD written;
  WriteFile(err, text, static_cast<DWORD>(len), &written, nullptr);
}

bool BreakNoted() {
  return Break;
}

void DropInput() {
  CarryCount = 0;
  EventCount = EventNext = 0;
  if (IsTerminal(Stream::Input)) FlushConsoleInputBuffer(In);
}

void Restore() {
  PutModesBack();
}

void ReadClock(TimeOfDay& time) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  time.Hour = now.wHour;
  time.Minute = now.wMinute;
  time.Second = now.wSecond;
  time.Hundredth = now.wMilliseconds / 10;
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
    .EscapeWaitMs = EscapeWaitMs,
};

}  // namespace console
