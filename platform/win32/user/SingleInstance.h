// The per-user rendezvous of instances: the lock behind named mutexes and the socket over which
// a broadcast registered message reaches the other instances.
#pragma once

#include <string>

namespace Kivo::User {

// Asks every other instance of this user to post the registered message `name` (wParam and
// lParam 0) to its top-level windows. Nothing but the name crosses.
void BroadcastToOtherInstances(const std::string& name);

// A peer's request is "<registered message name>\n": at most 255 printable ASCII characters and
// the line end; anything after it is ignored. False, with `name` untouched, for anything else.
bool ParseInstanceRequest(const std::string& request, std::string& name);
// What a listening instance does with a request it read: posts the named message (wParam and
// lParam 0) to every top-level window when this process registered it; false when it did nothing.
bool PostInstanceRequest(const std::string& request);

// The registered message of a name in this process, 0 when it was never registered.
unsigned LookupRegisteredMessage(const std::string& name);
// The name of a registered message id, empty when it is none.
std::string RegisteredMessageName(unsigned message);

} // namespace Kivo::User
