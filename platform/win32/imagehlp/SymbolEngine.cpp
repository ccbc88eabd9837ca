// "IMAGEHLP.DLL": symbols from the dynamic symbol tables, names demangled by the C++ run time, and
// a stack walk over the unwind tables (frame pointers are not kept in optimised code).
#include "platform/win32/ImageHlp.h"
#include "platform/win32/Kernel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <pthread.h>
#include <unwind.h>

namespace {

// Frames deeper than this are left out of the walk.
constexpr int kMaxFrames = 128;

struct WalkedFrame {
  std::uintptr_t pc;
  std::uintptr_t cfa;
};

// One unwound stack, kept between StackWalk calls; next is the index of the frame to hand out
// next.
struct Walk {
  WalkedFrame frames[kMaxFrames];
  int count = 0;
  int next = 0;
};

// Per thread, so walks on different threads do not mix. A walk has to be continued on the thread
// that began it.
thread_local Walk tWalk;

// Called by _Unwind_Backtrace for each frame, innermost first. Any result other than
// _URC_NO_REASON stops the unwinding, while the frames gathered so far stay usable.
_Unwind_Reason_Code CollectFrame(_Unwind_Context* context, void* data) {
  auto* walk = static_cast<Walk*>(data);
  if (walk->count >= kMaxFrames) {
    return _URC_END_OF_STACK;
  }
  int beforeInstruction = 0;
  std::uintptr_t pc = _Unwind_GetIPInfo(context, &beforeInstruction);
  if (pc == 0) {
    return _URC_END_OF_STACK;
  }
  // The program counter is stored unadjusted, because StackWalk compares it for equality with the
  // caller's AddrPC.
  walk->frames[walk->count++] = {pc, static_cast<std::uintptr_t>(_Unwind_GetCFA(context))};
  return _URC_NO_REASON;
}

// The bounds of the calling thread's stack, so parameter words are read only inside it.
bool StackBounds(std::uintptr_t& low, std::uintptr_t& high) {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) {
    return false;
  }
  void* base = nullptr;
  size_t size = 0;
  bool ok = pthread_attr_getstack(&attributes, &base, &size) == 0;
  pthread_attr_destroy(&attributes);
  // pthread_attr_getstack gives the lowest address of the stack, so high is one past its end.
  low = reinterpret_cast<std::uintptr_t>(base);
  high = low + size;
  return ok;
}

// Stack words belong to whichever frame put them there, red zones of the address checker included.
__attribute__((no_sanitize("address"))) DWORD_PTR ReadStackWord(std::uintptr_t at) {
  return *reinterpret_cast<const volatile DWORD_PTR*>(at);
}

// There is nothing to load or release: the lookups below ask dladdr each time.
BOOL WINAPI SymInitialize(HANDLE, LPCSTR, BOOL) {
  return TRUE;
}

// The options are handed back but not stored, so they do not affect the other functions.
DWORD WINAPI SymSetOptions(DWORD options) {
  return options;
}

BOOL WINAPI SymCleanup(HANDLE) {
  return TRUE;
}

