// Which picture each purpose uses, chosen once for the screen: large or small
// cards and row buttons depending on LayoutScale. Entries hold picture ids;
// 0 marks an entry with no picture.
#pragma once

#include <array>

namespace velmora::client {

struct PictureTables {
  std::array<int, 64> cardPictures{};  // by PictureIndex; 18 is the card back
  std::array<int, 40> backFans{};      // 0..19 design A, 20..39 design B
  std::array<int, 20> buttonPictures{};
  std::array<int, 8> dialogButtonPictures{};
  std::array<int, 15> playButtonPictures{};
  std::array<int, 6> bidButtonPictures{};
  std::array<int, 21> bubblePictures{};
  std::array<int, 20> avatarPictures{};
  std::array<int, 3> readyMarkPictures{};
  std::array<int, 26> callPictures{};
};

// Small cards and small row buttons below 1024 x 768 (layoutScale < 1).
PictureTables BuildPictureTables(double layoutScale);

}  // namespace velmora::client
