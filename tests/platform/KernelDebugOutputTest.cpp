/*
 * Checks that debug text goes to the innermost live capture, whichever thread writes it, and to
 * standard error when nothing captures.
 */
#include "platform/win32/kernel/DebugOutput.h"
#include "platform/win32/Windows.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(KernelDebugOutput, CaptureCollectsTextFromAllThreadsAndRestoresTheSink) {
  KivoDebugOutput::Capture outer;
  {
    KivoDebugOutput::Capture inner;
    OutputDebugStringA("DESTROYED HWND: 7\r\n");
    std::thread([] { OutputDebugStringA("Resource Loading Time: 12\r\n"); }).join();
    // A null string adds nothing to the text.
    OutputDebugStringA(nullptr);
    EXPECT_EQ(inner.Text(), "DESTROYED HWND: 7\r\nResource Loading Time: 12\r\n");
  }
  // With inner gone, outer receives text again; it saw none of inner's lines.
  OutputDebugStringA("after");
  EXPECT_EQ(outer.Text(), "after");
}

TEST(KernelDebugOutput, DefaultGoesToStandardError) {
  ::testing::internal::CaptureStderr();
  OutputDebugStringA("to the debugger\n");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "to the debugger\n");
}

} // namespace
