// Shared by the chat's own files: the chat box, the history list and the
// composition every send path ends in.
#pragma once

#include <cstdint>
#include <string_view>

#include "client/view/scene.h"

namespace velmora::client {
class TableClient;
}

namespace velmora::client::chat {

struct VoiceFields {
  bool attached = false;
  std::uint8_t letter = 0;
  std::uint8_t number = 0;
};

Control& chatBox(TableClient& client);
Control& history(TableClient& client);
void addToHistory(TableClient& client, std::string_view line);

// Builds the chat packet for `body` and queues it. `boxText` is the chat box
// as the player left it: a private line is one whose box holds the private
// prefix. A typed body loses that prefix; a quick reply is sent as it is.
void composeAndSend(TableClient& client, std::string_view body, std::string_view boxText, bool typed,
                    const VoiceFields& voice);

}  // namespace velmora::client::chat
