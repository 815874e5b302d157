// The end of a round (command 9): the open hands, the score sheet, coins and
// levels, the history, the record file, and the ready countdown.
#pragma once

#include <string>
#include <string_view>

#include "wire/packet.h"

namespace velmora::client {

class TableClient;

void HandleSettlement(TableClient& client, const wire::Packet& packet);

// The text with spaces in front up to `width` characters; longer stays as is.
std::string PadLeft(std::string_view text, std::size_t width);

}  // namespace velmora::client
