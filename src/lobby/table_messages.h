#pragma once
// What a numbered message from the table means when it arrives. The table
// posts the same numbers for different things: 22 both when it starts
// connecting and when the server refused its login, 771 both when it wrote
// its login and when the server accepted it, 1024 both for "no round" and
// for "left the table". Which one it is follows from what came before and
// from the question we last asked, so each table client's messages go
// through one of these. Qt-free.

#include <cstdint>
#include <string_view>

namespace velmora::lobby {

struct MessageMeaning {
  std::string_view label;
  // After this message the table client sits at no table (it left, or its
  // login was refused): a fresh seat may replace it.
  bool tableIdle = false;
  // This message is the server's acceptance of the table's login: the table
  // now sits at a table of the server's list.
  bool loggedIn = false;
  // The table lost its connection during a round and is connecting again.
  bool connectionLost = false;
};

class TableMessages {
 public:
  // A new table client was started, or we told the table to connect again:
  // what it posts next starts a new connection.
  void Restart();
  // We posted `message` to the table; its answer depends on the question.
  void Posted(std::uint32_t message);
  // The table posted `message`.
  MessageMeaning Received(std::uint32_t message);

 private:
  enum class Stage : std::uint8_t { Idle, Connecting, LoginSent, LoggedIn, Refused, Left };
  std::string_view Label(std::uint32_t message);
  std::string_view OnConnect();
  std::string_view OnLoggedIn();
  std::string_view OnNoRound();

  Stage stage_ = Stage::Idle;
  bool roundDealt_ = false;        // a round was dealt since the last login
  bool lost_ = false;              // the message just read was a lost connection
  std::uint32_t lastQuestion_ = 0; // 1125 or 771, the last we asked
};

}  // namespace velmora::lobby
