// The default presentation: only what the connection and round logic need
// of the scene. The table layout, picture and sound work replace these by
// installing their own PresentationSeams.
#include "client/app/presentation_seams.h"

#include <string>

#include "client/app/table_client.h"

namespace velmora::client {
namespace {

constexpr double kSmallScale = 0.78125;  // 800 / 1024

void place(Control& c, double scale, double left, double top, double width, double height) {
  c.left = left * scale;
  c.top = top * scale;
  c.width = width * scale;
  c.height = height * scale;
}

}  // namespace

void PresentationSeams::fitWindowToScreen(TableClient& client) {
  const ScreenSize screen = client.ports().window.screenSize();
  Scene& scene = client.scene();
  Form& main = scene.form("MainForm");
  Control& pic1 = scene.main("Pic1");
  pic1.visible = true;
  main.top = 0;
  main.left = 0;
  if (screen.height <= 768) {
    main.height = screen.height;
    pic1.top = 0;
    pic1.height = main.height;
  } else {
    main.height = 796;
    pic1.top = 20;
    pic1.height = main.height - 28;
  }
  if (screen.width <= 1024) {
    main.width = screen.width;
    pic1.left = 0;
    pic1.width = main.width;
  } else {
    main.width = 1040;
    pic1.left = 8;
    pic1.width = main.width - 16;
  }
  const bool small = screen.height < 768 || screen.width < 1024;
  client.view().layoutScale = small ? kSmallScale : 1.0;
  client.view().layoutScaleY = small ? kSmallScale : 1.0;
  for (int i = 0; i < 2; ++i) {
    Control& list = scene.main("Sysmsg", i);
    list.kind = ControlKind::List;
    if (small) list.fontSize = 8;
  }
}

void PresentationSeams::buildSoundTable(TableClient&) {}

void PresentationSeams::buildPictureTables(TableClient&) {}

void PresentationSeams::layoutTable(TableClient& client) {
  Scene& scene = client.scene();
  const double s = client.view().layoutScale;
  Control& sys0 = scene.main("Sysmsg", 0);
  place(sys0, s, 312, 696, 281, 18);
  Control& sys1 = scene.main("Sysmsg", 1);
  place(sys1, s, 312, 714, 281, 18);
  for (Control* list : {&sys0, &sys1}) {
    list->kind = ControlKind::List;
    list->visible = true;
  }
  Control& location = scene.main("Location");
  location.kind = ControlKind::Label;
  place(location, s, 760, 668, 240, 20);
  Control& chat = scene.main("Chat");
  chat.kind = ControlKind::TextBox;
  place(chat, s, 312, 732, 250, 33);
  chat.visible = true;
  client.seating().buttonLocks = {};
}

void PresentationSeams::layoutTableAfterShow(TableClient&) {}

void PresentationSeams::resetTableDisplay(TableClient& client) {
  Scene& scene = client.scene();
  RoundState& round = client.round();
  const double s = client.view().layoutScale;

  scene.main("Speak", 1).visible = false;
  scene.main("Speak", 2).visible = false;
  scene.form("Talk").visible = false;

  constexpr int kAnchors[3][3] = {{500, 400, 0}, {220, 280, 280}, {800, 280, 280}};
  for (int v = 0; v < kSeats; ++v) {
    round.slots[v].playAreaX = static_cast<std::int16_t>(kAnchors[v][0] * s);
    round.slots[v].playAreaY = static_cast<std::int16_t>(kAnchors[v][1] * s);
    round.slots[v].openHandY = static_cast<std::int16_t>(kAnchors[v][2] * s);
  }
  round.handTop = static_cast<std::int16_t>(565 * s);

  for (int i = 0; i < kMaxHand; ++i) {
    for (const char* row : {"cardImage0", "cardImage1", "cardImage2"}) {
      Control& card = scene.main(row, i);
      card.pictureId = 0;
      card.visible = false;
    }
    scene.main("cardImage0", i).width = 90;
    scene.main("cardImage0", i).height = 120;
  }
  auto hide = [&](const char* name, int count) {
    for (int i = 0; i < count; ++i) scene.main(name, i).visible = false;
  };
  hide("imgCallMark", 3);
  hide("btnCallLandlord", 2);
  hide("btnCallOption", 2);
  hide("shanImage", 2);
  hide("imgDipai", 3);
  hide("Operation", 6);
  hide("btnJiaofen", 4);
  for (const char* name : {"lblDifen", "lblBeishu", "Time_Img", "Number", "imgDizhu"}) scene.main(name).visible = false;
  round.baseScore = 0;
  hide("imgWildFrame", 4);
  hide("imgWildCard", 4);
  round.bubbleView = 0;
  round.offeredCall = 0;
  round.blindGrabView = 5;
  scene.main("Location").visible = true;
}

void PresentationSeams::turnCountdownStep(TableClient&) {}

void PresentationSeams::readyCountdownStep(TableClient& client) {
  RoundState& round = client.round();
  if (round.clockSeconds < 1) return;
  --round.clockSeconds;
  Control& number = client.scene().main("Number");
  number.caption = std::to_string(round.clockSeconds);
  number.colour = round.clockSeconds < 6 ? 0xFF0000 : 0x00FF00;  // red in the last seconds
}

void PresentationSeams::bubbleHideStep(TableClient&) {}

void PresentationSeams::showChatButton(TableClient& client, bool highlighted) {
  client.chat().buttonHighlighted = highlighted;
}

void PresentationSeams::showStartButton(TableClient& client, bool pressed) {
  client.seating().startButtonPressed = pressed;
}

}  // namespace velmora::client
