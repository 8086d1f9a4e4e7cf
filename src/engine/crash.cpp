#include "engine/crash.h"

#include <execinfo.h>
#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

// Everything below the handler runs inside a signal handler: only write(2), open(2) and
// close(2) on fixed buffers, no allocation, no stdio, no locks.

namespace {

struct FaultName {
    uint32_t code;
    const char* name;
};

// The fault codes keep the published values that older reports used, so that reports from
// every platform read the same.
constexpr uint32_t kGuardPage = 0x80000001;
constexpr uint32_t kMisaligned = 0x80000002;
constexpr uint32_t kAccessViolation = 0xC0000005;
constexpr uint32_t kInPageError = 0xC0000006;
constexpr uint32_t kIllegalInstruction = 0xC000001D;
constexpr uint32_t kArrayBounds = 0xC000008C;
constexpr uint32_t kFltDenormal = 0xC000008D;
constexpr uint32_t kFltDivide = 0xC000008E;
constexpr uint32_t kFltInexact = 0xC000008F;
constexpr uint32_t kFltInvalid = 0xC0000090;
constexpr uint32_t kFltOverflow = 0xC0000091;
constexpr uint32_t kFltUnderflow = 0xC0000093;
constexpr uint32_t kIntDivide = 0xC0000094;
constexpr uint32_t kIntOverflow = 0xC0000095;
constexpr uint32_t kPrivInstruction = 0xC0000096;
constexpr uint32_t kStackOverflow = 0xC00000FD;
// abort() has no code of its own in the table: the application-exit code reads "(unknown)".
constexpr uint32_t kAbort = 0x40000015;

constexpr FaultName kFaultNames[] = {
    {kGuardPage, "GUARD PAGE"},
    {kMisaligned, "DATATYPE MISALIGNMENT"},
    {0x80000003, "BREAKPOINT"},
    {0x80000004, "SINGLE STEP"},
    {kAccessViolation, "ACCESS VIOLATION"},
    {kInPageError, "IN PAGE ERROR"},
    {kIllegalInstruction, "ILLEGAL INSTRUCTION"},
    {0xC0000025, "NONCONTINUABLE EXCEPTION"},
    {0xC0000026, "INVALID DISPOSITION"},
    {kArrayBounds, "ARRAY BOUNDS EXCEEDED"},
    {kFltDenormal, "FLT DENORMAL OPERAND"},
    {kFltDivide, "FLT DIVIDE BY ZERO"},
    {kFltInexact, "FLT INEXACT RESULT"},
    {kFltInvalid, "FLT INVALID OPERATION"},
    {kFltOverflow, "FLT OVERFLOW"},
    {0xC0000092, "FLT STACK CHECK"},
    {kFltUnderflow, "FLT UNDERFLOW"},
    {kIntDivide, "INT DIVIDE BY ZERO"},
    {kIntOverflow, "INT OVERFLOW"},
    {kPrivInstruction, "PRIV INSTRUCTION"},
    {kStackOverflow, "STACK OVERFLOW"},
};

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kMaxFrames = 100;
// Big enough for backtrace() and the report writer; the faulting stack may be exhausted.
constexpr size_t kAltStackSize = 256 * 1024;

alignas(16) char altStack[kAltStackSize];
// The log file the report is appended to.
constexpr char kReportPath[] = "run.log";
volatile sig_atomic_t dumpGuard = 0;
bool installed = false;
// A fault inside the dump returns here once its own short report is written, so that the
// first report still gets its closing line and the process its last words.
sigjmp_buf dumpResume;
volatile sig_atomic_t dumpResumable = 0;
// How many faults are being reported at once; a third gives up at once (see crashFilter).
volatile sig_atomic_t reportsOpen = 0;
CrashDumpProbe dumpProbe = nullptr;

const char kStars52[] = "****************************************************";
const char kStars60[] = "************************************************************";

// A fixed-size line builder: formatting without stdio.
class Line {
public:
    Line& text(const char* s) {
        while (*s && len_ < sizeof(buf_)) buf_[len_++] = *s++;
        return *this;
    }
    Line& hex(uint64_t v, int digits) {
        char tmp[16];
        for (int i = digits - 1; i >= 0; --i) {
            tmp[i] = "0123456789ABCDEF"[v & 0xF];
            v >>= 4;
        }
        for (int i = 0; i < digits && len_ < sizeof(buf_); ++i) buf_[len_++] = tmp[i];
        return *this;
    }
    /// Right-aligned in `width` places, as "%2d".
    Line& dec(int v, int width) {
        char tmp[12];
        int n = 0;
        bool neg = v < 0;
        unsigned u = neg ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
        do {
            tmp[n++] = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u);
        if (neg) tmp[n++] = '-';
        for (int pad = width - n; pad > 0 && len_ < sizeof(buf_); --pad) buf_[len_++] = ' ';
        while (n > 0 && len_ < sizeof(buf_)) buf_[len_++] = tmp[--n];
        return *this;
    }
    void writeTo(int fd) {
        size_t done = 0;
        while (done < len_) {
            ssize_t w = ::write(fd, buf_ + done, len_ - done);
            if (w <= 0) break;
            done += static_cast<size_t>(w);
        }
        len_ = 0;
    }

private:
    char buf_[512];
    size_t len_ = 0;
};

void writeText(int fd, const char* s) {
    Line().text(s).writeTo(fd);
}

struct Fault {
    uint32_t code;
    uintptr_t address;  ///< the faulting instruction
    uint32_t flags;
};

uintptr_t instructionPointer(const void* context) {
    if (!context) return 0;
    const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    return static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<uintptr_t>(uc->uc_mcontext.pc);
#else
    (void)uc;
    return 0;
#endif
}

uintptr_t stackPointer(const void* context) {
    if (!context) return 0;
    const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    return static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
#elif defined(__aarch64__)
    return static_cast<uintptr_t>(uc->uc_mcontext.sp);
#else
    (void)uc;
    return 0;
#endif
}

// A push or call that runs off the end of the stack faults a few bytes below the stack
// pointer, in the guard page; any other bad address is an ordinary access violation.
bool isStackOverflow(uintptr_t address, uintptr_t sp) {
    constexpr uintptr_t kReach = 64 * 1024;
    if (sp == 0 || address == 0) return false;
    return address + kReach >= sp && address <= sp + kReach;
}

Fault classify(int sig, const siginfo_t* info, const void* context) {
    Fault f{kAbort, instructionPointer(context), info ? static_cast<uint32_t>(info->si_code) : 0u};
    const int code = info ? info->si_code : 0;
    switch (sig) {
        case SIGSEGV: {
            auto addr = info ? reinterpret_cast<uintptr_t>(info->si_addr) : 0;
            f.code = isStackOverflow(addr, stackPointer(context)) ? kStackOverflow : kAccessViolation;
            break;
        }
        case SIGBUS:
            f.code = code == BUS_ADRALN ? kMisaligned : kInPageError;
            break;
        case SIGFPE:
            switch (code) {
                case FPE_INTDIV:
                    f.code = kIntDivide;
                    break;
                case FPE_INTOVF:
                    f.code = kIntOverflow;
                    break;
                case FPE_FLTDIV:
                    f.code = kFltDivide;
                    break;
                case FPE_FLTOVF:
                    f.code = kFltOverflow;
                    break;
                case FPE_FLTUND:
                    f.code = kFltUnderflow;
                    break;
                case FPE_FLTRES:
                    f.code = kFltInexact;
                    break;
                case FPE_FLTSUB:
                    f.code = kArrayBounds;
                    break;
                default:
                    f.code = kFltInvalid;
                    break;
            }
            break;
        case SIGILL:
            f.code = (code == ILL_PRVOPC || code == ILL_PRVREG) ? kPrivInstruction : kIllegalInstruction;
            break;
        default:
            f.code = kAbort;
            break;
    }
    return f;
}

// The frames from the fault (or from here) toward the program's entry.
void walkCallStack(int fd, uintptr_t faultAddress) {
    Line l;
    void* frames[kMaxFrames];
    int count = ::backtrace(frames, kMaxFrames);
    int first = 0;
    bool fromFault = false;
    if (faultAddress != 0) {
        l.text("\n  Fault Occured At $ADDRESS:").hex(faultAddress, 16).text("\n").writeTo(fd);
        // The unwinder passes through the handler and the signal trampoline first: start at
        // the faulting instruction itself when it can be found.
        for (int i = 0; i < count; ++i) {
            if (reinterpret_cast<uintptr_t>(frames[i]) == faultAddress) {
                first = i;
                fromFault = true;
                break;
            }
        }
    }
    if (dumpProbe) dumpProbe();
    for (int i = 0; first + i < count; ++i) {
        void* ret = frames[first + i];
        l.text("         with ").writeTo(fd);
        // The symbol line stands where the raw argument bytes stood: more use to a reader.
        ::backtrace_symbols_fd(&ret, 1, fd);
        writeText(fd, "\n");
        if (i == 1 && !fromFault) l.text(kStars52).text("\n         Fault Occured Here:\n").writeTo(fd);
        l.text("*** ")
            .dec(i, 2)
            .text(" called from $ADDRESS:")
            .hex(reinterpret_cast<uintptr_t>(ret), 16)
            .text("\n")
            .writeTo(fd);
        if (ret == nullptr) break;
    }
}

void writeReport(const Fault& f, bool lastWords) {
    int fd = ::open(kReportPath, O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd >= 0) {
        Line l;
        l.text("\n").text(kStars52).text("\n").writeTo(fd);
        l.text("*** A Programm Fault occured:\n").writeTo(fd);
        l.text("*** Error code ")
            .hex(f.code, 8)
            .text(": ")
            .text(exceptionName(f.code))
            .text("\n")
            .writeTo(fd);
        l.text(kStars52).text("\n").writeTo(fd);
        l.text("***   Address: ").hex(f.address, 16).text("\n").writeTo(fd);
        l.text("***     Flags: ").hex(f.flags, 8).text("\n").writeTo(fd);
        dumpCallStack(fd, f.address);
        ::close(fd);
    }
    if (lastWords) writeText(STDOUT_FILENO, "*** Terminating\n\n");
}

[[noreturn]] void dieOf(int sig) {
    // Die of the same signal with the default action, so the parent sees what happened.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    ::raise(sig);
    ::_exit(128 + sig);  // a signal whose default action is not to end the process
}

void crashFilter(int sig, siginfo_t* info, void* context) {
    // A fault while writing a report outside its stack dump could repeat forever: the third
    // report is not written.
    if (reportsOpen >= 2) dieOf(sig);
    reportsOpen = reportsOpen + 1;
    const bool insideDump = dumpGuard && dumpResumable;
    writeReport(classify(sig, info, context), !insideDump);
    if (insideDump) {
        reportsOpen = reportsOpen - 1;
        siglongjmp(dumpResume, 1);
    }
    dieOf(sig);
}

}  // namespace

