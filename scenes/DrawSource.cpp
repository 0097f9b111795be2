/*
 * Keeps a non-owning pointer, never null, to the draw source in use, falling back to one built on
 * plat::Rand.
 */
#include "scenes/DrawSource.h"

#include "platform/Random.h"

int32_t SharedDrawSource::Next() { return plat::Rand(); }

namespace {
SharedDrawSource g_shared;
DrawSource* g_current = &g_shared;
}  // namespace

DrawSource& SceneDraws() { return *g_current; }
void SetSceneDraws(DrawSource* source) { g_current = source ? source : &g_shared; }
