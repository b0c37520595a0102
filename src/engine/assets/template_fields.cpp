#include "engine/assets/template_fields.h"

#include <typeindex>
#include <unordered_map>

#include "engine/assets/template_references.h"
#include "engine/assets/widget_types.h"
#include "engine/reflect/registry.h"
#include "engine/scene/scene_object.h"

namespace engine {

namespace reflect_ns = engine::reflect;
using reflect_ns::Kind;
using reflect_ns::ValueType;

namespace {

// Field values from template JSON, by the field's kind. `where` names the
// place for errors.
void ReadValue(const ValueType& type, const nlohmann::json& j, void* p, const std::string& where) {
  auto fail = [&](const std::string& expected) {
    return TemplateError(where + ": expected " + expected + ", found " + j.dump());
  };
  switch (type.kind) {
    case Kind::Bool:
      if (!j.is_boolean()) throw fail("true or false");
      type.SetInteger(p, j.get<bool>() ? 1 : 0);
      return;
    case Kind::Int32:
    case Kind::Int64:
      if (!j.is_number_integer()) throw fail("a whole number");
      type.SetInteger(p, j.get<int64_t>());
      return;
    case Kind::Float:
    case Kind::Double:
      if (!j.is_number()) throw fail("a number");
      type.SetNumber(p, j.get<double>());
      return;
    case Kind::Text:
      if (j.is_null() && type.optional) {
        type.SetText(p, std::nullopt);
        return;
      }
      if (!j.is_string()) throw fail("a text");
      type.SetText(p, j.get<std::string>());
      return;
    case Kind::Enum: {
      // A name or the number of a named value (any number when the
      // enumeration names none).
      const auto& values = type.enumInfo().values;
      auto names = [&] {
        std::string all;
        for (const auto& [name, number] : values) all += (all.empty() ? "" : ", ") + name;
        return all;
      };
      if (j.is_number_integer()) {
        const int64_t v = j.get<int64_t>();
        bool named = values.empty();
        for (const auto& [name, number] : values) named = named || number == v;
        if (!named) throw fail("one of " + names());
        type.setEnum(p, v);
      } else if (j.is_string()) {
        auto v = type.enumInfo().ValueOf(j.get<std::string>());
        if (!v) throw fail("one of " + names());
        type.setEnum(p, *v);
      } else {
        throw fail(values.empty() ? "a number of " + type.shortName : "one of " + names());
      }
      return;
    }
    case Kind::List: {
      if (!j.is_array()) throw fail("a list");
      type.listClear(p);
      type.listReserve(p, j.size());
      for (size_t i = 0; i < j.size(); ++i) {
        ReadValue(type.Element(), j[i], type.listAppend(p), where + "[" + std::to_string(i) + "]");
      }
      return;
    }
    case Kind::Record: {
      if (!j.is_object()) throw fail("an object");
      const auto& info = type.Record();
      for (auto& [k, v] : j.items()) {
        const auto* f = info.FindField(k);
        if (!f) throw TemplateError(where + ": " + info.simpleName + " has no field \"" + k + "\"");
        ReadValue(*f->type, v, f->Ptr(p), where + "." + k);
      }
      return;
    }
    case Kind::Dict: {
      if (!j.is_object()) throw fail("an object");
      if (type.Key().kind != Kind::Text) throw TemplateError(where + ": only dictionaries keyed by text can be set");
      type.dictClear(p);
      auto key = type.Key().make();
      auto value = type.Element().make();
      for (auto& [k, v] : j.items()) {
        type.Key().SetText(key.get(), k);
        ReadValue(type.Element(), v, value.get(), where + "." + k);
        type.dictInsert(p, key.get(), value.get());
      }
      return;
    }
    case Kind::Other:
      try {
        type.fromJson(j, p);
      } catch (const TemplateError& e) {
        throw TemplateError(where + ": " + e.what());
      } catch (const std::exception& e) {
        throw TemplateError(where + ": " + e.what());
      }
      return;
  }
}

// Looks the component up by its dynamic type, as typeid of a reference to a polymorphic object
// gives the most derived class. Only hits are cached, so a type registered after a miss can still
// be found.
const reflect_ns::TypeInfo* InfoOfComponent(const Component& c) {
  static std::unordered_map<std::type_index, const reflect_ns::TypeInfo*> cache;
  std::type_index t(typeid(c));
  if (auto it = cache.find(t); it != cache.end()) return it->second;
  for (auto* info : reflect_ns::Registry::All()) {
    if (info->cppType == t && info->IsComponent()) {
      cache[t] = info;
      return info;
    }
  }
  return nullptr;
}

}  // namespace

// Creates the object, its components and then its children, so parents come before children in
// made_. Paths leave out the root's name: "" for the root, then "Viewport", then
// "Viewport/Content".
SceneObject* TemplateBuilder::MakeObjects(const TemplateNode& node, SceneObject* parent, const std::string& path) {
  SceneObject* obj = SceneObject::Create(node.name, parent);
  // Set as soon as the first object exists, so that Build can destroy the partial tree if a later
  // component type is unknown.
  if (!root_) root_ = obj;
  // Keeps a pointer into the template's own nodes, so the template must outlive the build.
  Made made{&node, obj, {}, path};
  for (auto& c : node.components) {
    const auto* info = reflect_ns::Registry::Find(c.type);
    if (!info || !info->IsComponent()) {
      throw TemplateError("template " + tmpl_.Name() + ", object " + (path.empty() ? node.name : path) +
                          ": no component type \"" + c.type + "\"");
    }
    // Hooks are held back until Build has set all fields. The order of this list matches
    // node.components, and ApplySettings pairs the two by index.
    made.components.push_back(obj->AttachWithoutAwake(info->createComponent()));
  }
  made_.push_back(std::move(made));
  for (auto& child : node.children) {
    MakeObjects(child, obj, path.empty() ? child.name : path + "/" + child.name);
  }
  return obj;
}

void TemplateBuilder::ApplySettings(const Made& made) {
  for (size_t i = 0; i < made.components.size(); ++i) {
    const auto& spec = made.node->components[i];
    Component* comp = made.components[i];
    const auto* info = InfoOfComponent(*comp);
    if (!info) info = reflect_ns::Registry::Find(spec.type);
    std::string where = "template " + tmpl_.Name() + ", object " + (made.path.empty() ? made.node->name : made.path) +
                        ", " + spec.type;
    for (auto& [key, value] : spec.settings.items()) {
      const auto* field = info->FindField(key);
      if (!field) throw TemplateError(where + ": no field \"" + key + "\"");
      // The descriptor's accessors take the object as the described type.
      void* object = dynamic_cast<void*>(comp);
      if (field->set) {
        // Through the setter callers use, with its side effects.
        auto read = field->type->make();
        ReadValue(*field->type, value, read.get(), where + "." + key);
        try {
          field->set(object, read.get());
        } catch (const std::exception& e) {
          throw TemplateError(where + "." + key + ": " + e.what());
        }
      } else {
        ReadValue(*field->type, value, field->Ptr(object), where + "." + key);
      }
    }
  }
}

SceneObject* TemplateBuilder::Build(SceneObject* parent) {
  RegisterWidgetTypes();
  made_.clear();
  root_ = nullptr;
  try {
    MakeObjects(tmpl_.Root(), parent, "");
    TemplateScope scope(root_);
    for (auto& m : made_) ApplySettings(m);
  } catch (...) {
    // No creation hook has run yet: the half-made tree goes at once.
    if (root_) SceneObject::DestroyImmediate(root_);
    root_ = nullptr;
    throw;
  }
  SceneObject* root = root_;
  for (auto& m : made_) {
    if (!m.node->active) m.object->SetActive(false);
  }
  root->RunPendingAwake();
  return root;
}


}  // namespace engine
