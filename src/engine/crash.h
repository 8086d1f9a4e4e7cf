#pragma once
// The crash report: a fatal signal (bad memory access, division by zero, illegal instruction,
// abort) appends a fault report and the call stack to the log file, then lets the process die.

#include <cstdint>

/// Installs the fatal-signal handlers on an alternate stack; safe to call more than once.
void installCrashHandler();

/// Name of a fault code in the report, "(unknown)" for codes we never produce.
const char* exceptionName(uint32_t code);

/// Writes the call-stack part of a report to an open file descriptor. The fault address is
/// where the faulting instruction was, or 0 when the dump starts at the caller itself.
void dumpCallStack(int fd, uintptr_t faultAddress);

/// Called inside every stack dump, before its walk, when set (null in the game): lets a test
/// make a fault where one of a smashed stack would happen.
using CrashDumpProbe = void (*)();
void setCrashDumpProbe(CrashDumpProbe probe);
