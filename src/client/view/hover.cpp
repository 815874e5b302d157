/*
 * Tracks which buttons the pointer is over and swaps their pictures between normal and highlighted
 * faces. Each ButtonFamily has flags in view.hover. Highlight sets one flag and picture, and
 * RestoreFamily or RestoreAll clear the set flags and put the normal face back, so a picture is
 * rewritten only when its flag changes. FacesOf derives both faces from the picture tables and,
 * for call options, from the round's current offer. For the close and minimise buttons, element 0
 * is the visible image and elements 1 and 2 hold faces that are copied into it;
 * windowButtonsRestored records when element 0 shows element 1.
 */
#include "client/view/hover.h"

#include <span>

#include "client/view/picture_ids.h"

namespace velmora::client {
namespace {

// The window buttons share one bool, seen here as a one-element span. An unknown family yields an
// empty span, and the callers then do nothing.
std::span<bool> FlagsOf(HoverFlags& flags, ButtonFamily family) {
  switch (family) {
    case ButtonFamily::AnNiu: return flags.anNiu;
    case ButtonFamily::Operation: return flags.operation;
    case ButtonFamily::Jiaofen: return flags.jiaofen;
    case ButtonFamily::CallLandlord: return flags.callLandlord;
    case ButtonFamily::CallOption: return flags.callOption;
    case ButtonFamily::WindowButtons: return {&flags.windowButtons, 1};
    case ButtonFamily::Word: return flags.word;
  }
  return {};
}

// The visible control of a family member (the window buttons share a flag).
Control& ButtonControl(Scene& scene, ButtonFamily family, int index) {
  switch (family) {
    case ButtonFamily::AnNiu: return scene.main("AnNiu", index);
    case ButtonFamily::Operation: return scene.main("Operation", index);
    case ButtonFamily::Jiaofen: return scene.main("btnJiaofen", index);
    case ButtonFamily::CallLandlord: return scene.main("btnCallLandlord", index);
    case ButtonFamily::CallOption: return scene.main("btnCallOption", index);
    case ButtonFamily::WindowButtons: return scene.main(index == 0 ? "ImgClose" : "ImgMin", 0);
    case ButtonFamily::Word: return scene.main(index == 0 ? "imgword1" : "imgword2");
  }
  return scene.main("AnNiu", 0);
}

// The order in which RestoreAll walks the families.
constexpr ButtonFamily kFamilies[] = {ButtonFamily::AnNiu,        ButtonFamily::Operation,
                                      ButtonFamily::Jiaofen,      ButtonFamily::CallLandlord,
                                      ButtonFamily::CallOption,   ButtonFamily::WindowButtons,
                                      ButtonFamily::Word};

// Element 1 is the normal face; it is copied into the visible element 0 of both buttons.
void CopyWindowButtonFace(Scene& scene, int element) {
  for (const char* name : {"ImgClose", "ImgMin"})
    scene.main(name, 0).pictureId = scene.main(name, element).pictureId;
}

// The frame is painted onto the window itself, and the title strip's labels
// lie on it; the pointer over any of them is over the bare window.
bool IsBareWindow(std::string_view name) {
  return name.empty() || name == "MainForm" || name == "FrameSkin" || name == "LbMove" || name == "lcaption";
}

}  // namespace

// Indexes are bounded per family, for example AnNiu 0..8 and Operation 0..5. imgword1 and imgword2
// match at any index.
std::optional<std::pair<ButtonFamily, int>> HoverButtonOf(std::string_view name, int index) {
  struct Entry { std::string_view name; ButtonFamily family; int count; };
  static constexpr Entry kEntries[] = {
      {"AnNiu", ButtonFamily::AnNiu, 9},          {"Operation", ButtonFamily::Operation, 6},
      {"btnJiaofen", ButtonFamily::Jiaofen, 4},   {"btnCallLandlord", ButtonFamily::CallLandlord, 2},
      {"btnCallOption", ButtonFamily::CallOption, 2}};
  for (const Entry& e : kEntries)
    if (name == e.name) {
      if (index < 0 || index >= e.count) return std::nullopt;
      return std::pair{e.family, index};
    }
  if (name == "ImgClose" && index == 0) return std::pair{ButtonFamily::WindowButtons, 0};
  if (name == "ImgMin" && index == 0) return std::pair{ButtonFamily::WindowButtons, 1};
  if (name == "imgword1") return std::pair{ButtonFamily::Word, 0};
  if (name == "imgword2") return std::pair{ButtonFamily::Word, 1};
  return std::nullopt;
}

ButtonFaces FacesOf(ButtonFamily family, int index, const PictureTables& t, const RoundState& round) {
  switch (family) {
    case ButtonFamily::AnNiu: {
      // Index 0..2 uses entries 0, 2, 4; index 3 uses 8, so the pair 6/7 is skipped; index 8 uses
      // 18.
      const int entry = index <= 2 ? 2 * index : 2 * (index + 1);  // the row skips "continue"
      return {t.buttonPictures[entry], t.buttonPictures[entry + 1]};
    }
    case ButtonFamily::Operation:
      // Play, hint and pass have a highlighted picture; the hand tools do not.
      if (index <= 2) return {t.playButtonPictures[3 * index], t.playButtonPictures[3 * index + 1]};
      return {t.playButtonPictures[9 + 2 * (index - 3)], t.playButtonPictures[9 + 2 * (index - 3)]};
    case ButtonFamily::Jiaofen:
      // 10分, 20分, 30分: 212/213, 214/215, 216/217; pass: 过 184/185.
      if (index == 3) return {t.playButtonPictures[6], t.playButtonPictures[7]};
      return {t.bidButtonPictures[2 * index], t.bidButtonPictures[2 * index + 1]};
    case ButtonFamily::CallLandlord:
      // Index 0 uses callPictures 8/9 and index 1 uses 10/11.
      return {t.callPictures[8 + 2 * index], t.callPictures[9 + 2 * index]};
    case ButtonFamily::CallOption: {
      // Index 1 shows the blind-grab pair while a grab choice is open, and the pass pair
      // otherwise.
      if (index == 1)
        return round.grabChoiceOpen ? ButtonFaces{pictures::kBlindGrabButtons + 2, pictures::kBlindGrabButtons + 3}
                                    : ButtonFaces{t.playButtonPictures[6], t.playButtonPictures[7]};  // 过
      // Calls 1..4 use consecutive pairs, so call 3 gives entries 4/5. Calls 5 and 6 have their
      // own pairs, and any other value falls back to the first pair.
      const int call = round.offeredCall;
      if (call >= 1 && call <= 4) return {t.callPictures[2 * (call - 1)], t.callPictures[2 * (call - 1) + 1]};
      if (call == 5)
        return round.grabChoiceOpen ? ButtonFaces{pictures::kBlindGrabButtons, pictures::kBlindGrabButtons + 1}
                                    : ButtonFaces{t.callPictures[8], t.callPictures[9]};
      if (call == 6) return {t.callPictures[10], t.callPictures[11]};
      return {t.callPictures[0], t.callPictures[1]};
    }
    case ButtonFamily::WindowButtons:
      return {index == 0 ? pictures::kCloseNormal : pictures::kMinimiseNormal,
              index == 0 ? pictures::kCloseHighlighted : pictures::kMinimiseHighlighted};
    case ButtonFamily::Word:
      return {pictures::kPhraseButtons + 2 * index, pictures::kPhraseButtons + 2 * index + 1};
  }
  return {};
}

void Highlight(Scene& scene, TableView& view, const RoundState& round, ButtonFamily family, int index) {
  std::span<bool> flags = FlagsOf(view.hover, family);
  // Both window buttons use flag 0, so while one is highlighted the other is not highlighted until
  // a restore clears the flag.
  const int flagIndex = family == ButtonFamily::WindowButtons ? 0 : index;
  if (flagIndex < 0 || flagIndex >= static_cast<int>(flags.size()) || flags[flagIndex]) return;
  Control& button = ButtonControl(scene, family, index);
  // A disabled button is not highlighted and its flag stays clear, so it can still highlight once
  // it is enabled.
  if (!button.enabled) return;
  flags[flagIndex] = true;
  if (family == ButtonFamily::WindowButtons) {
    // The highlighted face is taken from element 2 of the hovered button.
    scene.main(index == 0 ? "ImgClose" : "ImgMin", 0).pictureId =
        scene.main(index == 0 ? "ImgClose" : "ImgMin", 2).pictureId;
    // Clearing this makes RestoreWindowButtons copy the normal faces back later.
    view.windowButtonsRestored = false;
    return;
  }
  button.pictureId = FacesOf(family, index, view.pictures, round).highlighted;
}

void RestoreFamily(Scene& scene, TableView& view, const RoundState& round, ButtonFamily family) {
  std::span<bool> flags = FlagsOf(view.hover, family);
  for (std::size_t i = 0; i < flags.size(); ++i) {
    if (!flags[i]) continue;
    flags[i] = false;
    if (family == ButtonFamily::WindowButtons) {
      // The normal face is restored on both window buttons, whichever one was highlighted.
      CopyWindowButtonFace(scene, 1);
      view.windowButtonsRestored = true;
      continue;
    }
    const int index = static_cast<int>(i);
    // The normal face is computed again from the current round, so a call option shows the offer
    // that stands now.
    ButtonControl(scene, family, index).pictureId = FacesOf(family, index, view.pictures, round).normal;
  }
}

void RestoreAll(Scene& scene, TableView& view, const RoundState& round) {
  for (ButtonFamily family : kFamilies) RestoreFamily(scene, view, round, family);
}

void WindowButtonPressed(Scene& scene, TableView& view, std::string_view name, int index, bool down) {
  if ((name != "ImgClose" && name != "ImgMin") || index != 0) return;
  // Pressing shows element 2 and releasing shows element 1; find returns null when the main form
  // has no such element.
  const Control* face = scene.find("MainForm", name, down ? 2 : 1);
  if (face == nullptr) return;  // no frame, no window buttons
  scene.main(name, 0).pictureId = face->pictureId;
  // The pressed state is stored in the shared hover flag, so a later restore puts the normal face
  // back.
  view.hover.windowButtons = down;
  view.windowButtonsRestored = !down;
}

void RestoreWindowButtons(Scene& scene, TableView& view) {
  // The early return keeps pointer moves over the bare window from rewriting pictures each time.
  if (view.windowButtonsRestored) return;
  CopyWindowButtonFace(scene, 1);
  view.hover.windowButtons = false;
  view.windowButtonsRestored = true;
}

void HideInfoPanel(Scene& scene) {
  // Visibility is written only when the Information form exists and is shown.
  if (const Form* info = scene.findForm("Information"); info && info->visible)
    scene.form("Information").visible = false;
}

// Order matters: a recognised button wins. Pic1 and imgDilan restore every family and hide the
// info panel, the bare window restores only the window buttons, imgDinglan only hides the panel,
// and any other control changes nothing.
void PointerMoved(Scene& scene, TableView& view, const RoundState& round, std::string_view name, int index) {
  if (auto button = HoverButtonOf(name, index)) {
    Highlight(scene, view, round, button->first, button->second);
  } else if (name == "Pic1" || name == "imgDilan") {
    RestoreAll(scene, view, round);
    HideInfoPanel(scene);
  } else if (IsBareWindow(name)) {
    RestoreWindowButtons(scene, view);
  } else if (name == "imgDinglan") {
    HideInfoPanel(scene);
  }
}

}  // namespace velmora::client
