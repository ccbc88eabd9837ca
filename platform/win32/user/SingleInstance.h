// The per-user rendezvous of instances: the lock behind named mutexes and the socket over which
// a broadcast registered message reaches the other instances.
#pragma once

#include <string>

namespace Kivo::User {

// Asks every other instance of this user to post the registered message `name` (wParam and
// lParam 0) to its top-level windows. Nothing but the name crosses.
void BroadcastToOtherInstances(const std::string& name);

// The registered message of a name in this process, 0 when it was never registered.
unsigned LookupRegisteredMessage(const std::string& name);
// The name of a registered message id, empty when it is none.
std::string RegisteredMessageName(unsigned message);

} // namespace Kivo::User
