#include "client/view/scene.h"

namespace velmora::client {

Control& Scene::control(std::string_view form, std::string_view name, int index) {
  Key key{std::string(form), std::string(name), index};
  if (auto it = index_.find(key); it != index_.end()) return controls_[it->second];
  Control& c = controls_.emplace_back();
  c.form = form;
  c.name = name;
  c.index = index;
  c.zOrder = ++zCounter_;
  index_.emplace(std::move(key), controls_.size() - 1);
  return c;
}

const Control* Scene::find(std::string_view form, std::string_view name, int index) const {
  Key key{std::string(form), std::string(name), index};
  auto it = index_.find(key);
  return it == index_.end() ? nullptr : &controls_[it->second];
}

Form& Scene::form(std::string_view name) {
  if (auto it = formIndex_.find(name); it != formIndex_.end()) return forms_[it->second];
  Form& f = forms_.emplace_back();
  f.name = name;
  formIndex_.emplace(std::string(name), forms_.size() - 1);
  return f;
}

const Form* Scene::findForm(std::string_view name) const {
  auto it = formIndex_.find(name);
  return it == formIndex_.end() ? nullptr : &forms_[it->second];
}

}  // namespace velmora::client
