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
  ClientUnderFuzz c((size > 0 && (data[0] & 4) != 0));
  PlayClientScenario(c, in);
  return 0;
}
