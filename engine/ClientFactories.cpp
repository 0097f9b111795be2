/*
 * Forwards registration, lookup and clearing to one shared table.
 */
#include "engine/ClientFactories.h"

#include "engine/FactoryTable.h"

namespace {
FactoryTable<int32_t, ClientFactory>& Table() {
  // Built on first use, so registration works however early it is called.
  static FactoryTable<int32_t, ClientFactory> table;
  return table;
}
}  // namespace

void RegisterClientFactory(int32_t clientId, ClientFactory factory) { Table().Register(clientId, std::move(factory)); }
ClientFactory FindClientFactory(int32_t clientId) { return Table().Find(clientId); }
void ClearClientFactories() { Table().Clear(); }
