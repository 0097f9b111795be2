/*
 * Fills a CDialogEngine from memory instead of an archive, and builds single records for tests to
 * add to a conversation. ParseContent turns the content into payload bytes, hands them to the
 * engine's parse methods and then builds the key tables, without which speech keys resolve to 0.
 */
#pragma once
#include <memory>
#include <vector>

#include "adventure/CDialogEngine.h"
#include "tests/fixtures/K41Writer.h"

// An engine filled from the three payloads, as a load of K41 would fill it.
inline void ParseContent(CDialogEngine& engine, const fixtures::K41Content& content) {
  std::vector<uint8_t> nodes = fixtures::DlgNodesPayload(content.nodes);
  std::vector<uint8_t> objects = fixtures::DlgObjectStringsPayload(content.objects);
  std::vector<uint8_t> responses = fixtures::DlgResponsesPayload(content.responses);
  engine.ParseNodes(nodes.data(), nodes.size());
  engine.ParseObjectStrings(objects.data(), objects.size());
  engine.ParseResponses(responses.data(), responses.size());
  engine.BuildKeyTables();
}

// Fields not set here, such as the speech key, keep the defaults of DlgNode.
inline fixtures::DlgNode Node(uint32_t id, std::vector<uint32_t> links, std::string text, uint8_t enabled = 1) {
  fixtures::DlgNode n;
  n.id = id;
  n.links = std::move(links);
  n.text = std::move(text);
  n.enabled = enabled;
  return n;
}

inline fixtures::DlgResponse Response(uint32_t a, uint32_t b, std::vector<uint32_t> candidates) {
  fixtures::DlgResponse r;
  r.a = a;
  r.b = b;
  r.candidates = std::move(candidates);
  return r;
}
