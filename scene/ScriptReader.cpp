/*
 * Turns a script's bytes into trimmed, non-empty lines and runs them through a table of named
 * handlers. LoadScript fills the program and reports unknown commands; RunScriptLine then cuts a
 * line at its first delimiter and passes the rest to the matching handler. ScanScriptArgs reads
 * typed values out of such argument text. Jumps set the program's current line from a label index
 * that is built on the first jump.
 */
#include "scene/ScriptReader.h"

#include "platform/win32/Kernel.h"
#include "scene/FileHelpers.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The C library's conversions, kept inside the target's range.
int ToInt(const std::string& text) {
  // Text without a leading number gives 0, and 3000000000 becomes 2147483647.
  const long value = std::strtol(text.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

// A finite value beyond float's range, such as 1e39, is made infinite first, because casting it
// directly would be undefined.
float ToFloat(const std::string& text) {
  double value = std::strtod(text.c_str(), nullptr);
  if (std::isfinite(value) && std::fabs(value) > FLT_MAX) {
    value = std::copysign(HUGE_VAL, value);
  }
  return static_cast<float>(value);
}

void Report(const ScriptProgram& program, const std::string& what) {
  const std::string line = "Script " + program.path + ": " + what + "\n";
  OutputDebugStringA(line.c_str());
}

// The table ends at the row whose name and handler are both null; a row lacking only its name is
// skipped.
bool HasCommand(const ScriptCommand* commands, const std::string& name) {
  for (const ScriptCommand* row = commands; row->name != nullptr || row->handler != nullptr; ++row) {
    if (row->name != nullptr && name == row->name) {
      return true;
    }
  }
  return false;
}

// Checks only lines whose first delimiter is "(", so labels and key=value lines pass unreported.
// The number shown counts kept lines, without the blank ones.
void ReportUnknownCommands(const ScriptProgram& program) {
  for (std::size_t i = 0; i < program.lines.size(); ++i) {
    const std::string& line = program.lines[i];
    std::string name;
    GetScriptCommandName(line, name);
    if (line.size() > name.size() && line[name.size()] == '(' && !HasCommand(program.commands, name)) {
      Report(program, "line " + std::to_string(i + 1) + ": unknown command \"" + name + "\"");
    }
  }
}

} // namespace

// The old lines and command table are dropped before the file is read, so after a failed load
// nothing of the previous script can run.
bool LoadScript(const char* path, ScriptProgram& program, const ScriptCommand* commands) {
  ClearScript(program);
  program.commands = nullptr;
  program.path = path != nullptr ? path : "";
  FileBuffer file;
  if (!file.SetPath(path) || !LoadFileBuffer(file)) {
    return false;
  }
  SplitScriptLines(file.data, file.size, program);
  FreeFileBuffer(file);
  program.commands = commands;
  if (commands != nullptr) {
    ReportUnknownCommands(program);
  }
  return true;
}

// The labels must go along with the lines, since their indexes point into them and a jump rebuilds
// the index only when it is empty.
void ClearScript(ScriptProgram& program) {
  program.name.clear();
  program.lines.clear();
  program.labels.clear();
  program.current = 0;
}

// Appends to the program's lines, so the caller clears them first. Leading blanks and trailing
// spaces go, and carriage returns and NULs are dropped anywhere: "\t say(1) \r\n" is kept as
// "say(1)".
void SplitScriptLines(const std::uint8_t* bytes, std::size_t length, ScriptProgram& program) {
  std::string line;
  bool atLineStart = true;
  auto finish = [&] {
    if (!line.empty()) {
      TrimRight(line);
      if (!line.empty()) {
        program.lines.push_back(line);
      }
    }
    line.clear();
  };
  for (std::size_t i = 0; i < length; ++i) {
    const char c = static_cast<char>(bytes[i]);
    if (c == '\n') {
      finish();
      atLineStart = true;
      continue;
    }
    if (atLineStart && (c == '\0' || c == '\t' || c == '\r' || c == ' ')) {
      continue;
    }
    if (c != '\r' && c != '\0') {
      line += c;
      atLineStart = false;
    }
  }
  // The last line may lack its newline.
  finish();
}

void TrimRight(std::string& text) {
  const std::size_t last = text.find_last_not_of(' ');
  text.erase(last == std::string::npos ? 0 : last + 1);
}

// Appends to name, which must therefore come in empty. The cut is at the first "(", ":" or "="; a
// line with none of them is taken whole.
void GetScriptCommandName(const std::string& line, std::string& name) {
  name.append(line, 0, std::min(line.find_first_of("(:="), line.size()));
}

// The handler gets the text after the bracket with the closing one still on it: "wait(30)" passes
// "30)". Lines of other forms run nothing and only return their name.
std::string RunScriptLine(const std::string& line, ScriptProgram& program) {
  std::string name;
  GetScriptCommandName(line, name);
  if (line.size() > name.size() && line[name.size()] == '(') {
    DispatchScriptCommand(name, line.c_str() + name.size() + 1, program);
  }
  return name;
}

bool DispatchScriptCommand(const std::string& name, const char* arguments, ScriptProgram& program) {
  if (program.commands == nullptr) {
    return false;
  }
  for (const ScriptCommand* row = program.commands; row->name != nullptr || row->handler != nullptr; ++row) {
    if (row->name != nullptr && name == row->name) {
      if (row->handler != nullptr) {
        row->handler(arguments != nullptr ? arguments : "");
      }
      // A row without a handler still counts as known; its command simply does nothing.
      return true;
    }
  }
  return false;
}

// Only the first delimiter counts: with "=", "a=b=c" gives "a" and "b=c", while "a:b=c" gives an
// empty name and leaves value untouched.
std::string SplitKeyValue(const std::string& line, char separator, std::string& value) {
  std::string name;
  GetScriptCommandName(line, name);
  if (line.size() > name.size() && line[name.size()] == separator) {
    value = line.substr(name.size() + 1);
    return name;
  }
  return {};
}

void IndexScriptLabels(ScriptProgram& program) {
  for (std::size_t i = 0; i < program.lines.size(); ++i) {
    const std::string& line = program.lines[i];
    std::string name;
    GetScriptCommandName(line, name);
    if (line.size() > name.size() && line[name.size()] == ':') {
      // emplace keeps the first of two equal labels.
      program.labels.emplace(name, static_cast<int>(i));
    }
  }
}

// An unknown label leaves the current line as it was.
void GotoScriptLabel(const std::string& label, ScriptProgram& program) {
  if (program.labels.empty()) {
    IndexScriptLabels(program);
  }
  const auto found = program.labels.find(label);
  if (found != program.labels.end()) {
    program.current = found->second;
  }
}

// Reads one argument per format letter: with "si", the text "\"bg\",12)" stores bg, moves past the
// comma and stores 12. When the text runs out early, the remaining targets keep their values, so a
// caller can preset defaults.
void ScanScriptArgs(const char* text, const char* format, std::initializer_list<ScriptArgTarget> targets) {
  if (text == nullptr || format == nullptr) {
    return;
  }
  const std::size_t length = std::strlen(text);
  std::size_t position = 0;
  const ScriptArgTarget* target = targets.begin();
  for (const char* letter = format; *letter != '\0'; ++letter) {
    // Other characters in the format are skipped, so "s,i" reads like "si".
    if (*letter != 's' && *letter != 'i' && *letter != 'f') {
      continue;
    }
    if (target == targets.end()) {
      OutputDebugStringA("Script arguments: the format asks for more values than it was given\n");
      return;
    }
    const ScriptArgTarget& into = *target++;
    if (*letter == 's') {
      auto* const* out = std::get_if<char**>(&into);
      if (out == nullptr || *out == nullptr) {
        OutputDebugStringA("Script arguments: an \"s\" needs a text pointer\n");
        return;
      }
      while (position < length && text[position] != '"') {
        // A comma before the opening quote means this argument is not quoted text, which ends the
        // scan.
        if (text[position] == ',') {
          return;
        }
        ++position;
      }
      if (position >= length) {
        return;
      }
      const std::size_t start = ++position;
      // Commas and brackets inside the quotes belong to the text; there is no escape for a quote.
      while (position < length && text[position] != '"') {
        ++position;
      }
      if (position >= length) {
        return;
      }
      const std::size_t size = position - start;
      // The copy passes to the caller through the target; a pointer already held there is
      // overwritten without being freed.
      auto* copy = static_cast<char*>(DataAlloc(size + 1));
      std::memcpy(copy, text + start, size);
      copy[size] = '\0';
      **out = copy;
      ++position;
    } else {
      int* const* asInt = std::get_if<int*>(&into);
      float* const* asFloat = std::get_if<float*>(&into);
      if ((*letter == 'i' && (asInt == nullptr || *asInt == nullptr)) ||
          (*letter == 'f' && (asFloat == nullptr || *asFloat == nullptr))) {
        OutputDebugStringA("Script arguments: a number's pointer does not fit its letter\n");
        return;
      }
      // An empty argument ends the scan: "1,,3" stores only the 1.
      if (position < length && text[position] == ',') {
        return;
      }
      const std::size_t start = position;
      while (position < length && text[position] != ',' && text[position] != ')') {
        ++position;
      }
      // A number is stored only if a "," or ")" follows it.
      if (position >= length) {
        return;
      }
      const std::string collected(text + start, position - start);
      if (*letter == 'i') {
        **asInt = ToInt(collected);
      } else {
        **asFloat = ToFloat(collected);
      }
    }
    // On to the next ","; a ")" or the end of the text ends the scan.
    while (position < length && text[position] != ',') {
      if (text[position] == ')') {
        return;
      }
      ++position;
    }
    if (position >= length) {
      return;
    }
    ++position;
  }
}
