// The client's packet dispatcher: a client core on the fake ports fed any
// sequence of server packets in any state (before the login or after it, in
// the middle of a round), interleaved with time passing, lobby messages,
// lost connections and clicks. The fault path is a sound answer to a packet
// the client cannot take; undefined behaviour and sanitizer reports are not.
#include <cstddef>
#include <cstdint>

#include "client_harness.h"

using namespace velmora;
using namespace velmora::fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const std::uint8_t setup = in.Byte();
  ClientUnderFuzz c((setup & 4) != 0);
  if (!(setup & 1)) c.launch();  // mostly launched: an unloaded client ignores packets
  if (!(setup & 3)) c.logIn();

  while (!in.empty() && !c.ended()) {
    switch (in.Byte() % 10) {
      case 0:
      case 1:
      case 2:
        c.receive(NextServerPacket(in));
        break;
      case 3:
        c.client().onServerPacket(NextServerPacket(in));
        break;
      case 4:  // packets split anywhere by the network
        c.receiveBytes(in.Take(in.Byte()));
        break;
      case 5:  // up to a minute: clocks run out, waits time out
        c.wait(in.Byte() * 250);
        break;
      case 6:
        c.fake.lobbySends(NextLobbyMessage(in));
        break;
      case 7:
        c.fake.socket.dropConnection();
        c.wait(in.Byte() * 100);
        break;
      case 8:
      case 9:
        c.click(in);
        break;
    }
    c.checkEnd();
  }
  c.checkEnd();
  return 0;
}
