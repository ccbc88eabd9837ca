// Reader of the descriptor language: cuts a file into commands, splits each command into words and
// nested lists, and hands every command to the derived parser. Names can be defined once and used
// later; the conversions below resolve them.
#pragma once

#include "render/DataElement.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Kivo {

class DescParser {
public:
  int options = 1; // bit 0: a semicolon outside quotes ends a command
  std::string errorText;
  int commandLine = 0; // 1-based line of the command being read; 0 outside a parse
  std::string commandText;
  std::map<std::string, std::unique_ptr<DataElement>> defines; // keyed by upper-cased name

  DescParser() = default;
  DescParser(const DescParser&) = delete;
  DescParser& operator=(const DescParser&) = delete;

  virtual bool ReportError(const std::string& text);
  virtual DataElement* LookupDefine(const std::string& name);
  virtual bool ExecuteCommand(ListDataElement& command) = 0;
  virtual ~DescParser() = default;

  // True when the file was read and every command succeeded; a missing file reports nothing.
  bool ParseDescriptorFile(const std::string& path);
  bool ParseDescriptorCommand(const std::string& text);
  // `position` is read and advanced; null starts from 0.
  bool TokenizeList(const std::string& text, ListDataElement& list, bool nested, int* position = nullptr);

  static bool IsLiteralToken(const std::string& word);
  static std::string UnquoteToken(const std::string& word);

  // Fails on a source that would resolve to more than kMaxResolvedElements elements or nest deeper
  // than kMaxListDepth, so defines built from defines cannot grow without bound.
  bool ResolveDefines(const ListDataElement& source, ListDataElement& destination);
  std::string ElementToText(const DataElement* element);
  bool ElementToString(const DataElement* element, std::string& out);
  bool ElementToStringList(const DataElement* element, std::vector<std::string>& out);
  bool ElementToList(const DataElement* element, ListDataElement& out);
  bool ElementToIntList(const DataElement* element, std::vector<int>& out);
  bool ElementToRealList(const DataElement* element, std::vector<double>& out);

  // Far beyond any real descriptor; they keep a hostile file from exhausting the stack or memory:
  // the depth of any list, the elements of one resolved value, and the elements all the values
  // resolved or copied while one file is read may make together.
  static constexpr int kMaxListDepth = 64;
  static constexpr std::size_t kMaxResolvedElements = 1 << 16;
  static constexpr std::size_t kMaxFileElements = 1 << 20;

  // Counts `count` new elements against the file's allowance; false (reported) once it is spent.
  bool ChargeElements(std::size_t count);
  // The elements of a value, the value itself included.
  static std::size_t CountElements(const DataElement& element);

private:
  std::size_t mElementsLeft = kMaxFileElements;

  bool TokenizeNested(const std::string& text, ListDataElement& list, bool nested, int& position, int depth);
  bool ResolveInto(const ListDataElement& source, ListDataElement& destination, int depth,
                   std::size_t& count);
};

} // namespace Kivo
