// Test controls of the Direct3D stand-in: record the sequence of calls, make a named call fail
// with a chosen result, and change what the devices report.
#pragma once

#include "platform/d3d7/D3D7.h"

#include <cstdint>
#include <string>
#include <vector>

namespace D3D7Test {

struct Call {
  std::string name;                // the method name, e.g. "DrawPrimitive"
  std::vector<std::uint32_t> args; // integer arguments in order (pointers as 0 / 1 for null / set)
  std::vector<float> vertices;     // DrawPrimitive: the vertex data as floats (colours bit-cast)
};

struct TextureFormat {
  DWORD flags;
  DWORD bitCount;
  DWORD redMask;
  DWORD greenMask;
  DWORD blueMask;
  DWORD alphaMask;
};

// Back to a well-behaved device: no faults, no recording, default caps and formats.
void Reset();

// The next calls of `name` return `result` without doing anything, after `skip` calls that run
// normally, `times` times (-1 for ever). A success result makes the call a silent no-op.
void FailCall(const std::string& name, HRESULT result, int skip = 0, int times = -1);

void SetRecording(bool on);
std::vector<Call> Calls();
std::vector<std::string> CallNames();
void ClearCalls();

// What GetCaps and EnumTextureFormats of devices created from now on report.
D3DDEVICEDESC7 DefaultCaps();
void SetCaps(const D3DDEVICEDESC7& caps);
std::vector<TextureFormat> DefaultTextureFormats();
void SetTextureFormats(const std::vector<TextureFormat>& formats);

} // namespace D3D7Test

namespace d3d7 {

// Used by the stand-in's methods: true when the call must return `result` at once.
bool InjectedFault(const char* name, HRESULT* result);
bool Recording();
void Record(D3D7Test::Call call);
D3DDEVICEDESC7 CurrentCaps();
std::vector<D3D7Test::TextureFormat> CurrentTextureFormats();

} // namespace d3d7
