// The table's presentation installed into the TableClient: picture tables,
// window fitting, layout, display reset, hover and advertisement panes, all
// written into the scene.
#pragma once

#include <string_view>

#include "client/app/presentation_seams.h"
#include "client/view/card_render.h"
#include "client/view/table_view.h"

namespace velmora::client {

class TablePresentation : public PresentationSeams {
 public:
  void fitWindowToScreen(TableClient& client) override;
  void buildPictureTables(TableClient& client) override;
  void layoutTable(TableClient& client) override;
  void layoutTableAfterShow(TableClient& client) override;
  void resetTableDisplay(TableClient& client) override;
  void showChatButton(TableClient& client, bool highlighted) override;
  void showStartButton(TableClient& client, bool pressed) override;

  // Input, as the client's entry points forward it.
  void pointerMoved(TableClient& client, std::string_view form, std::string_view name, int index) override;
  void buttonPressed(TableClient& client, std::string_view form, std::string_view name, int index,
                     bool down) override;
  void advertisementLoaded(TableClient& client, int pane) override;
  void advertisementFailed(TableClient& client, int pane) override;
  void clearPhraseButtonHover(TableClient& client) override;

  TableView& view() { return view_; }
  const TableView& view() const { return view_; }

 private:
  TableView view_;
};

}  // namespace velmora::client
