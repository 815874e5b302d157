// The table window and its dialogs as plain data. Handlers write controls;
// tests assert on them; the Qt front end draws them and reports input by
// control name and index. Nothing here knows about Qt.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace velmora::client {

enum class ControlKind : std::uint8_t {
  Image,    // picture box or image control
  Label,
  List,     // list box
  TextBox,
  Button,   // picture button (drawn from its picture id like an Image)
  Browser,  // advertisement pane
};

struct Control {
  std::string form;     // "MainForm", "frmExit", "Score", ...
  std::string name;     // "cardImage0", "Sysmsg", "Time_Img", ...
  int index = 0;        // control-array index, 0 for single controls
  // The control it lies in ("Pic1" for the table's elements): left and top
  // are then measured from that control's corner. Empty: the form itself.
  std::string parent;
  ControlKind kind = ControlKind::Image;

  bool visible = false;
  bool enabled = true;
  double left = 0, top = 0, width = 0, height = 0;  // window pixels
  int pictureId = 0;        // 0 = no picture
  bool stretch = false;     // draw the picture scaled to width x height
  std::string caption;      // UTF-8
  double fontSize = 9;
  std::uint32_t colour = 0x000000;      // 0xRRGGBB text colour
  std::uint32_t background = 0xFFFFFFFF;  // 0xRRGGBB, or 0xFFFFFFFF = transparent
  std::uint64_t zOrder = 0;  // larger draws later (on top); see Scene::bringToFront
  std::string toolTip;             // shown while the pointer rests on the control
  std::vector<std::string> lines;  // list boxes
  int listIndex = -1;              // selected line of a list box
  // A list box too short for its lines keeps its last lines in view (the
  // chat, the history), or, when false, its first ones (the score sheet).
  bool lastLinesInView = true;
  // The first line in view once the list was scrolled (by the player or by
  // the handlers); -1 leaves it to the rule above.
  int topLine = -1;
};

struct Form {
  std::string name;
  bool visible = false;
  bool topmost = false;  // stays above every other window, the table's too
  bool modal = false;    // the table window takes no input while it shows
  bool minimised = false;
  double left = 0, top = 0, width = 0, height = 0;
  std::string caption;
  int backgroundPictureId = 0;
};

class Scene {
 public:
  // Creates the control on first use. References stay valid for the life of
  // the scene, so handlers may keep them.
  Control& control(std::string_view form, std::string_view name, int index = 0);
  Control& main(std::string_view name, int index = 0) { return control("MainForm", name, index); }
  const Control* find(std::string_view form, std::string_view name, int index = 0) const;

  Form& form(std::string_view name);
  const Form* findForm(std::string_view name) const;

  // "Bring to the front": the control draws above everything brought before.
  void bringToFront(Control& c) { c.zOrder = ++zCounter_; }

  const std::deque<Control>& controls() const { return controls_; }
  const std::deque<Form>& forms() const { return forms_; }

  // Raised by the front end's caller whenever it wants a redraw; handlers
  // need not touch it (the front end redraws after every core event).
  std::uint64_t zCounter() const { return zCounter_; }

 private:
  // Handlers look controls up by name all the time, so the index is a hash
  // table: one hash of the name and a single comparison of the names found
  // under it, instead of a dozen string comparisons down a tree.
  struct Slot {
    std::uint64_t hash = 0;
    std::uint32_t control = 0;  // position in controls_ + 1; 0: empty
  };
  // The slot holding the control, or the empty slot where it belongs.
  std::size_t probe(std::uint64_t hash, std::string_view form, std::string_view name, int index) const;
  void grow();

  std::deque<Control> controls_;
  std::vector<Slot> slots_;  // open addressing, a power of two, at most half full
  std::deque<Form> forms_;   // a dozen forms: looked up in order
  std::uint64_t zCounter_ = 0;
};

}  // namespace velmora::client
