/*
 * Keeps one program-wide table of scene factories behind free functions.
 */
#include "adventure/SceneFactories.h"

#include "engine/FactoryTable.h"

namespace {
FactoryTable<SceneId, SceneFactoryFn>& Table() {
  // Built on first use, so even a registration during static initialisation finds it ready.
  static FactoryTable<SceneId, SceneFactoryFn> table;
  return table;
}
}  // namespace

void RegisterSceneFactory(SceneId id, SceneFactoryFn factory) { Table().Register(id, std::move(factory)); }

CScene* MakeRegisteredScene(SceneId id) {
  SceneFactoryFn factory = Table().Find(id);
  return factory ? factory() : nullptr;
}

std::vector<SceneId> RegisteredSceneIds() { return Table().Keys(); }
void ClearSceneFactories() { Table().Clear(); }
