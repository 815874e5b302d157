// The lobby link over a local stream socket: 16-byte frames of four
// little-endian uint32 (kind 1 post, 2 send, 3 reply; message; wParam;
// lParam). The lobby "exists" while a connection is open or can be opened;
// it is looked up afresh at every use.
#pragma once

#include <QByteArray>
#include <QLocalSocket>
#include <QString>
#include <cstdint>
#include <deque>
#include <functional>

#include "client/platform/lobby_port.h"

namespace velmora::client::qt {

// VELMORA_LOBBY_SOCKET, else $XDG_RUNTIME_DIR/Orsetta, else /tmp/Orsetta-<uid>.
QString LobbySocketPath();

class LobbyLink final : public LobbyPort {
 public:
  // onPost receives the lobby's posted message numbers, never in the middle
  // of a wait for a reply.
  explicit LobbyLink(std::function<void(std::uint32_t)> onPost);
  bool lobbyExists() override;
  void post(std::uint32_t number) override;
  bool sendSystemCommand(LobbyCommand command) override;

 private:
  enum Kind : std::uint32_t { kPost = 1, kSend = 2, kReply = 3 };
  bool connectIfNeeded();
  void writeFrame(std::uint32_t kind, std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam);
  // Reads every whole frame; posts are queued, a reply is noted.
  void drainFrames();
  void deliverPosts();

  std::function<void(std::uint32_t)> onPost_;
  QLocalSocket socket_;
  QByteArray partial_;
  std::deque<std::uint32_t> posts_;
  bool awaitingReply_ = false;
  bool replyArrived_ = false;
};

}  // namespace velmora::client::qt
