// The command line and the output of the compiler tools (scenec, effc): a verb, then "-o FILE",
// options of the tool's own that take a value, and the other words; what the tool makes goes to
// the file through a rename, or to the standard output when there is no file.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace recipe {

struct ToolCommand {
  std::string verb;                                         // the first word; empty without words
  std::string output;                                       // after "-o"; empty without one
  std::vector<std::pair<std::string, std::string>> options; // in the order given
  std::vector<std::string> rest;
};

// An option last on the line, without its value, counts among the other words.
ToolCommand ParseToolCommand(const std::vector<std::string>& args,
                             const std::vector<std::string>& valued = {});

// 0 when written; 1 after a line on the error output naming what failed.
int WriteToolOutput(const std::string& output, const void* data, std::size_t size);
// Every error a line, then "tool: output not written"; 1.
int ReportNotWritten(const std::string& tool, const std::string& output,
                     const std::vector<std::string>& errors);

} // namespace recipe
