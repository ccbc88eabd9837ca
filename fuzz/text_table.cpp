// Reads the input as a text-table file in both code pages of the game.
#include "platform/win32/kernel/DebugOutput.h"
#include "scene/TextTable.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (KivoDebugOutput::SetSink([](std::string_view) {}), true);
  (void)quiet;
  for (UINT codePage : {1251u, 1252u}) {
    TextTable table;
    ParseTextTable(data, size, codePage, "input.txt", "Error load textes", table);
    for (const TextEntry& entry : table) {
      (void)FindText(table, entry.key).size();
    }
  }
  return 0;
}
