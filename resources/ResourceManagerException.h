// Thrown by the resource lookups that must find their id; carries the manager's first error text.
#pragma once

#include <exception>
#include <string>

namespace Kivo {

class ResourceManagerException : public std::exception {
public:
  explicit ResourceManagerException(std::string text) : mText(std::move(text)) {}

  std::string mText;
};

} // namespace Kivo
