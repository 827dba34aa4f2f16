# Build for DOS: a .COM for a 386 or later, in 16-bit real mode, with the
# host's GCC (-m16 needs the 32-bit headers of g++-12-multilib for
# <cstdint>). The program is freestanding: no C library, no C++ run-time library, no exceptions, no
# unwind tables; platform/dos/ brings the start-up code, the linker script and
# the few functions that GCC and the portable code call. The programs it
# builds run under DOSBox, started by the tests' own scripts (tests/ there).
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER g++)
set(MACHIN_DOS ON)

# Without -march=i386 GCC emits CMOV, which a 386 lacks. GCC 12 warns
# falsely of array bounds on fixed low addresses (the BIOS's data area)
# unless it is told that page 0 may be read.
set(CMAKE_CXX_FLAGS_INIT "-m16 -march=i386 -ffreestanding -fno-builtin -fno-exceptions -fno-rtti \
-fno-asynchronous-unwind-tables -fno-stack-protector -fno-pic -fno-pie -fno-threadsafe-statics \
-mgeneral-regs-only -mpreferred-stack-boundary=2 --param=min-pagesize=0")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-nostdlib -static -no-pie -Wl,--build-id=none -Wl,--no-warn-rwx-segments")
# The compiler checks link nothing: there is no C library to link against.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# A Release build for DOS is optimized for size: in 16-bit code every 32-bit
# operation costs a prefix byte, and the smaller code (12 KB against 23 KB
# at -O3) runs the longest pass faster too under DOSBox.
set(CMAKE_CXX_FLAGS_RELEASE "-Os -DNDEBUG" CACHE STRING "Flags of a Release build")
