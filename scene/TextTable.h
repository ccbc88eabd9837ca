// The text tables through which every visible text of the game is looked up by key:
// "data\data.txt" (interface texts) and "data\dialog.txt" (story dialogs).
#pragma once

#include "platform/win32/Kernel.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TextEntry {
  std::string key;
  std::string text;
};

// Pairs in file order; a lookup takes the first pair of a key.
using TextTable = std::vector<TextEntry>;

extern TextTable gTexts;
extern TextTable gDialogTexts;

constexpr const char* kTextsPath = "data\\data.txt";
constexpr const char* kDialogTextsPath = "data\\dialog.txt";

// Empty the table and fill it from its file, converted with the code page. False when the file
// cannot be read or is damaged (no byte-order mark, an odd byte count), or when the conversion
// fails: then a message box names the error and the table stays empty.
bool LoadTexts(UINT codePage);
bool LoadDialogTexts(UINT codePage);

// "" for a key that is not in the table.
std::string GetText(const std::string& key);
std::string GetDialogText(const std::string& key);

// The loader behind both, for any table file; caption titles the conversion error's box.
bool LoadTextTable(const char* path, UINT codePage, const char* caption, TextTable& table);
// The same on bytes already in memory; name is the file named in the debug output.
bool ParseTextTable(const std::uint8_t* bytes, std::size_t size, UINT codePage, const char* name,
                    const char* caption, TextTable& table);
// Splits text already converted to the code page into the table's pairs.
void SplitTextLines(const std::string& text, TextTable& table);
std::string FindText(const TextTable& table, const std::string& key);
