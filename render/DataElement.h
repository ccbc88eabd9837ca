// The values of the descriptor language: words exactly as written, and nested lists.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Kivo {

class DataElement {
public:
  bool isList = false;

  DataElement() = default;
  DataElement(const DataElement&) = default;
  DataElement& operator=(const DataElement&) = default;
  virtual ~DataElement() = default;
  virtual std::unique_ptr<DataElement> Clone() const = 0;
};

class SingleDataElement : public DataElement {
public:
  std::string text; // quotes and all

  SingleDataElement() = default;
  explicit SingleDataElement(std::string word) : text(std::move(word)) {}
  std::unique_ptr<DataElement> Clone() const override { return std::make_unique<SingleDataElement>(*this); }
};

class ListDataElement : public DataElement {
public:
  std::vector<std::unique_ptr<DataElement>> elements;

  ListDataElement() { isList = true; }
  ListDataElement(const ListDataElement& other);
  ListDataElement& operator=(const ListDataElement& other);
  std::unique_ptr<DataElement> Clone() const override { return std::make_unique<ListDataElement>(*this); }

  // Drops the own elements, then appends a deep copy of every element of the other list.
  void Assign(const ListDataElement& other);
};

} // namespace Kivo
