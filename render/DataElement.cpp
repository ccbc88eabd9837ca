/*
 * Gives lists deep-copy semantics: copy construction and assignment both go through Assign, which
 * clones each child.
 */
#include "render/DataElement.h"

namespace Kivo {

ListDataElement::ListDataElement(const ListDataElement& other) : DataElement(other) {
  Assign(other);
}

ListDataElement& ListDataElement::operator=(const ListDataElement& other) {
  if (this != &other) {
    Assign(other);
  }
  return *this;
}

void ListDataElement::Assign(const ListDataElement& other) {
  if (this == &other) {
    return;
  }
  std::vector<std::unique_ptr<DataElement>> copies;
  copies.reserve(other.elements.size());
  for (const auto& element : other.elements) {
    copies.push_back(element->Clone());
  }
  // Replaced only after all cloning is done, so `other` may be nested inside this list.
  elements = std::move(copies);
}

} // namespace Kivo
