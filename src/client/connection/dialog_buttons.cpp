/*
 * Hides the Score or Hero form when its Image1 control at index 0 is clicked, and reports whether
 * the click was taken.
 */
#include "client/connection/dialog_buttons.h"

#include "client/app/table_client.h"

namespace velmora::client {

bool PressDialogButton(TableClient& client, const ControlRef& c) {
  const bool closes = (c.form == "Score" || c.form == "Hero") && c.name == "Image1" && c.index == 0;
  if (closes) client.scene().form(c.form).visible = false;
  return closes;
}

}  // namespace velmora::client
