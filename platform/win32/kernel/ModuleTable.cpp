// LoadLibraryA and GetProcAddress over modules built into the program. Each implementer registers
// its module's functions; the table only answers what is registered and not hidden.
#include "platform/win32/kernel/ModuleTable.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

namespace {

struct Module {
  std::string fileName;
  std::map<std::string, FARPROC> exports;
  long loads = 0;
};

// Key of a module name: no folder, lower case, no ".dll" (nor the lone dot that means "no
// extension"), as the loader compares them.
std::string ModuleKey(const char* name) {
  std::string key(name);
  const std::size_t slash = key.find_last_of("\\/");
  if (slash != std::string::npos) {
    key.erase(0, slash + 1);
  }
  while (!key.empty() && key.back() == ' ') {
    key.pop_back();
  }
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  if (key.size() > 4 && key.compare(key.size() - 4, 4, ".dll") == 0) {
    key.erase(key.size() - 4);
  } else if (!key.empty() && key.back() == '.') {
    key.pop_back();
  }
  return key;
}

// The file name the module answers to: as first registered, with ".dll" when it had no extension.
std::string ModuleFileNameOf(const char* name) {
  std::string key = ModuleKey(name);
  return key.find('.') == std::string::npos ? key + ".dll" : key;
}

struct ModuleTableData {
  std::mutex lock;
  std::map<std::string, std::unique_ptr<Module>> modules;
  char processInstance = 0;

  ModuleTableData() {
    // Present from the start: a missing one of these is fatal to the program.
    for (const char* name : {"ddraw.dll", "dsound.dll"}) {
      auto module = std::make_unique<Module>();
      module->fileName = ModuleFileNameOf(name);
      modules.emplace(ModuleKey(name), std::move(module));
    }
  }

  Module* Find(HMODULE handle) {
    for (auto& [key, module] : modules) {
      if (reinterpret_cast<HMODULE>(module.get()) == handle) {
        return module.get();
      }
    }
    return nullptr;
  }
};

ModuleTableData& TheModuleTable() {
  static ModuleTableData table;
  return table;
}

// Read on every call, so tests can hide modules per case.
bool IsHidden(const std::string& key) {
  const char* hidden = std::getenv("KIVO_HIDE_MODULES");
  if (hidden == nullptr) {
    return false;
  }
  std::string list(hidden);
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find_first_of(",;", start);
    if (end == std::string::npos) {
      end = list.size();
    }
    std::string entry = list.substr(start, end - start);
    const std::size_t first = entry.find_first_not_of(" \t");
    if (first != std::string::npos && ModuleKey(entry.c_str() + first) == key) {
      return true;
    }
    start = end + 1;
  }
  return false;
}

} // namespace

namespace KivoKernel {

std::string ModuleFileName(HMODULE handle) {
  ModuleTableData& table = TheModuleTable();
  std::lock_guard guard(table.lock);
  Module* module = table.Find(handle);
  return module == nullptr ? std::string() : module->fileName;
}

HMODULE ProcessInstance() {
  return reinterpret_cast<HMODULE>(&TheModuleTable().processInstance);
}

} // namespace KivoKernel

bool KivoRegisterModule(const char* name, std::initializer_list<KivoModuleExport> exports) {
  if (name == nullptr) {
    return false;
  }
  const std::string key = ModuleKey(name);
  if (key.empty()) {
    return false;
  }
  ModuleTableData& table = TheModuleTable();
  std::lock_guard guard(table.lock);
  std::unique_ptr<Module>& module = table.modules[key];
  if (module == nullptr) {
    module = std::make_unique<Module>();
    module->fileName = ModuleFileNameOf(name);
  }
  for (const KivoModuleExport& entry : exports) {
    if (entry.name != nullptr && entry.proc != nullptr) {
      module->exports[entry.name] = entry.proc;
    }
  }
  return true;
}

HMODULE LoadLibraryA(LPCSTR fileName) {
  if (fileName == nullptr || fileName[0] == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const std::string key = ModuleKey(fileName);
  ModuleTableData& table = TheModuleTable();
  std::lock_guard guard(table.lock);
  auto found = table.modules.find(key);
  if (found == table.modules.end() || IsHidden(key)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  ++found->second->loads;
  return reinterpret_cast<HMODULE>(found->second.get());
}

BOOL FreeLibrary(HMODULE handle) {
  ModuleTableData& table = TheModuleTable();
  std::lock_guard guard(table.lock);
  Module* module = table.Find(handle);
  if (module == nullptr || module->loads <= 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  --module->loads;
  return TRUE;
}

HMODULE GetModuleHandleA(LPCSTR moduleName) {
  if (moduleName == nullptr) {
    return KivoKernel::ProcessInstance();
  }
  const std::string key = ModuleKey(moduleName);
  ModuleTableData& table = TheModuleTable();
  std::lock_guard guard(table.lock);
  auto found = table.modules.find(key);
  if (found == table.modules.end() || IsHidden(key)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<HMODULE>(found->second.get());
}

FARPROC GetProcAddress(HMODULE handle, LPCSTR procName) {
  // Lookups by ordinal (a small number in place of the name) are not supported.
  if (procName == nullptr || reinterpret_cast<ULONG_PTR>(procName) < 0x10000) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  ModuleTableData& table = TheModuleTable();
  std::lock_guard guard(table.lock);
  Module* module = table.Find(handle);
  if (module == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto found = module->exports.find(procName);
  if (found == module->exports.end()) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return found->second;
}
