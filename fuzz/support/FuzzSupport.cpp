#include "fuzz/support/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace fuzz {

namespace {

std::string gRoot;

void RemoveRoot() {
  std::error_code ignored;
  std::filesystem::remove_all(gRoot, ignored);
}

std::string MakeRoot() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kivo-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("kivo-fuzz: mkdtemp");
    std::abort();
  }
  gRoot = pattern;
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
    std::filesystem::path folder = std::filesystem::path(gRoot) / name;
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    setenv(name, folder.c_str(), 1);
  }
  unsetenv("KIVO_REGISTRY");
  setenv("KIVO_HOST", "headless", 1);
  std::atexit(&RemoveRoot);
  return gRoot + "/";
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

} // namespace

const std::string& Folder() {
  static const std::string folder = MakeRoot();
  return folder;
}

std::string WriteInput(const std::string& name, const std::uint8_t* data, std::size_t size) {
  const std::string path = Folder() + name;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr || (size > 0 && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0) {
    std::perror(path.c_str());
    std::abort();
  }
  return path;
}

HWND Window() {
  static HWND window = [] {
    Folder();
    WNDCLASSA wc{};
    wc.lpfnWndProc = &WindowProc;
    wc.lpszClassName = "FuzzWindow";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "FuzzWindow", "fuzz", 0, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
  }();
  return window;
}

} // namespace fuzz
