// An open file behind a HANDLE; the descriptor closes with the object.
#pragma once

#include "platform/win32/Kernel.h"

#include <string>

namespace KivoKernel {

class FileObject : public KivoKernelObject {
public:
  FileObject(int descriptor, std::string path) : mDescriptor(descriptor), mPath(std::move(path)) {}
  ~FileObject() override;
  FileObject(const FileObject&) = delete;
  FileObject& operator=(const FileObject&) = delete;

  int Descriptor() const { return mDescriptor; }
  const std::string& Path() const { return mPath; }

private:
  int mDescriptor;
  std::string mPath;
};

} // namespace KivoKernel
