#include "lobby/table_messages.h"

#include "lobby/link_frame.h"

namespace velmora::lobby {

void TableMessages::Restart() {
  stage_ = Stage::Idle;
  roundDealt_ = false;
  lastQuestion_ = 0;
}

void TableMessages::Posted(std::uint32_t message) {
  if (message == kMsgRoundQuery || message == kMsgLoggedIn) lastQuestion_ = message;
  if (message == kMsgConnect) Restart();
}

MessageMeaning TableMessages::Received(std::uint32_t message) {
  const Stage before = stage_;
  lost_ = false;
  const std::string_view label = Label(message);
  return {label, stage_ == Stage::Refused || stage_ == Stage::Left,
          before != Stage::LoggedIn && stage_ == Stage::LoggedIn, lost_};
}

std::string_view TableMessages::Label(std::uint32_t message) {
  switch (message) {
    case kMsgConnect: return OnConnect();
    case kMsgLoggedIn: return OnLoggedIn();
    case kMsgLeft: return OnNoRound();
    case kMsgRoundQuery:
      return lastQuestion_ == kMsgLoggedIn ? "a round is in progress: the table stays" : "a round is in progress";
    case kMsgLoginPending: return "its login is still pending: the table stays";
    case kMsgRoundDealt:
      roundDealt_ = true;
      return "a round was dealt";
    default: return "a message orsetta does not know";
  }
}

std::string_view TableMessages::OnConnect() {
  // The table announces 22 before it waits for every connection, and posts
  // it again when the server refuses the login it sent. During a round a new
  // connection is the table reconnecting, whose refusal it reports itself.
  if (roundDealt_) {
    stage_ = Stage::Connecting;
    lost_ = true;
    return "the connection was lost: reconnecting to the server";
  }
  if (stage_ == Stage::LoginSent) {
    stage_ = Stage::Refused;
    return "the server refused the login";
  }
  stage_ = Stage::Connecting;
  return "connecting to the server";
}

std::string_view TableMessages::OnLoggedIn() {
  // The first 771 follows the login written to the server (through a proxy
  // without a 22 before it); the second is the server's acceptance.
  if (stage_ == Stage::LoginSent) {
    stage_ = Stage::LoggedIn;
    roundDealt_ = false;
    return "logged in: the server accepted the login";
  }
  stage_ = Stage::LoginSent;
  return "login sent, waiting for the server";
}

std::string_view TableMessages::OnNoRound() {
  if (lastQuestion_ == kMsgRoundQuery) return "no round is in progress";
  stage_ = Stage::Left;
  roundDealt_ = false;
  return "left the table";
}

}  // namespace velmora::lobby
