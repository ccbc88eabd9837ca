// The reader and dispatcher of the game's text scripts (story scenes, tutorials, animation files):
// trimmed lines, labels, commands "name(args)" run through a table of handlers, settings
// "name=value", and a small scanner for a command's argument list.
#pragma once

#include "scene/FileHelpers.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <variant>
#include <vector>

// A table row; a row whose name and handler are both null ends the table. Handlers get the
// argument text, from after the "(" to the end of the line.
struct ScriptCommand {
  const char* name;
  void (*handler)(const char* arguments);
};

struct ScriptProgram {
  std::string name;                  // emptied by every load
  std::string path;                  // the file it was read from, for the debug output
  std::vector<std::string> lines;    // trimmed, empty lines dropped
  std::map<std::string, int> labels; // label name -> line index, built on the first jump
  const ScriptCommand* commands = nullptr;
  int current = 0; // the next line to run; the screen's runner advances it
};

// Reads the file into the program's lines (false when it cannot be read or is empty; the program
// is then empty). With a command table, every command line whose name the table lacks is reported
// in the debug output with the file and line.
bool LoadScript(const char* path, ScriptProgram& program, const ScriptCommand* commands);
void ClearScript(ScriptProgram& program);
void SplitScriptLines(const std::uint8_t* bytes, std::size_t length, ScriptProgram& program);
// Removes trailing blanks (only ' ').
void TrimRight(std::string& text);
// Appends the line's text before its first "(", ":" or "=" (the whole line when there is none).
void GetScriptCommandName(const std::string& line, std::string& name);
// The line's command name; a command ("name(") is dispatched first with the text after the "(".
std::string RunScriptLine(const std::string& line, ScriptProgram& program);
// Calls the handler of the first row named exactly so; false when no row has the name.
bool DispatchScriptCommand(const std::string& name, const char* arguments, ScriptProgram& program);
// The name, when the character right after it is the separator (value then holds the rest of the
// line); otherwise "" and value is left unchanged. Nothing is trimmed.
std::string SplitKeyValue(const std::string& line, char separator, std::string& value);
void IndexScriptLabels(ScriptProgram& program);
// An unknown label changes nothing.
void GotoScriptLabel(const std::string& label, ScriptProgram& program);

// Where ScanScriptArgs stores: "s" a text from DataAlloc (the caller frees it with DataFree), "i"
// an int, "f" a float.
using ScriptArgTarget = std::variant<char**, int*, float*>;

// Reads the arguments by the format: "s", "i" and "f" each take the next target, other letters
// are skipped. Targets for which nothing was read keep their values, so callers set defaults
// first. A target whose type does not fit its letter ends the scan.
void ScanScriptArgs(const char* text, const char* format, std::initializer_list<ScriptArgTarget> targets);
template <class... Targets> void ScanScriptArgs(const char* text, const char* format, Targets... targets) {
  ScanScriptArgs(text, format, std::initializer_list<ScriptArgTarget>{ScriptArgTarget(targets)...});
}

// Owns a text ScanScriptArgs stored for an "s" (pass &text) and frees it.
struct ScannedText {
  char* text = nullptr;
  ScannedText() = default;
  ScannedText(const ScannedText&) = delete;
  ScannedText& operator=(const ScannedText&) = delete;
  ~ScannedText() { DataFree(text); }
  std::string Get() const { return text != nullptr ? text : ""; }
};
