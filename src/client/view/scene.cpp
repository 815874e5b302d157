/*
 * Keeps every control in a ControlList and finds control arrays through an open-addressing table
 * keyed by FNV-1a of form and name. Each ControlArray holds direct pointers for indices 0..255 and
 * a map for the rest. It creates controls on first use through newControl, which stamps the form,
 * name, index and the next z-order. Forms are found by a linear search.
 */
#include "client/view/scene.h"

namespace velmora::client {
namespace {

bool Same(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const char* p = a.data();
  const char* q = b.data();
  for (const char* end = p + a.size(); p != end; ++p, ++q)
    if (*p != *q) return false;
  return true;
}

// FNV-1a over the form and the name.
std::uint64_t HashOf(std::string_view form, std::string_view name) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  auto mix = [&h](unsigned char c) { h = (h ^ c) * 0x100000001b3ull; };
  for (char c : form) mix(static_cast<unsigned char>(c));
  // The zero byte separates form from name, so ("ab", "c") and ("a", "bc") hash differently.
  mix(0);
  for (char c : name) mix(static_cast<unsigned char>(c));
  return h;
}

}  // namespace

Control& ControlArray::create(int index) {
  Control& c = scene_->newControl(*this, index);
  if (index >= 0 && index < kDirectIndices) {
    const auto at = static_cast<std::size_t>(index);
    if (at >= byIndex_.size()) byIndex_.resize(at + 1, nullptr);
    byIndex_[at] = &c;
  } else {
    others_[index] = &c;
  }
  return c;
}

const Control* ControlArray::find(int index) const {
  if (index >= 0 && static_cast<std::size_t>(index) < byIndex_.size()) return byIndex_[static_cast<std::size_t>(index)];
  // A direct index past byIndex_ was never created, because create grows the vector for it, so the
  // map is not searched.
  if (index >= 0 && index < kDirectIndices) return nullptr;
  auto it = others_.find(index);
  return it == others_.end() ? nullptr : it->second;
}

Control& Scene::newControl(const ControlArray& array, int index) {
  Control& c = controls_.add();
  c.form = array.form_;
  c.name = array.name_;
  c.index = index;
  c.zOrder = ++zCounter_;
  return c;
}

std::size_t Scene::probe(std::uint64_t hash, std::string_view form, std::string_view name) const {
  const std::size_t mask = slots_.size() - 1;
  // The loop ends because array grows the table before it is half full, so an empty slot always
  // exists. Hashes are compared before names.
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.array == nullptr) return i;
    if (slot.hash != hash) continue;
    if (Same(slot.array->name_, name) && Same(slot.array->form_, form)) return i;
  }
}

void Scene::grow() {
  std::vector<Slot> old = std::move(slots_);
  // The table starts at 256 slots and then doubles, so it stays a power of two for the mask. Slots
  // are reinserted by their stored hash, without hashing the names again.
  slots_.assign(old.empty() ? 256 : 2 * old.size(), Slot{});
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.array == nullptr) continue;
    std::size_t i = slot.hash & mask;
    while (slots_[i].array != nullptr) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

ControlArray& Scene::array(std::string_view form, std::string_view name) {
  // With 256 slots, adding a 128th array gives 256, which is not above 256, so the table stays as
  // it is. A 129th array gives 258 and grows the table to 512.
  if (2 * (arrays_.size() + 1) > slots_.size()) grow();
  const std::uint64_t hash = HashOf(form, name);
  const std::size_t at = probe(hash, form, name);
  if (slots_[at].array != nullptr) return *slots_[at].array;
  ControlArray& a = arrays_.emplace_back(ControlArray(*this, form, name));
  slots_[at] = Slot{hash, &a};
  return a;
}

const Control* Scene::find(std::string_view form, std::string_view name, int index) const {
  // An empty table would make probe's mask wrap, so the lookup stops here.
  if (slots_.empty()) return nullptr;
  const std::size_t at = probe(HashOf(form, name), form, name);
  return slots_[at].array == nullptr ? nullptr : slots_[at].array->find(index);
}

Form& Scene::form(std::string_view name) {
  for (Form& f : forms_)
    if (Same(f.name, name)) return f;
  Form& f = forms_.emplace_back();
  f.name = name;
  return f;
}

const Form* Scene::findForm(std::string_view name) const {
  for (const Form& f : forms_)
    if (Same(f.name, name)) return &f;
  return nullptr;
}

}  // namespace velmora::client
