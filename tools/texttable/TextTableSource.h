// The writer of the game's UTF-16 text tables from a UTF-8 source a game maker edits.
//
// Source: one text a line, its key, a TAB and the text ("\n" in a text is a line break in the
// game). Empty lines and lines starting with '#' are skipped; a UTF-8 byte-order mark and CR LF
// line ends are accepted.
#pragma once

#include "platform/win32/Kernel.h"

#include <string>
#include <vector>

struct TextTableProblem {
  int line = 0;
  std::string reason;
};

// The table file's bytes (BOM, then "KEY\tText\r\n" for every entry, UTF-16 little-endian). False
// with every problem found: no TAB, an empty or repeated key, bad UTF-8, a NUL or a lone CR, or a
// character the code page cannot hold (the game would show '?').
bool CompileTextTable(const std::string& source, UINT codePage, std::string& table,
                      std::vector<TextTableProblem>& problems);
