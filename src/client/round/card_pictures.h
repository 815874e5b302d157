// Card pictures for the round handlers, on the picture tables chosen at load.
#pragma once

#include "client/app/table_client.h"
#include "client/view/card_render.h"

namespace velmora::client {

// A card picture index without a picture minimises the table and restores
// the lobby; the handler goes on.
inline CardRenderer CardsOf(TableClient& client) {
  return CardRenderer(client.scene(), client.view().pictures, client.view().layoutScale, [&client] {
    client.ports().window.minimise();
    client.scene().form("MainForm").minimised = true;
    client.restoreLobby();
  });
}

// Shows the fan of an opponent's face-down cards for its count, at the fan
// picture's own size (scaled with the table).
void ShowOpponentFan(TableClient& client, int view);

// Left of own-hand slot k when `count` cards lie centred on the play area;
// `ownRow` is the cardImage0 row.
double CentredHandLeft(TableClient& client, ControlArray& ownRow, int count, int k);

}  // namespace velmora::client
