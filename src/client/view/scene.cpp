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

// FNV-1a over the form, the name and the index.
std::uint64_t HashOf(std::string_view form, std::string_view name, int index) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  auto mix = [&h](unsigned char c) { h = (h ^ c) * 0x100000001b3ull; };
  for (char c : form) mix(static_cast<unsigned char>(c));
  mix(0);
  for (char c : name) mix(static_cast<unsigned char>(c));
  for (int shift = 0; shift < 32; shift += 8) mix(static_cast<unsigned char>(static_cast<unsigned>(index) >> shift));
  return h;
}

}  // namespace

std::size_t Scene::probe(std::uint64_t hash, std::string_view form, std::string_view name, int index) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.control == 0) return i;
    if (slot.hash != hash) continue;
    const Control& c = controls_[slot.control - 1];
    if (c.index == index && Same(c.name, name) && Same(c.form, form)) return i;
  }
}

void Scene::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 256 : 2 * old.size(), Slot{});
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.control == 0) continue;
    std::size_t i = slot.hash & mask;
    while (slots_[i].control != 0) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

Control& Scene::control(std::string_view form, std::string_view name, int index) {
  if (2 * (controls_.size() + 1) > slots_.size()) grow();
  const std::uint64_t hash = HashOf(form, name, index);
  const std::size_t at = probe(hash, form, name, index);
  if (slots_[at].control != 0) return controls_[slots_[at].control - 1];
  Control& c = controls_.emplace_back();
  c.form = form;
  c.name = name;
  c.index = index;
  c.zOrder = ++zCounter_;
  slots_[at] = Slot{hash, static_cast<std::uint32_t>(controls_.size())};
  return c;
}

const Control* Scene::find(std::string_view form, std::string_view name, int index) const {
  if (slots_.empty()) return nullptr;
  const std::size_t at = probe(HashOf(form, name, index), form, name, index);
  return slots_[at].control == 0 ? nullptr : &controls_[slots_[at].control - 1];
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