const char* exceptionName(uint32_t code) {
    for (const auto& f : kFaultNames)
        if (f.code == code) return f.name;
    return "(unknown)";
}

void dumpCallStack(int fd, uintptr_t faultAddress) {
    if (dumpGuard) {
        writeText(fd, "\n***\n*** Recursive Stack Dump skipped\n***\n");
        return;
    }
    Line l;
    l.text(kStars52).text("\n*** CallStack:\n").text(kStars52).text("\n").writeTo(fd);
    dumpGuard = 1;
    // A fault in the walk (a smashed stack) comes back here with its own report written;
    // only the crash handler's dumps resume, a fault elsewhere must still end the process.
    if (sigsetjmp(dumpResume, 1) == 0) {
        dumpResumable = reportsOpen > 0;
        walkCallStack(fd, faultAddress);
    }
    dumpResumable = 0;
    l.text(kStars60).text("\n\n\n").writeTo(fd);
    dumpGuard = 0;
    ::fsync(fd);
}

void setCrashDumpProbe(CrashDumpProbe probe) {
    dumpProbe = probe;
}

void installCrashHandler() {
    if (installed) return;
    installed = true;
    // backtrace() loads the unwinder on its first call; do that now, outside any handler.
    void* warmUp[2];
    ::backtrace(warmUp, 2);

    stack_t ss{};
    ss.ss_sp = altStack;
    ss.ss_size = sizeof(altStack);
    ss.ss_flags = 0;
    ::sigaltstack(&ss, nullptr);

    struct sigaction sa {};
    sa.sa_sigaction = crashFilter;
    // No reset to the default action and no blocking of the signal while it is handled: a
    // fault of the same kind inside the report must reach the handler, not end the process
    // before the report is closed.
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&sa.sa_mask);
    for (int sig : kSignals) ::sigaction(sig, &sa, nullptr);
}
