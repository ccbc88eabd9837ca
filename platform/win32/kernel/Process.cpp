// The process: its command line, its file name, and what it is told about the system.
#include "platform/win32/Kernel.h"
#include "platform/win32/ImageHlp.h"
#include "platform/win32/kernel/ModuleTable.h"

#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sys/sysinfo.h>
#include <unistd.h>
#include <vector>

namespace {

// The last element is the current line; lines are appended and never removed. A deque keeps its
// elements in place on push_back, so even a short text stored inside its string object keeps its
// address, which a growing vector would not promise.
struct CommandLine {
  std::mutex lock;
  // Every line handed out stays valid: callers keep the pointer of GetCommandLineA.
  std::deque<std::string> lines;
};

// Built on first use, so it also works when called while other files' static objects are being set
// up.
CommandLine& TheCommandLine() {
  static CommandLine commandLine;
  return commandLine;
}

// Quoted so that the C runtime's splitting rules give the argument back unchanged.
void AppendArgument(std::string& line, const std::string& argument) {
  if (!line.empty()) {
    line += ' ';
  }
  // An empty argument has to be quoted, or it would vanish from the line.
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
    line += argument;
    return;
  }
  line += '"';
  std::size_t backslashes = 0;
  for (char c : argument) {
    // Backslashes are held back until the next character is known, because they only need escaping
    // in front of a quote.
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      // Doubles the pending backslashes and adds one for the quote itself: one backslash before a
      // quote becomes three and the quote.
      line.append(backslashes * 2 + 1, '\\');
    } else {
      line.append(backslashes, '\\');
    }
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, '\\');
  line += '"';
}

std::string BuildLine(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    AppendArgument(line, argument);
  }
  return line;
}

// The kernel ends each argument with a zero byte, so two zeros in a row give an empty argument,
// which is kept. An unreadable file gives no arguments.
std::vector<std::string> ArgumentsOfProcess() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\0', start);
    if (end == std::string::npos) {
      end = all.size();
    }
    arguments.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return arguments;
}

std::string ExecutablePath() {
  std::vector<char> buffer(4096);
  // readlink writes no terminator, so the text is built from the returned length. A failure gives
  // an empty path, which GetModuleFileNameA turns into an error.
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  return length > 0 ? std::string(buffer.data(), static_cast<std::size_t>(length)) : std::string();
}

