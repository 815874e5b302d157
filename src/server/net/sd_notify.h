// Tells the service manager how the server is doing: one datagram to the
// socket systemd names in $NOTIFY_SOCKET ("READY=1", "STOPPING=1", ...), the
// whole of the protocol a Type=notify unit needs. Without $NOTIFY_SOCKET
// (not started by systemd) it does nothing.
#pragma once

#include <string>

namespace velmora::server {

// False when $NOTIFY_SOCKET is set but the message could not be sent.
bool notifyServiceManager(const std::string& state);

}  // namespace velmora::server
