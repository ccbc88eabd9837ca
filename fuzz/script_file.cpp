// Reads the input as a script: lines, labels, every line run through a table, and each line's
// argument text scanned with the formats the game's commands use.
#include "platform/win32/kernel/DebugOutput.h"
#include "scene/FileHelpers.h"
#include "scene/ScriptReader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

void Scan(const char* arguments) {
  for (const char* format : {"ssffsi", "sff", "ss", "f", "ffffffff", "sif"}) {
    char* texts[3] = {};
    int number = 0;
    float reals[8] = {};
    ScanScriptArgs(arguments, format, &texts[0], &texts[1], &reals[0], &reals[1], &texts[2], &number);
    ScanScriptArgs(arguments, format, &reals[0], &reals[1], &reals[2], &reals[3], &reals[4], &reals[5],
                   &reals[6], &reals[7]);
    for (char* text : texts) {
      DataFree(text);
    }
  }
}

const ScriptCommand kCommands[] = {{"personage", Scan}, {"center", Scan}, {"goto", Scan}, {nullptr, nullptr}};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (KivoDebugOutput::SetSink([](std::string_view) {}), true);
  (void)quiet;
  ScriptProgram program;
  program.commands = kCommands;
  SplitScriptLines(data, size, program);
  for (const std::string& line : program.lines) {
    std::string value;
    (void)SplitKeyValue(line, '=', value);
    const std::string name = RunScriptLine(line, program);
    GotoScriptLabel(name, program);
    // Every line's tail is scanned, also those that name no command.
    Scan(line.c_str());
  }
  return 0;
}