DWORD WINAPI UnDecorateSymbolName(LPCSTR name, LPSTR output, DWORD size, DWORD flags) {
  if (name == nullptr || output == nullptr || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int status = 0;
  char* plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  // A name that cannot be demangled, such as a plain C symbol, is passed through unchanged.
  std::string text = status == 0 && plain != nullptr ? plain : name;
  // __cxa_demangle allocates its result with malloc, so it must be freed here; on failure the
  // pointer is null, which free accepts.
  std::free(plain);
  if ((flags & UNDNAME_NAME_ONLY) != 0) {
    // Cuts off the parameter list: "Foo::Bar(int)" becomes "Foo::Bar".
    std::size_t paren = text.find('(');
    if (paren != std::string::npos) {
      text.erase(paren);
    }
  }
  // Keeps one byte for the NUL: with size 5, "Render" is stored as "Rend" and 4 is returned.
  std::size_t n = std::min<std::size_t>(text.size(), size - 1);
  std::memcpy(output, text.data(), n);
  output[n] = '\0';
  return static_cast<DWORD>(n);
}

// Yields one frame per call. Reserved[0] must be 0 on the first call, with AddrPC set to a program
// counter on the calling thread's own stack, and the same structure must be passed back unchanged
// to go on. The process, thread, context and callback arguments are ignored.
BOOL WINAPI StackWalk(DWORD, HANDLE, HANDLE, LPSTACKFRAME frame, PVOID, PREAD_PROCESS_MEMORY_ROUTINE,
                      PFUNCTION_TABLE_ACCESS_ROUTINE, PGET_MODULE_BASE_ROUTINE, PTRANSLATE_ADDRESS_ROUTINE) {
  if (frame == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Walk& walk = tWalk;
  if (frame->Reserved[0] == 0) {
    // The first call: unwind this thread and start at the frame of the given program counter.
    walk.count = 0;
    // The whole stack is unwound once, including StackWalk's own frame, and the search below skips
    // everything above the frame the caller asked for.
    _Unwind_Backtrace(&CollectFrame, &walk);
    walk.next = -1;
    for (int i = 0; i < walk.count; ++i) {
      if (walk.frames[i].pc == frame->AddrPC.Offset) {
        walk.next = i;
        break;
      }
    }
    // No recorded frame has exactly this program counter, for example when it belongs to another
    // thread.
    if (walk.next < 0) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
  }
  if (walk.next >= walk.count) {
    SetLastError(ERROR_NO_MORE_ITEMS);
    return FALSE;
  }
  const WalkedFrame& current = walk.frames[walk.next];
  ++walk.next;
  // next has just been raised, so this is at least 1 and the following call continues the walk
  // instead of starting over. Only zero or nonzero matters; the position itself is kept in tWalk.
  frame->Reserved[0] = static_cast<DWORD_PTR>(walk.next);
  frame->AddrPC = {current.pc, 0, AddrModeFlat};
  frame->AddrFrame = {current.cfa, 0, AddrModeFlat};
  // The return address is the next outer frame's program counter, or 0 for the last recorded
  // frame.
  frame->AddrReturn = {walk.next < walk.count ? walk.frames[walk.next].pc : 0, 0, AddrModeFlat};
  std::uintptr_t low = 0, high = 0;
  bool bounded = StackBounds(low, high);
  // These are raw stack words from the CFA upward, at offsets 0, 8, 16 and 24 in a 64-bit build,
  // and need not be the function's real arguments. A word that is not wholly inside the stack
  // reads as 0.
  for (int i = 0; i < 4; ++i) {
    std::uintptr_t at = current.cfa + static_cast<std::uintptr_t>(i) * sizeof(DWORD_PTR);
    frame->Params[i] = bounded && at >= low && at + sizeof(DWORD_PTR) <= high ? ReadStackWord(at) : 0;
  }
  return TRUE;
}

// Returns the image base in place of a table entry, so non-null only says that the address lies in
// a loaded image.
PVOID WINAPI SymFunctionTableAccess(HANDLE, DWORD_PTR address) {
  Dl_info info{};
  return dladdr(reinterpret_cast<void*>(address), &info) != 0 ? info.dli_fbase : nullptr;
}

DWORD_PTR WINAPI SymGetModuleBase(HANDLE, DWORD_PTR address) {
  Dl_info info{};
  return dladdr(reinterpret_cast<void*>(address), &info) != 0 ? reinterpret_cast<DWORD_PTR>(info.dli_fbase)
                                                              : 0;
}

// Finds names through dladdr, so an address inside an image still fails when no dynamic symbol
// matches it. The name is left mangled; UnDecorateSymbolName makes it readable.
BOOL WINAPI SymGetSymFromAddr(HANDLE, DWORD_PTR address, DWORD_PTR* displacement, PIMAGEHLP_SYMBOL symbol) {
  Dl_info info{};
  if (symbol == nullptr || dladdr(reinterpret_cast<void*>(address), &info) == 0 ||
      info.dli_sname == nullptr || info.dli_saddr == nullptr) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return FALSE;
  }
  symbol->Address = reinterpret_cast<DWORD_PTR>(info.dli_saddr);
  // dladdr reports no symbol size, so 0 is stored.
  symbol->Size = 0;
  symbol->Flags = 0;
  // MaxNameLength includes the NUL, and longer names are cut. At 0 the name buffer is left
  // untouched, which also keeps the subtraction from wrapping.
  if (symbol->MaxNameLength > 0) {
    std::size_t n = std::min<std::size_t>(std::strlen(info.dli_sname), symbol->MaxNameLength - 1);
    std::memcpy(symbol->Name, info.dli_sname, n);
    symbol->Name[n] = '\0';
  }
  // The offset into the symbol: address 0x1234 in a function at 0x1200 gives 0x34.
  if (displacement != nullptr) {
    *displacement = address - symbol->Address;
  }
  return TRUE;
}

// The constant exists for its initialiser, which registers the module during static
// initialisation. The functions above have internal linkage, so this table is what makes them
// reachable by name from elsewhere; a new one must be added here too.
[[maybe_unused]] const bool gImageHelpRegistered = KivoRegisterModule(
    "imagehlp.dll", {{"SymInitialize", reinterpret_cast<FARPROC>(&SymInitialize)},
                     {"SymSetOptions", reinterpret_cast<FARPROC>(&SymSetOptions)},
                     {"SymCleanup", reinterpret_cast<FARPROC>(&SymCleanup)},
                     {"UnDecorateSymbolName", reinterpret_cast<FARPROC>(&UnDecorateSymbolName)},
                     {"StackWalk", reinterpret_cast<FARPROC>(&StackWalk)},
                     {"SymFunctionTableAccess", reinterpret_cast<FARPROC>(&SymFunctionTableAccess)},
                     {"SymGetModuleBase", reinterpret_cast<FARPROC>(&SymGetModuleBase)},
                     {"SymGetSymFromAddr", reinterpret_cast<FARPROC>(&SymGetSymFromAddr)}});

} // namespace
