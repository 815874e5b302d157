// Every picture the table draws has a number. Resource numbers are fixed by
// the client's picture tables; the form-design pictures (table backgrounds,
// bars, plates, frame skin, dialog backgrounds) live above 1000 so they can
// never collide with a resource. The picture generator and the client share
// this header, so a picture that is drawn here is one the client can name.
#pragma once

#include <array>

namespace velmora::client::pictures {

// Resource pictures: cards, backs, buttons, bubbles, avatars, call marks.
struct IdRange {
  int first;
  int last;
};
inline constexpr std::array<IdRange, 7> kResourceRanges{{
    {3, 31}, {35, 47}, {51, 63}, {130, 192}, {212, 238}, {240, 354}, {360, 397}}};

constexpr bool IsResourcePicture(int id) {
  for (const IdRange& r : kResourceRanges)
    if (id >= r.first && id <= r.last) return true;
  return false;
}

constexpr int ResourcePictureCount() {
  int n = 0;
  for (const IdRange& r : kResourceRanges) n += r.last - r.first + 1;
  return n;
}

inline constexpr int kCardBack = 18;
inline constexpr int kBackFansA = 130;  // fans of 1..20 backs
inline constexpr int kBackFansB = 260;
inline constexpr int kLargeButtons = 150;
inline constexpr int kDialogButtons = 170;
inline constexpr int kPlayButtons = 178;
inline constexpr int kBidButtons = 212;
inline constexpr int kBubbles = 218;
inline constexpr int kAvatars = 240;
inline constexpr int kReadyMarks = 280;
inline constexpr int kSmallButtons = 283;   // small versions of ButtonPictures 2..19
inline constexpr int kSmallCards = 301;     // ace of diamonds, small set
inline constexpr int kSmallJoker = 353;
inline constexpr int kBigJokerSmall = 354;
inline constexpr int kCallPictures = 360;
inline constexpr int kBlindGrabButtons = 386;  // 闷抓 ×2, 看牌 ×2
inline constexpr int kPhraseButtons = 390;     // 短语1 ×2, 短语2 ×2
inline constexpr int kCounterCall = 394;       // 反 button ×2, 反 bubbles ×2

// Form-design pictures.
inline constexpr int kTableFelt = 1001;        // Pic2 and pic3: the green table, 1024 x 768
inline constexpr int kTableFeltBlue = 1003;    // pic4: the blue table
inline constexpr int kTopBar = 1004;           // imgDinglan, 1024 x 96
inline constexpr int kBottomBar = 1005;        // imgDilan, 1024 x 117
inline constexpr int kClock = 1006;            // Time_Img, 81 x 38
inline constexpr int kBaseScorePlate = 1007;   // imgDifen, 80 x 40
inline constexpr int kMultiplierPlate = 1008;  // imgBeishu, 80 x 40
inline constexpr int kWildPanel = 1009;        // imgWildPanel
inline constexpr int kWildFrame = 1010;        // imgWildFrame, 80 x 108
inline constexpr int kLandlordIcon = 1011;     // imgDizhu
inline constexpr int kCaptionStrip = 1012;     // imgLocation, 394 x 39
inline constexpr int kChatHistoryButton = 1013;  // Lbchat, 25 x 33
inline constexpr int kAdPlace1 = 1014;         // Bird, 82 x 80
inline constexpr int kAdPlace2 = 1015;         // imgAd2, 300 x 75
inline constexpr int kWindowIcon = 1016;       // ImgIcon

// Window frame skin: corners at their own size, edges stretched.
inline constexpr int kFrameTopLeft = 1020;
inline constexpr int kFrameTop = 1021;
inline constexpr int kFrameTopRight = 1022;
inline constexpr int kFrameLeft = 1023;
inline constexpr int kFrameRight = 1024;
inline constexpr int kFrameBottomLeft = 1025;
inline constexpr int kFrameBottom = 1026;
inline constexpr int kFrameBottomRight = 1027;
inline constexpr int kCloseNormal = 1028;
inline constexpr int kCloseHighlighted = 1029;
inline constexpr int kMinimiseNormal = 1030;
inline constexpr int kMinimiseHighlighted = 1031;

// Dialog backgrounds.
inline constexpr int kExitDialog = 1040;       // frmExit
inline constexpr int kDepartureDialog = 1041;  // frmOtherExit
inline constexpr int kChatDialog = 1042;       // Talk
inline constexpr int kScoreDialog = 1043;      // Score
inline constexpr int kHistoryDialog = 1044;    // Hero
inline constexpr int kInfoDialog = 1045;       // Information
inline constexpr int kSoundDialog = 1046;      // VosSet
inline constexpr int kReconnectDialog = 1047;  // frmReconnect
inline constexpr int kChooserDialog = 1048;    // frmSelect
inline constexpr int kQuickReplyDialog = 1049; // huifu
inline constexpr int kNoticeDialog = 1050;     // ChuPai

// The player's own helpers beside the action buttons.
inline constexpr int kAutoPlayButton = 1051;    // btnAutoPlay: 托管, off
inline constexpr int kAutoPlayButtonOn = 1052;  // btnAutoPlay while auto-play plays
inline constexpr int kCounterButton = 1053;     // btnCounter: 记牌, panel hidden
inline constexpr int kCounterButtonOn = 1054;   // btnCounter while the panel shows
inline constexpr int kCounterPanel = 1055;      // imgCounter, 376 x 52

inline constexpr std::array<int, 43> kFormPictures{
    kTableFelt, kTableFeltBlue, kTopBar, kBottomBar, kClock,
    kBaseScorePlate, kMultiplierPlate, kWildPanel, kWildFrame, kLandlordIcon,
    kCaptionStrip, kChatHistoryButton, kAdPlace1, kAdPlace2, kWindowIcon,
    kFrameTopLeft, kFrameTop, kFrameTopRight, kFrameLeft, kFrameRight,
    kFrameBottomLeft, kFrameBottom, kFrameBottomRight, kCloseNormal,
    kCloseHighlighted, kMinimiseNormal, kMinimiseHighlighted, kExitDialog,
    kDepartureDialog, kChatDialog, kScoreDialog, kHistoryDialog, kInfoDialog,
    kSoundDialog, kReconnectDialog, kChooserDialog, kQuickReplyDialog, kNoticeDialog,
    kAutoPlayButton, kAutoPlayButtonOn, kCounterButton, kCounterButtonOn, kCounterPanel};

}  // namespace velmora::client::pictures
