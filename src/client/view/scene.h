// The table window and its dialogs as plain data. Handlers write controls;
// tests assert on them; the Qt front end draws them and reports input by
// control name and index. Nothing here knows about Qt.
#pragma once

#include <cstdint>
#include <cstddef>
#include <deque>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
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

class Scene;

// The scene's controls in the order they were made, in blocks of 64: a
// control never moves once made, and only every 64th costs an allocation.
class ControlList {
 public:
  static constexpr std::size_t kBlock = 64;

  template <typename T>
  class Iterator {
   public:
    using value_type = std::remove_const_t<T>;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using pointer = T*;
    using iterator_category = std::forward_iterator_tag;
    Iterator() = default;
    Iterator(const ControlList* list, std::size_t at) : list_(list), at_(at) {}
    T& operator*() const { return const_cast<T&>((*list_)[at_]); }
    T* operator->() const { return &**this; }
    Iterator& operator++() { return ++at_, *this; }
    Iterator operator++(int) { Iterator was = *this; ++at_; return was; }
    bool operator==(const Iterator& other) const { return at_ == other.at_; }

   private:
    const ControlList* list_ = nullptr;
    std::size_t at_ = 0;
  };
  using iterator = Iterator<Control>;
  using const_iterator = Iterator<const Control>;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  Control& operator[](std::size_t i) { return blocks_[i / kBlock][i % kBlock]; }
  const Control& operator[](std::size_t i) const { return blocks_[i / kBlock][i % kBlock]; }
  iterator begin() { return {this, 0}; }
  iterator end() { return {this, size_}; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size_}; }

  // A new control in its initial state at the end.
  Control& add() {
    if (size_ == blocks_.size() * kBlock) blocks_.push_back(std::make_unique<Control[]>(kBlock));
    return (*this)[size_++];
  }

 private:
  std::vector<std::unique_ptr<Control[]>> blocks_;
  std::size_t size_ = 0;
};

// Every control of one name on one form (a control array), by index. Found by
// its name once, it gives its controls without hashing the name again: a
// handler that walks a row of cards keeps the row, not its names.
class ControlArray {
 public:
  // Creates the control on first use, as Scene::control does.
  Control& operator[](int index) {
    if (index >= 0 && static_cast<std::size_t>(index) < byIndex_.size())
      if (Control* c = byIndex_[static_cast<std::size_t>(index)]) return *c;
    return create(index);
  }
  const Control* find(int index) const;
  const std::string& form() const { return form_; }
  const std::string& name() const { return name_; }

 private:
  friend class Scene;
  ControlArray(Scene& scene, std::string_view form, std::string_view name) : scene_(&scene), form_(form), name_(name) {}
  Control& create(int index);

  // Control arrays are a few dozen elements long; an index past this (or a
  // negative one, which no layout makes) goes to `others_`.
  static constexpr int kDirectIndices = 256;
  Scene* scene_;
  std::string form_, name_;
  std::vector<Control*> byIndex_;
  std::map<int, Control*> others_;
};

class Scene {
 public:
  Scene() = default;
  // Control arrays point back at their scene.
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // Creates the control on first use. References stay valid for the life of
  // the scene, so handlers may keep them.
  Control& control(std::string_view form, std::string_view name, int index = 0) { return array(form, name)[index]; }
  Control& main(std::string_view name, int index = 0) { return control("MainForm", name, index); }
  const Control* find(std::string_view form, std::string_view name, int index = 0) const;

  // The control array of that name, created (empty) on first use; it stays
  // valid for the life of the scene.
  ControlArray& array(std::string_view form, std::string_view name);
  ControlArray& mainArray(std::string_view name) { return array("MainForm", name); }

  Form& form(std::string_view name);
  const Form* findForm(std::string_view name) const;

  // "Bring to the front": the control draws above everything brought before.
  void bringToFront(Control& c) { c.zOrder = ++zCounter_; }

  const ControlList& controls() const { return controls_; }
  // Every control in the order of creation, to change in place.
  template <typename F>
  void forEachControl(F&& f) {
    for (Control& c : controls_) f(c);
  }
  const std::deque<Form>& forms() const { return forms_; }

  // Raised by the front end's caller whenever it wants a redraw; handlers
  // need not touch it (the front end redraws after every core event).
  std::uint64_t zCounter() const { return zCounter_; }

 private:
  friend class ControlArray;

  // Handlers look controls up by name all the time, so the arrays are found
  // through a hash table: one hash of the names and a single comparison of
  // the names found under it, instead of a dozen string comparisons down a
  // tree.
  struct Slot {
    std::uint64_t hash = 0;
    ControlArray* array = nullptr;  // null: empty
  };
  // The slot holding the array, or the empty slot where it belongs.
  std::size_t probe(std::uint64_t hash, std::string_view form, std::string_view name) const;
  void grow();
  Control& newControl(const ControlArray& array, int index);

  ControlList controls_;
  std::deque<ControlArray> arrays_;
  std::vector<Slot> slots_;  // open addressing, a power of two, at most half full
  std::deque<Form> forms_;   // a dozen forms: looked up in order
  std::uint64_t zCounter_ = 0;
};

}  // namespace velmora::client
