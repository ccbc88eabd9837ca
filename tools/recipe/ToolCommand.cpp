/*
 * Sorts a tool's words into verb, output, options and rest, and sends the result to a file or the
 * standard output. The writing functions return 0 or 1 for the caller to use as a status.
 */
#include "tools/recipe/ToolCommand.h"

#include "tools/recipe/RecipeText.h"

#include <algorithm>
#include <iostream>

namespace recipe {

ToolCommand ParseToolCommand(const std::vector<std::string>& args, const std::vector<std::string>& valued) {
  ToolCommand command;
  if (args.empty()) {
    return command;
  }
  command.verb = args[0];
  for (std::size_t i = 1; i < args.size(); ++i) {
    // With "build -o a.bin x.txt" the output is a.bin and x.txt goes to the rest. The word after
    // such an option is its value even if it starts with a dash; a repeated "-o" keeps the last
    // one.
    const bool takesValue =
        args[i] == "-o" || std::find(valued.begin(), valued.end(), args[i]) != valued.end();
    if (takesValue && i + 1 < args.size()) {
      const std::string& value = args[++i];
      if (args[i - 1] == "-o") {
        command.output = value;
      } else {
        command.options.emplace_back(args[i - 1], value);
      }
    } else {
      command.rest.push_back(args[i]);
    }
  }
  return command;
}

int WriteToolOutput(const std::string& output, const void* data, std::size_t size) {
  if (output.empty()) {
    std::cout.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return std::cout ? 0 : 1;
  }
  if (!WriteFileAtomically(output, data, size)) {
    std::cerr << output << ": cannot be written\n";
    return 1;
  }
  return 0;
}

int ReportNotWritten(const std::string& tool, const std::string& output,
                     const std::vector<std::string>& errors) {
  for (const std::string& error : errors) {
    std::cerr << error << "\n";
  }
  std::cerr << tool << ": " << output << " not written\n";
  return 1;
}

} // namespace recipe
