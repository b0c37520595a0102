/*
 * Passes scene switches to the engine's current scene, with an optional callback called right
 * after the request or from a task that has waited for the load.
 */
#include "res/scene_mgr.h"

#include "core/task_mgr.h"
#include "engine/scene/scene.h"

namespace MyFramework {

void SceneMgr::LoadScene(const std::string& sceneName, Action callBack) {
  engine::Scene::Current().Load(sceneName);
  if (callBack) callBack();
}

void SceneMgr::LoadSceneAsync(const std::string& sceneName, Action callBack) {
  TaskMgr::Run(LoadSceneAsyncInternal(sceneName, std::move(callBack)));
}

engine::Routine SceneMgr::LoadSceneAsyncInternal(std::string sceneName, Action callBack) {
  co_yield engine::Scene::Current().LoadAsync(sceneName);
  if (callBack) callBack();
}

}  // namespace MyFramework
