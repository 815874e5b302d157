// The limits on logged-in connections (net/connection_limits.h): one address
// may not log in without end, and spectators leave a reserve of descriptors
// to players' logins.
#include "server/server.h"

namespace velmora::server {

std::optional<std::string> Server::overLoginLimits(const Session& session, bool spectator) {
  if (loggedInPerAddress_.full(session.address()))
    return "too many logged-in connections from " + session.address() + " (" +
           std::to_string(settings_.maxLoginsPerAddress) + ")";
  if (spectator && descriptorReserve_ && descriptorReserve_->withinReserve(session.descriptor(), sessions_.size()))
    return "the server keeps its last descriptors for players";
  return std::nullopt;
}

void Server::countLoggedIn(Session& session) {
  if (session.countedLoggedIn) return;
  session.countedLoggedIn = true;
  loggedInPerAddress_.add(session.address());
}

void Server::uncountLoggedIn(Session& session) {
  if (!session.countedLoggedIn) return;
  session.countedLoggedIn = false;
  loggedInPerAddress_.remove(session.address());
}

}  // namespace velmora::server
