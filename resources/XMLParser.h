// A small pull parser for the resource manifest: one element record per read, with the path of
// the open elements, line counting for error messages and a stop at the first syntax error.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

struct PakFile;

namespace Kivo {

enum class XMLElementKind : int {
  None = 0,
  StartTag = 1,
  EndTag = 2,
  Text = 3,
  Instruction = 4,
  // Consumed inside the parser, never handed out.
  Comment = 5,
};

using XMLAttributeMap = std::map<std::string, std::string>;

// The record filled by one read; the caller owns it and may reuse it.
struct XMLElement {
  XMLElement() = default;
  XMLElement(const XMLElement& other);
  XMLElement& operator=(const XMLElement& other);
  XMLElement(XMLElement&& other) noexcept = default;
  XMLElement& operator=(XMLElement&& other) noexcept = default;

  XMLElementKind kind = XMLElementKind::None;
  // Names of the elements open when this one began, joined with "/"; a start tag's own name is
  // not in it yet, its end tag's is.
  std::string section;
  // Tag name, text, or the target of a processing instruction.
  std::string value;
  // The rest of a processing instruction after its target.
  std::string instruction;
  XMLAttributeMap attributes;
  // The map's items in document order; a repeated name is listed again, "/" never.
  std::vector<XMLAttributeMap::iterator> attributeOrder;
};

class XMLParser {
public:
  XMLParser();
  virtual ~XMLParser();
  XMLParser(const XMLParser&) = delete;
  XMLParser& operator=(const XMLParser&) = delete;

  bool OpenFile(const std::string& fileName);
  // False at the end of the file or on an error; HasFailed tells which.
  bool ReadElement(XMLElement& element);

  bool HasFailed() const { return mHasFailed; }
  std::string GetErrorText() const { return mErrorText; }
  int GetCurrentLine() const { return mLineNumber; }
  std::string GetFileName() const { return mFileName; }

  // Caps that keep hostile input from taking unbounded memory; far above any real manifest.
  static constexpr std::size_t kMaxElementChars = 1 << 20;
  static constexpr std::size_t kMaxAttributes = 1024;
  static constexpr std::size_t kMaxDepth = 256;
  static constexpr std::size_t kMaxSectionLength = 1 << 16;

protected:
  void SetError(const std::string& text);
  void ResetState();
  void AddAttribute(XMLElement& element, const std::string& name, const std::string& value);

  bool ReadByteChar(char16_t& character, bool& illegal);
  bool ReadUtf8Char(char16_t& character, bool& illegal);
  bool ReadUtf16Char(char16_t& character, bool& illegal);

private:
  enum class CharReader { Bytes, Utf8, Utf16 };

  bool ReadChar(char16_t& character, bool& illegal);
  bool NextChar(char16_t& character, bool& illegal);
  void CloseFile();

  std::string mFileName;
  std::string mErrorText;
  int mLineNumber = 0;
  PakFile* mFile = nullptr;
  bool mHasFailed = false;
  // Read again before the file, last pushed first.
  std::vector<char16_t> mPushBack;
  std::string mSection;
  CharReader mReader = CharReader::Bytes;
  bool mExpectBom = true;
  bool mByteSwap = false;
};

} // namespace Kivo
