#include "client/view/window_layout.h"

#include <algorithm>
#include <array>

#include "client/view/picture_ids.h"

namespace velmora::client {
namespace {

constexpr std::uint32_t kInk = 0x3A2210;       // text on the dialogs' paper
constexpr std::uint32_t kWarning = 0xB02020;
constexpr std::uint32_t kListPaper = 0xFFFDF4;
constexpr double kTitleStrip = 28;             // the painted title of every dialog background

struct DialogPlan {
  const char* name;
  const char* caption;
  double width, height;
  int background;
};

// Sizes match the dialog backgrounds drawn by the picture generator.
constexpr std::array<DialogPlan, 11> kDialogs{{
    {"frmExit", "退出", 300, 150, pictures::kExitDialog},
    {"frmOtherExit", "提示", 320, 160, pictures::kDepartureDialog},
    {"frmReconnect", "重新连接", 300, 140, pictures::kReconnectDialog},
    {"Talk", "聊天", 340, 228, pictures::kChatDialog},
    {"huifu", "短语", 200, 260, pictures::kQuickReplyDialog},
    {"Score", "战绩板", 480, 320, pictures::kScoreDialog},
    {"Hero", "英雄榜", 480, 320, pictures::kHistoryDialog},
    {"Information", "玩家信息", 260, 200, pictures::kInfoDialog},
    {"VosSet", "音效设置", 260, 200, pictures::kSoundDialog},
    {"frmSelect", "选择牌型", 360, 220, pictures::kChooserDialog},
    {"ChuPai", "出牌非法", 200, 90, pictures::kNoticeDialog},
}};

Control& Place(Scene& scene, const char* form, const char* name, int index, ControlKind kind, double left, double top,
               double width, double height) {
  Control& c = scene.control(form, name, index);
  c.kind = kind;
  c.left = left;
  c.top = top;
  c.width = width;
  c.height = height;
  return c;
}

Control& Text(Control& c, std::string_view caption, double fontSize, std::uint32_t colour, bool visible = true) {
  if (!caption.empty()) c.caption = caption;
  c.fontSize = fontSize;
  c.colour = colour;
  c.visible = visible;
  return c;
}

Control& List(Control& c, double fontSize, bool visible = true) {
  c.fontSize = fontSize;
  c.colour = kInk;
  c.background = kListPaper;
  c.visible = visible;
  return c;
}

Control& Picture(Control& c, int pictureId, bool visible = true) {
  c.pictureId = pictureId;
  c.stretch = true;
  c.visible = visible;
  return c;
}

// The small close picture at the right end of a dialog's title strip.
void CloseButton(Scene& scene, const char* form, const char* name, double formWidth) {
  Picture(Place(scene, form, name, 0, ControlKind::Button, formWidth - 26, 6, 17, 15), pictures::kCloseNormal);
}

void ExitDialogs(Scene& scene, const PictureTables& pictures) {
  const int ok = pictures.dialogButtonPictures[0], cancel = pictures.dialogButtonPictures[2];
  Text(Place(scene, "frmExit", "Label1", 0, ControlKind::Label, 30, 44, 240, 24), "您真的要退出吗？", 11, kInk);
  // The warning's visibility is decided each time the dialog opens.
  Text(Place(scene, "frmExit", "Label2", 0, ControlKind::Label, 30, 70, 240, 22), "", 9, kWarning, false);
  Picture(Place(scene, "frmExit", "pbCloseMe", 0, ControlKind::Button, 70, 106, 65, 30), ok);
  Picture(Place(scene, "frmExit", "pbCancel", 0, ControlKind::Button, 165, 106, 65, 30), cancel);

  Text(Place(scene, "frmOtherExit", "Label1", 0, ControlKind::Label, 20, 36, 280, 72), "", 10, kInk);
  Picture(Place(scene, "frmOtherExit", "imgOK", 0, ControlKind::Button, 70, 118, 70, 30), ok);
  Picture(Place(scene, "frmOtherExit", "imgCancel", 0, ControlKind::Button, 180, 118, 70, 30), cancel);

  Text(Place(scene, "frmReconnect", "lbReconnect", 0, ControlKind::Label, 20, 38, 260, 24), "", 10, kInk);
  Text(Place(scene, "frmReconnect", "lbTime", 0, ControlKind::Label, 20, 64, 260, 20), "", 9, kInk);
  Picture(Place(scene, "frmReconnect", "pbReconnect", 0, ControlKind::Button, 60, 96, 65, 30), ok);
  Picture(Place(scene, "frmReconnect", "pbCancel", 0, ControlKind::Button, 175, 96, 65, 30), cancel);
}

void ChatDialogs(Scene& scene, const Form& talk, const Form& quickReply) {
  List(Place(scene, "Talk", "Text1", 0, ControlKind::List, 10, kTitleStrip + 4, talk.width - 20,
             talk.height - kTitleStrip - 34),
       9);
  Text(Place(scene, "Talk", "Label1", 0, ControlKind::Label, talk.width - 54, talk.height - 26, 44, 20), "关闭", 10,
       kInk);
  // Only one of the two lists shows at a time; the phrase buttons decide which.
  for (const char* name : {"List1", "List2"})
    List(Place(scene, "huifu", name, 0, ControlKind::List, 8, kTitleStrip + 4, quickReply.width - 16,
               quickReply.height - kTitleStrip - 12),
         9, false);
  scene.control("huifu", "List2").toolTip = "双击后发送你想说的话";
}

// One column per seat: avatar, name, and below them the seat's lines.
void ScoreSheet(Scene& scene) {
  CloseButton(scene, "Score", "Image1", 480);
  for (int v = 0; v < 3; ++v) {
    const double left = 12 + 154 * v;
    Picture(Place(scene, "Score", "Tou", v, ControlKind::Image, left + 40, 34, 70, 62), 0);
    Text(Place(scene, "Score", "ID", v, ControlKind::Label, left, 98, 150, 20), "", 10, kInk);
    // A sheet is read from its first line, the base score.
    List(Place(scene, "Score", "State", v, ControlKind::List, left, 122, 150, 150), 9).lastLinesInView = false;
    List(Place(scene, "Score", "State", v + 4, ControlKind::List, left, 276, 150, 32), 10).lastLinesInView = false;
  }
}

// The round numbers on the left, one column of amounts per seat, the
// running totals underneath.
void History(Scene& scene) {
  CloseButton(scene, "Hero", "Image1", 480);
  List(Place(scene, "Hero", "Num", 0, ControlKind::List, 12, 106, 90, 168), 9);
  Text(Place(scene, "Hero", "lbtotal", 0, ControlKind::Label, 12, 282, 90, 24), "输赢总分", 10, kInk);
  for (int v = 0; v < 3; ++v) {
    const double left = 108 + 122 * v;
    Picture(Place(scene, "Hero", "Tou", v, ControlKind::Image, left + 32, 32, 56, 50), 0);
    Text(Place(scene, "Hero", "ID", v, ControlKind::Label, left, 84, 118, 20), "", 10, kInk);
    List(Place(scene, "Hero", "Grade", v, ControlKind::List, left, 106, 118, 168), 9);
    Text(Place(scene, "Hero", "sunScore", v, ControlKind::Label, left, 282, 118, 24), "", 10, kInk);
  }
}

void InformationPanel(Scene& scene) {
  static constexpr std::array<const char*, 9> kCaptions{"玩家昵称", "性    别", "所 在 地", "积    分", "信 用 度",
                                                        "登录次数", "掉线次数", "胜场次数", "败场次数"};
  for (int i = 0; i < 9; ++i) {
    const double top = kTitleStrip + 4 + 18 * i;
    Text(Place(scene, "Information", "lbCaption", i, ControlKind::Label, 14, top, 72, 18), kCaptions[i], 9, kInk);
    Text(Place(scene, "Information", "Inf", i, ControlKind::Label, 92, top, 156, 18), "", 9, kInk);
  }
}

void Notice(Scene& scene) {
  Control& label = Place(scene, "ChuPai", "Label1", 0, ControlKind::Label, 20, kTitleStrip + 8, 160, 40);
  Text(label, "出牌非法", 14, kWarning);
}

// Keeps a dialog on the window: a place beyond an edge slides back inside.
void KeepInside(Form& dialog, const Form& main) {
  dialog.left = std::clamp(dialog.left, main.left, std::max(main.left, main.left + main.width - dialog.width));
  dialog.top = std::clamp(dialog.top, main.top, std::max(main.top, main.top + main.height - dialog.height));
}

void PlaceDialogs(Scene& scene, const TableGeometry& g) {
  const Form main = scene.form("MainForm");
  const double s = g.layoutScale;
  const double tableLeft = main.left + g.tableLeft, tableTop = main.top + g.tableTop;
  for (const char* centred : {"frmExit", "frmOtherExit", "frmReconnect", "Score", "Hero", "frmSelect", "ChuPai"})
    CentreOverTable(scene, scene.form(centred));

  // The chat history below the middle of the window, where the chat puts
  // it when it opens; the sound settings lay out their own controls.
  Form& talk = scene.form("Talk");
  talk.left = main.left + main.width * (s < 1 ? 0.22 : 0.30);
  talk.top = main.top + main.height * (s < 1 ? 0.60 : 0.66);
  // The phrase lists open upwards from the phrase buttons.
  Form& quickReply = scene.form("huifu");
  quickReply.left = tableLeft + 640 * s;
  quickReply.top = tableTop + 654 * s - quickReply.height;
  // The sound settings stand above the table's lower right corner, on the felt.
  Form& sound = scene.form("VosSet");
  sound.left = tableLeft + g.tableWidth - sound.width - 12 * s;
  sound.top = tableTop + g.tableHeight - 117 * s - sound.height - 4;
  for (const char* name : {"Talk", "huifu", "VosSet"}) KeepInside(scene.form(name), main);
}

}  // namespace

void PlaceUnframedWindowButtons(Scene& scene, const TableGeometry& g) {
  if (g.framed()) return;
  // As on the frame: element 0 shows, 1 and 2 keep the normal and
  // highlighted pictures.
  constexpr double kWidth = 17, kHeight = 15, kTop = 4;
  const int closeFaces[2] = {pictures::kCloseNormal, pictures::kCloseHighlighted};
  const int minFaces[2] = {pictures::kMinimiseNormal, pictures::kMinimiseHighlighted};
  for (int e = 0; e < 3; ++e) {
    Control& close = scene.main("ImgClose", e);
    Control& min = scene.main("ImgMin", e);
    close.kind = min.kind = ControlKind::Button;
    close.width = min.width = kWidth;
    close.height = min.height = kHeight;
    close.top = min.top = g.tableTop + kTop;
    close.left = g.tableLeft + g.tableWidth - 4 - kWidth;
    min.left = close.left - 3 - kWidth;
    close.pictureId = closeFaces[e == 2 ? 1 : 0];
    min.pictureId = minFaces[e == 2 ? 1 : 0];
    close.stretch = min.stretch = true;
    close.visible = min.visible = (e == 0);
  }
  scene.bringToFront(scene.main("ImgClose"));
  scene.bringToFront(scene.main("ImgMin"));
}

void CentreOverTable(Scene& scene, Form& dialog) {
  const Form& main = scene.form("MainForm");
  dialog.left = main.left + (main.width - dialog.width) / 2;
  dialog.top = main.top + (main.height - dialog.height) / 2;
}

void LayoutDialogs(Scene& scene, const PictureTables& pictures, const TableGeometry& g) {
  for (const DialogPlan& plan : kDialogs) {
    Form& form = scene.form(plan.name);
    form.width = plan.width;
    form.height = plan.height;
    form.backgroundPictureId = plan.background;
    if (form.caption.empty()) form.caption = plan.caption;
  }
  // Every form above the table stays above it; the chooser also takes the
  // table's input while it shows.
  for (const char* topmost : {"frmOtherExit", "Talk", "frmSelect", "ChuPai"}) scene.form(topmost).topmost = true;
  scene.form("frmSelect").modal = true;

  ExitDialogs(scene, pictures);
  ChatDialogs(scene, scene.form("Talk"), scene.form("huifu"));
  ScoreSheet(scene);
  History(scene);
  InformationPanel(scene);
  Notice(scene);
  PlaceDialogs(scene, g);
}

}  // namespace velmora::client
