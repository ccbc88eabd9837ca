// The command line: name or name=value options, applied in order.
#include "framework/KivoAppBase.h"

#include "framework/Common.h"
#include "platform/dsound/AudioMixer.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

namespace Kivo {

namespace {

// Absolute: a second character ':' or a third character '\', or a path from the root.
bool IsAbsoluteDemoName(const std::string& name) {
  return (!name.empty() && name[0] == '/') ||
         (name.size() >= 2 && (name[1] == ':' || (name.size() >= 3 && name[2] == '\\')));
}

// A decimal value as atoi reads it (leading blanks, a sign, digits, nothing after them counts),
// but held inside int's range instead of overflowing.
int OptionNumber(const std::string& value) {
  const long long number = std::strtoll(value.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long long>(number, INT_MIN, INT_MAX));
}

} // namespace

std::string KivoAppBase::CommandLineArguments() {
  std::string line = GetCommandLineA();
  size_t start = 0;
  if (!line.empty() && line[0] == '"') {
    size_t closing = line.find('"', 1);
    if (closing == std::string::npos) {
      return "";
    }
    start = closing + 1;
  }
  size_t space = line.find(' ', start);
  return space != std::string::npos ? line.substr(space + 1) : "";
}

void KivoAppBase::ReadCommandLine() {
  std::string arguments = CommandLineArguments();
  if (!arguments.empty()) {
    SplitCommandLine(arguments);
  }
  commandLineRead = true;
}

std::vector<std::pair<std::string, std::string>> KivoAppBase::CommandLineOptions(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> options;
  std::string name;
  std::string value;
  bool inQuotes = false;
  bool afterEquals = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    bool tokenEnds = false;
    if (c == '"') {
      inQuotes = !inQuotes;
      tokenEnds = !inQuotes;
    } else if (c == ' ' && !inQuotes) {
      tokenEnds = true;
    } else if (c == '=') {
      afterEquals = true;
    } else {
      (afterEquals ? value : name) += c;
    }
    if ((tokenEnds || i + 1 == text.size()) && !name.empty()) {
      options.emplace_back(name, value);
      name.clear();
      value.clear();
      afterEquals = false;
    }
  }
  return options;
}

void KivoAppBase::SplitCommandLine(const std::string& text) {
  for (const auto& [name, value] : CommandLineOptions(text)) {
    ApplyCommandLineOption(name, value);
  }
}

std::string KivoAppBase::CommandLineChangeDirectory() {
  std::string folder = changeDirectory;
  for (const auto& [name, value] : CommandLineOptions(CommandLineArguments())) {
    if (name == "-changedir") {
      folder = value;
    }
  }
  return folder;
}

void KivoAppBase::ApplyCommandLineOption(const std::string& name, const std::string& value) {
  if (name == "-play") {
    playingDemo = true;
    recordingDemo = false;
  } else if (name == "-record") {
    recordingDemo = true;
    playingDemo = false;
  } else if (name == "-recnum") {
    int keep = OptionNumber(value);
    if (keep <= 0) {
      keep = 5;
    }
    // Listed, deleted, written and read in one folder: the per-user data folder.
    int newest = PickDemoFileNumber(demoBaseName, keep, true);
    std::string numbered = demoBaseName + std::to_string(newest + 1) + ".dmo";
    demoFileName = IsAbsoluteDemoName(numbered) ? numbered : GetSharedDataFolder() + numbered;
    recordingDemo = true;
    playingDemo = false;
  } else if (name == "-playnum") {
    // Every value below 1 means the newest recording.
    int back = std::max(OptionNumber(value), 1) - 1;
    int newest = PickDemoFileNumber(demoBaseName, back, false);
    std::string numbered = demoBaseName + std::to_string(newest - back) + ".dmo";
    demoFileName = IsAbsoluteDemoName(numbered) ? numbered : GetSharedDataFolder() + numbered;
    recordingDemo = false;
    playingDemo = true;
  } else if (name == "-demofile") {
    demoFileName = IsAbsoluteDemoName(value) ? value : GetSharedDataFolder() + value;
  } else if (name == "-crash") {
    // A real access violation, so the report shows where it happened; the address is read from
    // memory, so the compiler cannot see that the store must fault.
    volatile std::uintptr_t nowhere = 16;
    *reinterpret_cast<volatile int*>(nowhere) = 0;
  } else if (name == "-screensaver") {
    screenSaverMode = true;
  } else if (name == "-changedir") {
    changeDirectory = value;
  } else {
    ShowErrorBox(LookupString("INVALID_COMMANDLINE_PARAM", "Invalid command line parameter: ") + name);
    HardExit(0);
  }
}

int KivoAppBase::PickDemoFileNumber(const std::string& baseName, int count, bool deleteOldest) {
  std::string folder = GetSharedDataFolder();
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + baseName + "*.dmo").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    return 0;
  }
  std::set<int> numbers;
  do {
    std::string fileName = found.cFileName;
    if (fileName.size() < baseName.size() + 4) {
      continue;
    }
    std::string middle = fileName.substr(baseName.size(), fileName.size() - baseName.size() - 4);
    if (!middle.empty() && middle.find_first_not_of("0123456789") == std::string::npos &&
        middle.size() < 10) {
      numbers.insert(std::atoi(middle.c_str()));
    }
  } while (FindNextFileA(search, &found));
  FindClose(search);
  if (numbers.empty()) {
    return 0;
  }
  if (deleteOldest && static_cast<int>(numbers.size()) >= count) {
    DeleteFileA((folder + baseName + std::to_string(*numbers.begin()) + ".dmo").c_str());
  }
  return *numbers.rbegin();
}

void KivoAppBase::HardExit(int code) {
  // The audio thread and the cursor thread would otherwise run on while the process-wide objects
  // (the sounds they play, the images they draw) are destroyed.
  AudioMixer::Instance().Halt();
  quitting = true;
  if (GetCurrentThreadId() == mainThreadId) {
    while (cursorThreadRunning) {
      Sleep(10);
    }
  }
  std::exit(code);
}

} // namespace Kivo
