/*
 * Turns a loaded asset into the loader's result: null gives an empty result, and each call on a
 * template makes another object.
 */
#include "engine/assets/instantiation_rule.h"

#include "engine/assets/template.h"

namespace engine {

LoadedObject ApplyInstantiationRule(const AssetPtr& asset) {
  if (!asset) return LoadedObject();
  if (auto tmpl = asset->As<Template>()) return LoadedObject(tmpl->InstantiateAtOrigin());
  return LoadedObject(asset);
}

}  // namespace engine
