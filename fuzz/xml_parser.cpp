// Reads the input as a manifest file, element by element, to the end or the first error.
#include "fuzz/support/FuzzSupport.h"
#include "resources/XMLParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::WriteInput("input.xml", data, size);
  Kivo::XMLParser parser;
  if (!parser.OpenFile(path)) {
    return 0;
  }
  Kivo::XMLElement element;
  while (parser.ReadElement(element)) {
    for (const auto& item : element.attributeOrder) {
      (void)item->second.size();
    }
  }
  (void)parser.GetErrorText();
  return 0;
}
