// The text of a chat line as the server relays it.
#pragma once

#include <string>

#include "wire/packet.h"

namespace velmora::server {

// The chat text of a client's chat packet (bytes 16..215): it ends at its
// first zero byte, whatever byte came before it, and every byte sequence
// that is not GBK becomes '?', so what is relayed is always valid GBK.
std::string relayableChatText(const wire::Packet& packet);

}  // namespace velmora::server
