/*
 * Turns descriptor text into trees of words and lists, and resolves the names in them.
 * ParseDescriptorFile cuts the text into commands, ParseDescriptorCommand tokenizes each one and
 * hands it to ExecuteCommand, and the first failure ends the file. The ElementTo conversions turn
 * elements into strings, numbers or lists, replacing names through LookupDefine. ResolveDefines
 * draws on an element allowance that is refilled at the start of each file, so its cost adds up
 * across commands.
 */
#include "render/DescParser.h"

#include "framework/StringUtils.h"
#include "render/DescriptorFile.h"

#include <algorithm>

namespace Kivo {

namespace {

// The isList flag alone decides the cast, so an element with it unset must be a SingleDataElement.
// Null passes through, which lets callers chain this onto a lookup.
const SingleDataElement* AsWord(const DataElement* element) {
  return element != nullptr && !element->isList ? static_cast<const SingleDataElement*>(element) : nullptr;
}

const ListDataElement* AsList(const DataElement* element) {
  return element != nullptr && element->isList ? static_cast<const ListDataElement*>(element) : nullptr;
}

// A carriage return is not listed because ParseDescriptorFile drops it before tokenizing.
bool IsSeparator(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == ',';
}

// Elements in the tree (the element itself included) and its depth, a word being depth 0.
void Measure(const DataElement& element, std::size_t& count, int& depth) {
  count = 1;
  depth = 0;
  if (const ListDataElement* list = AsList(&element)) {
    for (const auto& child : list->elements) {
      std::size_t childCount = 0;
      int childDepth = 0;
      Measure(*child, childCount, childDepth);
      count += childCount;
      depth = std::max(depth, childDepth);
    }
    // A list is one level deeper than its deepest child. For (a (b c)) the count is 5, three words
    // and two lists, and the depth is 2; an empty list gives 1 and 1.
    ++depth;
  }
}

} // namespace

// Returns false so that callers can report and fail in one statement.
bool DescParser::ReportError(const std::string& text) {
  errorText = text;
  return false;
}

// The returned element still belongs to `defines`. Keys must be stored in upper case, or the
// search here cannot find them.
DataElement* DescParser::LookupDefine(const std::string& name) {
  auto found = defines.find(ToUpper(name));
  return found == defines.end() ? nullptr : found->second.get();
}

bool DescParser::ChargeElements(std::size_t count) {
  if (count > mElementsLeft) {
    // Zeroing the allowance makes every later charge of one or more elements fail too, until the
    // next file refills it.
    mElementsLeft = 0;
    return ReportError("List Too Large");
  }
  mElementsLeft -= count;
  return true;
}

std::size_t DescParser::CountElements(const DataElement& element) {
  std::size_t count = 0;
  int depth = 0;
  Measure(element, count, depth);
  return count;
}

bool DescParser::ParseDescriptorFile(const std::string& path) {
  commandLine = 0;
  errorText.clear();
  mElementsLeft = kMaxFileElements;
  std::string contents;
  if (!ReadDescriptorFile(path, contents)) {
    return false;
  }
  bool ok = true;
  std::size_t pos = 0;
  int lineFeeds = 0;
  while (ok && pos < contents.size()) {
    commandText.clear();
    // Also true just after a semicolon, so blanks there are skipped and a # opens a comment even
    // in the middle of a physical line.
    bool lineStart = true;
    bool inSingle = false;
    bool inDouble = false;
    bool escape = false;
    bool inComment = false;
    auto add = [&](char c) {
      if (commandText.empty()) {
        commandLine = lineFeeds + 1;
      }
      commandText.push_back(c);
    };
    while (pos < contents.size()) {
      char c = contents[pos++];
      if (c == '\r') {
        continue;
      }
      if (c == '\n') {
        ++lineFeeds;
      }
      if (inComment) {
        if (c == '\n') {
          inComment = false;
          lineStart = true;
        }
        continue;
      }
      if (lineStart) {
        if (c == ' ' || c == '\t' || c == '\n') {
          continue;
        }
        lineStart = false;
        if (c == '#') {
          inComment = true;
          continue;
        }
      }
      if (escape) {
        escape = false;
        add(c);
        continue;
      }
      // The backslash stays in the text because TokenizeNested is what removes it. Here it only
      // keeps an escaped quote from closing the string and exposing a later semicolon.
      if ((inSingle || inDouble) && c == '\\') {
        escape = true;
        add(c);
        continue;
      }
      if (c == '\n') {
        add(c);
        lineStart = true;
        continue;
      }
      if (c == '\'' && !inDouble) {
        inSingle = !inSingle;
      } else if (c == '"' && !inSingle) {
        inDouble = !inDouble;
      } else if (c == ';' && !inSingle && !inDouble && (options & 1) != 0) {
        break;
      }
      add(c);
    }
    // Text left at the end of the file without a semicolon is run as a command too; an empty one,
    // as between two semicolons, is skipped.
    if (!commandText.empty() && !ParseDescriptorCommand(commandText)) {
      ok = false;
    }
  }
  commandText.clear();
  commandLine = 0;
  return ok;
}

bool DescParser::ParseDescriptorCommand(const std::string& text) {
  ListDataElement command;
  if (!TokenizeList(text, command, false)) {
    return false;
  }
  // Text made only of separators is a successful no-op. Past these two checks, ExecuteCommand can
  // rely on a first element that is a word.
  if (command.elements.empty()) {
    return true;
  }
  if (command.elements.front()->isList) {
    return ReportError("Missing Command");
  }
  return ExecuteCommand(command);
}

// With `nested` true, the position must already be past the opening parenthesis; the depth then
// starts at 1 and a closing parenthesis is required.
bool DescParser::TokenizeList(const std::string& text, ListDataElement& list, bool nested, int* position) {
  int local = 0;
  return TokenizeNested(text, list, nested, position != nullptr ? *position : local, nested ? 1 : 0);
}

bool DescParser::TokenizeNested(const std::string& text, ListDataElement& list, bool nested, int& pos,
                                int depth) {
  bool inSingle = false;
  bool inDouble = false;
  SingleDataElement* word = nullptr;
  // Creates the word on its first character, so runs of separators add no empty elements. The raw
  // pointer survives growth of the vector because each word is allocated separately.
  auto currentWord = [&]() -> SingleDataElement& {
    if (word == nullptr) {
      auto fresh = std::make_unique<SingleDataElement>();
      word = fresh.get();
      list.elements.push_back(std::move(fresh));
    }
    return *word;
  };
  const int length = static_cast<int>(text.size());
  while (pos < length) {
    char c = text[pos++];
    if (c == '\\') {
      if (pos < length) {
        currentWord().text.push_back(text[pos++]);
      }
      continue;
    }
    if (inSingle || inDouble) {
      if (c == '\'' && inSingle) {
        inSingle = false;
      } else if (c == '"' && inDouble) {
        inDouble = false;
      }
      currentWord().text.push_back(c);
      continue;
    }
    if (c == '\'' || c == '"') {
      (c == '\'' ? inSingle : inDouble) = true;
      currentWord().text.push_back(c);
      continue;
    }
    if (IsSeparator(c)) {
      word = nullptr;
      continue;
    }
    if (c == '(') {
      // A list must be separated from a word before it: a(b) is an error, while a (b) gives a word
      // and a list.
      if (word != nullptr) {
        return ReportError("Unexpected List Start");
      }
      if (depth >= kMaxListDepth) {
        return ReportError("List Nested Too Deeply");
      }
      auto child = std::make_unique<ListDataElement>();
      ListDataElement* raw = child.get();
      list.elements.push_back(std::move(child));
      // The position is shared by reference, so on return it stands just after the child's closing
      // parenthesis.
      if (!TokenizeNested(text, *raw, true, pos, depth + 1)) {
        return false;
      }
      continue;
    }
    if (c == ')') {
      if (nested) {
        return true;
      }
      return ReportError("Unexpected List End");
    }
    currentWord().text.push_back(c);
  }
  if (inSingle) {
    return ReportError("Unterminated Single Quotes");
  }
  if (inDouble) {
    return ReportError("Unterminated Double Quotes");
  }
  if (nested) {
    return ReportError("Unterminated List");
  }
  return true;
}

// Only the first character decides: 12, -x and "a" are literals, while .5 is not and ResolveInto
// looks it up as a name.
bool DescParser::IsLiteralToken(const std::string& word) {
  if (word.empty()) {
    return false;
  }
  char c = word[0];
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '\'' || c == '"';
}

// Words without a leading quote come back unchanged. For example, "a""b" becomes a"b: the doubled
// quote yields one and the last is dropped. Quotes of the other kind inside are kept.
std::string DescParser::UnquoteToken(const std::string& word) {
  if (word.empty() || (word[0] != '\'' && word[0] != '"')) {
    return word;
  }
  const char quote = word[0];
  std::string result;
  for (std::size_t i = 1; i < word.size(); ++i) {
    if (word[i] == quote) {
      // A doubled quote stands for one; a lone one is the closing quote.
      if (i + 1 < word.size() && word[i + 1] == quote) {
        result.push_back(quote);
        ++i;
      }
      continue;
    }
    result.push_back(word[i]);
  }
  return result;
}

bool DescParser::ResolveDefines(const ListDataElement& source, ListDataElement& destination) {
  // Starts at 1 to count the destination list itself. The allowance is charged only once the whole
  // value has been built.
  std::size_t count = 1;
  return ResolveInto(source, destination, 1, count) && ChargeElements(count);
}

// `depth` is that of `destination` in the value being built, `count` the elements built so far.
bool DescParser::ResolveInto(const ListDataElement& source, ListDataElement& destination, int depth,
                             std::size_t& count) {
  for (const auto& element : source.elements) {
    if (++count > kMaxResolvedElements) {
      return ReportError("List Too Large");
    }
    if (const ListDataElement* list = AsList(element.get())) {
      if (depth >= kMaxListDepth) {
        return ReportError("List Nested Too Deeply");
      }
      auto child = std::make_unique<ListDataElement>();
      ListDataElement* raw = child.get();
      destination.elements.push_back(std::move(child));
      if (!ResolveInto(*list, *raw, depth + 1, count)) {
        return false;
      }
      continue;
    }
    const std::string& text = AsWord(element.get())->text;
    if (text.empty()) {
      continue;
    }
    if (text[0] == '\'' || text[0] == '"') {
      destination.elements.push_back(std::make_unique<SingleDataElement>(UnquoteToken(text)));
    } else if (IsLiteralToken(text)) {
      destination.elements.push_back(std::make_unique<SingleDataElement>(text));
    } else {
      DataElement* value = LookupDefine(text);
      if (value == nullptr) {
        return ReportError("Unable to Dereference \"" + text + "\"");
      }
      // Measured before cloning: a define used many times must not be copied beyond the cap.
      std::size_t size = 0;
      int valueDepth = 0;
      Measure(*value, size, valueDepth);
      // The name already took one place in `count`, so only size - 1 more are needed: a define
      // holding (x y z) has size 4 and adds 3. The check at the top of the loop keeps `count`
      // within the cap, so the subtraction cannot wrap.
      if (size - 1 > kMaxResolvedElements - count) {
        return ReportError("List Too Large");
      }
      if (depth + valueDepth > kMaxListDepth) {
        return ReportError("List Nested Too Deeply");
      }
      count += size - 1;
      // The value is cloned as stored; names inside it are not looked up again.
      destination.elements.push_back(value->Clone());
    }
  }
  return true;
}

// Lists are written recursively, as in (a, (b, c)), and a null element gives an empty string.
std::string DescParser::ElementToText(const DataElement* element) {
  if (const SingleDataElement* word = AsWord(element)) {
    return word->text;
  }
  const ListDataElement* list = AsList(element);
  if (list == nullptr) {
    return std::string();
  }
  std::string result = "(";
  for (std::size_t i = 0; i < list->elements.size(); ++i) {
    if (i > 0) {
      result += ", ";
    }
    result += ElementToText(list->elements[i].get());
  }
  return result + ")";
}

bool DescParser::ElementToString(const DataElement* element, std::string& out) {
  out.clear();
  const SingleDataElement* word = AsWord(element);
  if (word == nullptr) {
    return false;
  }
  // A name without a define is not an error here, unlike in ElementToStringList; the word itself
  // is used. A define holding a list fails without a report.
  if (DataElement* value = LookupDefine(word->text)) {
    const SingleDataElement* defined = AsWord(value);
    if (defined == nullptr) {
      return false;
    }
    out = UnquoteToken(defined->text);
    return true;
  }
  out = UnquoteToken(word->text);
  return true;
}

bool DescParser::ElementToStringList(const DataElement* element, std::vector<std::string>& out) {
  out.clear();
  // Declared outside the branch because `items` may point to it until the loop below ends.
  ListDataElement resolved;
  const ListDataElement* items = nullptr;
  if (const ListDataElement* list = AsList(element)) {
    if (!ResolveDefines(*list, resolved)) {
      return false;
    }
    items = &resolved;
  } else if (const SingleDataElement* word = AsWord(element)) {
    DataElement* value = LookupDefine(word->text);
    if (value == nullptr) {
      return ReportError("Unable to Dereference \"" + word->text + "\"");
    }
    items = AsList(value);
    if (items == nullptr) {
      return false;
    }
  } else {
    return false;
  }
  // Only flat lists convert; a nested list empties the output and fails.
  for (const auto& item : items->elements) {
    const SingleDataElement* word = AsWord(item.get());
    if (word == nullptr) {
      out.clear();
      return false;
    }
    out.push_back(word->text);
  }
  return true;
}

// A literal list is resolved into `out`, while a name must stand for a list, which is deep-copied
// so that changes to `out` do not reach the define.
bool DescParser::ElementToList(const DataElement* element, ListDataElement& out) {
  if (const ListDataElement* list = AsList(element)) {
    out.elements.clear();
    return ResolveDefines(*list, out);
  }
  if (const SingleDataElement* word = AsWord(element)) {
    if (const ListDataElement* value = AsList(LookupDefine(word->text))) {
      out.Assign(*value);
      return true;
    }
  }
  return false;
}

bool DescParser::ElementToIntList(const DataElement* element, std::vector<int>& out) {
  out.clear();
  std::vector<std::string> strings;
  if (!ElementToStringList(element, strings)) {
    return false;
  }
  for (const std::string& text : strings) {
    int value = 0;
    if (!StringToInteger(text, value)) {
      // One bad item discards the numbers already converted, so the caller gets all or none;
      // ElementToRealList does the same.
      out.clear();
      return false;
    }
    out.push_back(value);
  }
  return true;
}

bool DescParser::ElementToRealList(const DataElement* element, std::vector<double>& out) {
  out.clear();
  std::vector<std::string> strings;
  if (!ElementToStringList(element, strings)) {
    return false;
  }
  for (const std::string& text : strings) {
    double value = 0.0;
    if (!StringToDouble(text, value)) {
      out.clear();
      return false;
    }
    out.push_back(value);
  }
  return true;
}

} // namespace Kivo
