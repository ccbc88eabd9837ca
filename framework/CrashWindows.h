// The crash window, the "Error Details" and "Submitting Report" windows, and the report upload.
// They run on the crashed thread with a message loop of their own, apart from the application's.
#pragma once

#include <map>
#include <string>

namespace Kivo {

class HTTPTransfer;

// The report server, "host[:port][/path]"; empty (the default) offers no upload at all.
extern std::string crashServerAddress;

// The transfer that carries the upload.
HTTPTransfer& CrashTransfer();

// Shows the crash window with the report and waits until the user has closed it.
void ShowCrashWindow(const std::string& reportText, const std::string& errorTitle);

// The request of an upload: a POST of a multipart form to the report server.
std::string BuildCrashUploadRequest(const std::string& userText);

} // namespace Kivo
