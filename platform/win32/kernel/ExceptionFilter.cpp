// The unhandled-exception filter on fault signals. The handler runs on an alternate stack (so a
// stack overflow still reaches the filter), turns the signal into an exception record and the
// thread's registers, and calls the filter on the faulting thread.
#include "platform/win32/Exceptions.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <sys/mman.h>
#include <sys/resource.h>
#include <ucontext.h>

namespace {

// The crash report and its windows run on this stack.
constexpr size_t kAlternateStackSize = 1 << 20;

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> gFilter{nullptr};
std::atomic<UINT> gErrorMode{0};
thread_local void* tAlternateStack = nullptr;

DWORD CodeOf(int signal, const siginfo_t* info, std::uintptr_t stackPointer) {
  switch (signal) {
  case SIGSEGV: {
    // A fault just below the stack pointer is the stack running out.
    std::uintptr_t address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    if (address < stackPointer + 4096 && address + 65536 > stackPointer) {
      return EXCEPTION_STACK_OVERFLOW;
    }
    return EXCEPTION_ACCESS_VIOLATION;
  }
  case SIGBUS:
    return info->si_code == BUS_ADRALN ? EXCEPTION_DATATYPE_MISALIGNMENT : EXCEPTION_IN_PAGE_ERROR;
  case SIGFPE:
    switch (info->si_code) {
    case FPE_INTDIV:
      return EXCEPTION_INT_DIVIDE_BY_ZERO;
    case FPE_INTOVF:
      return EXCEPTION_INT_OVERFLOW;
    case FPE_FLTDIV:
      return EXCEPTION_FLT_DIVIDE_BY_ZERO;
    case FPE_FLTOVF:
      return EXCEPTION_FLT_OVERFLOW;
    case FPE_FLTUND:
      return EXCEPTION_FLT_UNDERFLOW;
    case FPE_FLTRES:
      return EXCEPTION_FLT_INEXACT_RESULT;
    case FPE_FLTSUB:
      return EXCEPTION_ARRAY_BOUNDS_EXCEEDED;
    default:
      return EXCEPTION_FLT_INVALID_OPERATION;
    }
  case SIGILL:
    return info->si_code == ILL_PRVOPC || info->si_code == ILL_PRVREG ? EXCEPTION_PRIV_INSTRUCTION
                                                                      : EXCEPTION_ILLEGAL_INSTRUCTION;
  default:
    return STATUS_FATAL_APP_EXIT;
  }
}

void FillContext(const ucontext_t* uc, CONTEXT& context) {
  std::memset(&context, 0, sizeof(context));
#if defined(__x86_64__)
  const greg_t* r = uc->uc_mcontext.gregs;
  context.Eax = static_cast<DWORD_PTR>(r[REG_RAX]);
  context.Ebx = static_cast<DWORD_PTR>(r[REG_RBX]);
  context.Ecx = static_cast<DWORD_PTR>(r[REG_RCX]);
  context.Edx = static_cast<DWORD_PTR>(r[REG_RDX]);
  context.Esi = static_cast<DWORD_PTR>(r[REG_RSI]);
  context.Edi = static_cast<DWORD_PTR>(r[REG_RDI]);
  context.Eip = static_cast<DWORD_PTR>(r[REG_RIP]);
  context.Esp = static_cast<DWORD_PTR>(r[REG_RSP]);
  context.Ebp = static_cast<DWORD_PTR>(r[REG_RBP]);
  context.EFlags = static_cast<DWORD_PTR>(r[REG_EFL]);
  // cs, gs and fs share one word; the other segment registers are not saved for a handler.
  const auto segments = static_cast<std::uint64_t>(r[REG_CSGSFS]);
  context.SegCs = static_cast<WORD>(segments & 0xFFFF);
  context.SegGs = static_cast<WORD>((segments >> 16) & 0xFFFF);
  context.SegFs = static_cast<WORD>((segments >> 32) & 0xFFFF);
#elif defined(__aarch64__)
  context.Eip = static_cast<DWORD_PTR>(uc->uc_mcontext.pc);
  context.Esp = static_cast<DWORD_PTR>(uc->uc_mcontext.sp);
  context.Ebp = static_cast<DWORD_PTR>(uc->uc_mcontext.regs[29]);
  context.EFlags = static_cast<DWORD_PTR>(uc->uc_mcontext.pstate);
#else
  (void)uc;
#endif
}

void RestoreDefault(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

void OnFault(int signal, siginfo_t* info, void* raw) {
  LPTOP_LEVEL_EXCEPTION_FILTER filter = gFilter.load();
  // A fault inside the filter, or one on another thread meanwhile, ends the process at once.
  for (int s : kSignals) {
    RestoreDefault(s);
  }
  if (filter == nullptr) {
    std::raise(signal);
    return;
  }
  CONTEXT context;
  FillContext(static_cast<const ucontext_t*>(raw), context);
  EXCEPTION_RECORD record{};
  record.ExceptionCode = CodeOf(signal, info, context.Esp);
  record.ExceptionAddress = reinterpret_cast<PVOID>(context.Eip);
  if (signal == SIGSEGV || signal == SIGBUS) {
    record.NumberParameters = 2;
#if defined(__x86_64__)
    record.ExceptionInformation[0] =
        (static_cast<const ucontext_t*>(raw)->uc_mcontext.gregs[REG_ERR] & 2) != 0 ? 1 : 0; // a write
#endif
    record.ExceptionInformation[1] = reinterpret_cast<ULONG_PTR>(info->si_addr);
  }
  EXCEPTION_POINTERS pointers{&record, &context};
  LONG answer = filter(&pointers);
  if (answer == EXCEPTION_CONTINUE_EXECUTION) {
    SetUnhandledExceptionFilter(filter);
    return;
  }
  if ((gErrorMode.load() & SEM_NOGPFAULTERRORBOX) != 0) {
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
  }
  // A signal that was sent, not caused, would not come back by itself.
  if (info->si_code <= 0 || signal == SIGABRT) {
    std::raise(signal);
  }
}

} // namespace

void KivoPrepareThreadForFaults() {
  if (tAlternateStack != nullptr) {
    return;
  }
  void* memory =
      mmap(nullptr, kAlternateStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) {
    return;
  }
  stack_t stack{};
  stack.ss_sp = memory;
  stack.ss_size = kAlternateStackSize;
  if (sigaltstack(&stack, nullptr) != 0) {
    munmap(memory, kAlternateStackSize);
    return;
  }
  tAlternateStack = memory;
}

void KivoReleaseThreadFaultStack() {
  if (tAlternateStack == nullptr) {
    return;
  }
  stack_t off{};
  off.ss_flags = SS_DISABLE;
  sigaltstack(&off, nullptr);
  munmap(tAlternateStack, kAlternateStackSize);
  tAlternateStack = nullptr;
}

LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter) {
  LPTOP_LEVEL_EXCEPTION_FILTER previous = gFilter.exchange(filter);
  if (filter == nullptr) {
    for (int s : kSignals) {
      RestoreDefault(s);
    }
    return previous;
  }
  KivoPrepareThreadForFaults();
  struct sigaction action {};
  action.sa_sigaction = &OnFault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int s : kSignals) {
    sigaction(s, &action, nullptr);
  }
  return previous;
}

UINT SetErrorMode(UINT mode) {
  return gErrorMode.exchange(mode);
}
