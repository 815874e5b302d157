// The presentation's own state: the picture tables chosen for the screen, the
// table's geometry, the hover flags of the image buttons and the
// advertisement panes' failure flags.
#pragma once

#include <array>

#include "client/platform/window_port.h"
#include "client/view/picture_tables.h"

namespace velmora::client {

// Where the window and the table surface Pic1 stand, in screen pixels.
struct TableGeometry {
  ScreenSize screen;
  double layoutScale = 1.0;
  bool framedWidth = false;   // wider screen: frame on the left and right
  bool framedHeight = false;  // taller screen: title strip and bottom edge
  double windowWidth = 1024, windowHeight = 768;
  double tableLeft = 0, tableTop = 0, tableWidth = 1024, tableHeight = 768;
  bool framed() const { return framedWidth || framedHeight; }
};

enum class ButtonFamily { AnNiu, Operation, Jiaofen, CallLandlord, CallOption, WindowButtons, Word };

struct HoverFlags {
  std::array<bool, 9> anNiu{};
  std::array<bool, 6> operation{};
  std::array<bool, 4> jiaofen{};
  std::array<bool, 2> callLandlord{};
  std::array<bool, 2> callOption{};
  bool windowButtons = false;  // ImgClose and ImgMin share one flag
  std::array<bool, 2> word{};  // imgword1, imgword2
};

struct TableView {
  PictureTables pictures;
  TableGeometry geometry;
  int handSpacing = 250;  // design 250 x LayoutScale, read by the hand layout
  HoverFlags hover;
  bool windowButtonsRestored = false;
  std::array<bool, 3> adFailed{};  // panes 1 and 2
};

}  // namespace velmora::client