// Copies as GetModuleFileNameA does: cut and terminated when too long.
DWORD CopyName(const std::string& name, LPSTR buffer, DWORD size) {
  if (buffer == nullptr || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // A name exactly as long as the buffer is already too long, as the terminator needs a place:
  // with size 8, an 8-character name is cut to 7 and 8 is returned.
  if (name.size() >= size) {
    std::memcpy(buffer, name.data(), size - 1);
    buffer[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  return static_cast<DWORD>(name.size());
}

} // namespace

// Stops at the first null entry or null argv. A later call adds another line, which
// GetCommandLineA then returns, while pointers to older lines stay good.
void KivoSetCommandLine(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc && argv != nullptr && argv[i] != nullptr; ++i) {
    arguments.emplace_back(argv[i]);
  }
  CommandLine& commandLine = TheCommandLine();
  std::lock_guard guard(commandLine.lock);
  commandLine.lines.push_back(BuildLine(arguments));
}

LPSTR GetCommandLineA() {
  CommandLine& commandLine = TheCommandLine();
  std::lock_guard guard(commandLine.lock);
  // Without a line set by KivoSetCommandLine, one is built from the running process and stored, so
  // later calls return the same pointer instead of building again.
  if (commandLine.lines.empty()) {
    commandLine.lines.push_back(BuildLine(ArgumentsOfProcess()));
  }
  return commandLine.lines.back().data();
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
  std::string name;
  // Null and the instance handle both mean the executable. Other handles are looked up in the
  // module table first, then among loaded images.
  if (module == nullptr || module == KivoKernel::ProcessInstance()) {
    name = ExecutablePath();
  } else {
    const std::string moduleName = KivoKernel::ModuleFileName(module);
    char imageName[4096];
    if (moduleName.empty() && KivoImageFileName(module, imageName, sizeof(imageName)) > 0) {
      // A loaded image, by the allocation base VirtualQuery gave for one of its addresses.
      return CopyName(imageName, fileName, size);
    }
    if (moduleName.empty()) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
    const std::string executable = ExecutablePath();
    // Built-in modules have no file of their own here, so they are reported beside the executable:
    // /opt/game/run and ddraw.dll give /opt/game/ddraw.dll.
    const std::size_t slash = executable.rfind('/');
    name = (slash == std::string::npos ? std::string() : executable.substr(0, slash + 1)) + moduleName;
  }
  if (name.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  return CopyName(name, fileName, size);
}

BOOL GetVersionExA(LPOSVERSIONINFOA info) {
  if (info == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The caller must set this field first; it tells which of the two structures was passed, and so
  // how much may be written.
  const DWORD size = info->dwOSVersionInfoSize;
  if (size != sizeof(OSVERSIONINFOA) && size != sizeof(OSVERSIONINFOEXA)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // Fixed answers, independent of the host system.
  info->dwMajorVersion = 6;
  info->dwMinorVersion = 1;
  info->dwBuildNumber = 7601;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  std::memset(info->szCSDVersion, 0, sizeof(info->szCSDVersion));
  std::strcpy(info->szCSDVersion, "Service Pack 1");
  // Only the larger structure has these fields; writing them to the smaller one would run past its
  // end.
  if (size == sizeof(OSVERSIONINFOEXA)) {
    auto* extended = reinterpret_cast<LPOSVERSIONINFOEXA>(info);
    extended->wServicePackMajor = 1;
    extended->wServicePackMinor = 0;
    extended->wSuiteMask = 0;
    extended->wProductType = VER_NT_WORKSTATION;
    extended->wReserved = 0;
  }
  return TRUE;
}

// Callers announce these sizes in dwOSVersionInfoSize: five 4-byte fields and 128 characters make
// 148, and the extended tail adds 8.
static_assert(sizeof(OSVERSIONINFOA) == 148);
static_assert(sizeof(OSVERSIONINFOEXA) == 156);

void GetSystemInfo(LPSYSTEM_INFO info) {
  if (info == nullptr) {
    return;
  }
  // Fields not set below stay zero, such as the processor type on ARM64.
  std::memset(info, 0, sizeof(*info));
#if defined(__x86_64__)
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
  info->dwProcessorType = 8664;
#elif defined(__i386__)
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
  info->dwProcessorType = 586;
#elif defined(__aarch64__)
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_ARM64;
#else
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_UNKNOWN;
#endif
  const long page = sysconf(_SC_PAGESIZE);
  info->dwPageSize = page > 0 ? static_cast<DWORD>(page) : 4096;
  info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<ULONG_PTR>(0x10000));
  info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<ULONG_PTR>(0x7FFFFFFEFFFFull));
  const long processors = sysconf(_SC_NPROCESSORS_ONLN);
  info->dwNumberOfProcessors = processors > 0 ? static_cast<DWORD>(processors) : 1;
  const DWORD maskBits = info->dwNumberOfProcessors < 64 ? info->dwNumberOfProcessors : 64;
  // Shifting a 64-bit one by 64 is undefined, so a full mask is a case of its own. Four processors
  // give (1 << 4) - 1, or 0xF.
  info->dwActiveProcessorMask = maskBits == 64 ? ~DWORD_PTR{0} : ((DWORD_PTR{1} << maskBits) - 1);
  info->dwAllocationGranularity = 65536;
  info->wProcessorLevel = 6;
}

void GlobalMemoryStatus(LPMEMORYSTATUS status) {
  if (status == nullptr) {
    return;
  }
  struct sysinfo system {};
  status->dwLength = sizeof(MEMORYSTATUS);
  // On failure every figure is zero, but dwLength is already set.
  if (sysinfo(&system) != 0) {
    status->dwMemoryLoad = 0;
    status->dwTotalPhys = status->dwAvailPhys = 0;
    status->dwTotalPageFile = status->dwAvailPageFile = 0;
    status->dwTotalVirtual = status->dwAvailVirtual = 0;
    return;
  }
  // The kernel counts memory in blocks of mem_unit bytes; zero is taken as plain bytes.
  const SIZE_T unit = system.mem_unit != 0 ? system.mem_unit : 1;
  status->dwTotalPhys = static_cast<SIZE_T>(system.totalram) * unit;
  status->dwAvailPhys = static_cast<SIZE_T>(system.freeram + system.bufferram) * unit;
  // The page file figures include physical memory as well as swap.
  status->dwTotalPageFile = status->dwTotalPhys + static_cast<SIZE_T>(system.totalswap) * unit;
  status->dwAvailPageFile = status->dwAvailPhys + static_cast<SIZE_T>(system.freeswap) * unit;
  status->dwTotalVirtual = static_cast<SIZE_T>(0x7FFFFFFEFFFFull);
  status->dwAvailVirtual = status->dwTotalVirtual;
  // With 8 GB in total and 2 GB available this is 100 - 25 = 75. The test for zero avoids a
  // division by zero.
  status->dwMemoryLoad = status->dwTotalPhys == 0
                             ? 0
                             : static_cast<DWORD>(100 - (status->dwAvailPhys * 100) / status->dwTotalPhys);
}
