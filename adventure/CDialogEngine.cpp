/*
 * Holds the dialogue database in id-keyed maps and answers conversation requests by filling a
 * DialogResult with spoken lines, a list of options or an end state. Loading parses three archive
 * entries into nodes, objects and response slots, then builds the tables that turn speech keys
 * into voice ids. A request that opens a conversation goes from an object through a response slot
 * to its first enabled node; a later one starts from the node id the caller left in the result and
 * follows that node's links. The visited, hub and offered marks carry a conversation from one
 * request to the next until End clears them. Which nodes are enabled changes as effects run, and
 * SaveRestore copies that state to and from the game object.
 */
#include "adventure/CDialogEngine.h"

#include <cstdio>

#include "adventure/CGame.h"
#include "adventure/CStateMachine.h"
#include "adventure/DialogRecordReader.h"
#include "adventure/IDialogFrame.h"
#include "engine/CResourceManager.h"

namespace {

// The id is padded to eight digits, so 31 comes out as 0x0000001F; ten characters and the
// terminator fit the buffer.
std::string MissingText(const char* head, uint32_t id, const char* tail) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", id);
  return std::string(head) + hex + tail;
}

std::string TextNotFound(uint32_t nodeId) { return MissingText("### TextID ", nodeId, " not found! ###"); }

// Appends up to 255 values, as the count is one byte. On failure the values read so far stay in
// the list, so callers must drop the whole record.
bool ReadU32List(DialogRecordReader& in, uint8_t count, std::vector<uint32_t>* out) {
  for (unsigned i = 0; i < count; ++i) {
    uint32_t v = 0;
    if (!in.ReadU32(&v)) return false;
    out->push_back(v);
  }
  return true;
}

bool ReadEffects(DialogRecordReader& in, std::vector<DialogEffect>* out) {
  uint8_t count = 0;
  if (!in.ReadU8(&count)) return false;
  for (unsigned i = 0; i < count; ++i) {
    DialogEffect effect;
    uint8_t op = 0;
    if (!in.ReadU32(&effect.id) || !in.ReadU8(&op)) return false;
    effect.op = op + 1u;  // stored from 0
    out->push_back(effect);
  }
  return true;
}

// Reads one whole node record; nothing of a record that does not fit is used.
bool ReadNodeRecord(DialogRecordReader& in, uint32_t* id, DialogNode* node) {
  uint8_t linkCount = 0, enabled = 0, commandCount = 0;
  // The reads follow the stored field order and stop at the first failure. Changing their order or
  // widths would shift the fields that come after.
  if (!in.ReadU32(id) || !in.ReadU8(&linkCount) || !ReadU32List(in, linkCount, &node->links)) return false;
  if (!in.ReadU8(&enabled) || !in.ReadString(&node->text)) return false;
  // Only a stored 1 means enabled; another value, such as 2, gives 0.
  node->enabled = enabled == 1 ? 1 : 0;
  if (!in.ReadU8(&node->red) || !in.ReadU8(&node->green) || !in.ReadU8(&node->blue)) return false;
  if (!in.ReadString(&node->speechKey) || !in.ReadU8(&commandCount)) return false;
  for (unsigned i = 0; i < commandCount; ++i) {
    uint8_t code = 0;
    uint32_t value = 0;
    if (!in.ReadU8(&code) || !in.ReadU32(&value)) return false;
    // The value is stored unsigned but used signed, so 0xFFFFFFFF becomes -1.
    node->commands.push_back({DialogCommand::KindFromStoredCode(code), static_cast<int32_t>(value)});
  }
  return ReadEffects(in, &node->variableEffects) && ReadEffects(in, &node->nodeEffects) &&
         in.ReadU32(&node->objectId) && in.ReadU8(&node->objectValue);
}

template <typename T>
void Append(std::vector<T>& to, const std::vector<T>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

// The state machine may be null; ApplyEffects then skips the variable effects and still runs the
// rest.
CDialogEngine::CDialogEngine(CStateMachine* stateMachine) : stateMachine_(stateMachine) {}

CDialogEngine::~CDialogEngine() { Unload(); }

// Parsing merges into whatever the maps already hold, so loading again needs Unload first;
// otherwise links, commands and candidates would be appended a second time. Without a frame the
// resource paths are null and the language is empty.
void CDialogEngine::Load() {
  CResourceManager resources;
  resources.Init();
  resources.SetFrameLink(frame_ ? frame_->GetResourcePaths() : nullptr);
  ParseEntry(resources, kNodesEntry, &CDialogEngine::ParseNodes);
  ParseEntry(resources, kObjectStringsEntry, &CDialogEngine::ParseObjectStrings);
  ParseEntry(resources, kResponsesEntry, &CDialogEngine::ParseResponses);
  resources.Shutdown();
  BuildKeyTables();
  language_ = frame_ ? frame_->GetLanguage() : std::string();
}

void CDialogEngine::ParseEntry(CResourceManager& resources, uint32_t entryId,
                               int (CDialogEngine::*parse)(const void*, uint64_t)) {
  // A missing entry, or a part that is not dialogue data, leaves its share of
  // the database empty.
  const CObject* entry = resources.LoadArchiveEntry(entryId, "K41", kArchiveDiscMask);
  // The kind is checked before the bytes reach a parser, since the parser takes them as an untyped
  // pointer and size.
  if (entry && entry->category == CATEGORY_DATA &&
      (entry->kind == KIND_DIALOG_DATA1 || entry->kind == KIND_DIALOG_DATA2 || entry->kind == KIND_DIALOG_DATA3))
    (this->*parse)(entry->data, entry->size);
  // Releasing here is possible because the parsers keep their own strings and lists. It also runs
  // when the entry was missing or of another kind.
  resources.Release(entryId, 0);
}

// Destroys the nodes and objects, so pointers from FindNode, FindObject or FindSlot must not be
// kept across this call. The visited, hub and offered marks are not touched here; End clears
// those.
int CDialogEngine::Unload() {
  objects_.clear();
  nodes_.clear();
  characterKeys_.clear();
  locationKeys_.clear();
  return 1;
}

// Stops at the first record that does not fit but keeps the ones before it, and returns 1 either
// way.
int CDialogEngine::ParseNodes(const void* data, uint64_t size) {
  DialogRecordReader in(data, size);
  while (in.NextRecord()) {
    uint32_t id = 0;
    auto record = std::make_unique<DialogNode>();
    if (!ReadNodeRecord(in, &id, record.get())) break;
    auto it = nodes_.find(id);
    if (it == nodes_.end()) {
      nodes_.emplace(id, std::move(record));
      continue;
    }
    // A repeated id continues the node: lists grow, the single values change.
    DialogNode& node = *it->second;
    // Links {5, 6} followed by a second record with {7} become {5, 6, 7}. Order matters: commands
    // are matched to text lines by position, and the first open link is the one spoken when there
    // is no choice.
    Append(node.links, record->links);
    Append(node.commands, record->commands);
    Append(node.variableEffects, record->variableEffects);
    Append(node.nodeEffects, record->nodeEffects);
    // The later record's text replaces the earlier one even when it is empty, which turns the node
    // into one that carries effects only.
    node.text = std::move(record->text);
    node.speechKey = std::move(record->speechKey);
    node.red = record->red;
    node.green = record->green;
    node.blue = record->blue;
    node.enabled = record->enabled;
    node.objectId = record->objectId;
    node.objectValue = record->objectValue;
  }
  return 1;
}

int CDialogEngine::ParseObjectStrings(const void* data, uint64_t size) {
  DialogRecordReader in(data, size);
  while (in.NextRecord()) {
    uint32_t id = 0;
    uint8_t count = 0, value = 0;
    // Strings are collected locally first, so a truncated record neither creates an object nor
    // leaves half of its strings in one.
    std::vector<std::string> strings;
    if (!in.ReadU32(&id) || !in.ReadU8(&count)) break;
    bool fits = true;
    for (unsigned i = 0; i < count && fits; ++i) fits = in.ReadString(&strings.emplace_back());
    if (!fits || !in.ReadU8(&value)) break;
    // Several records may share an id: their strings add up, while the value of the last one
    // counts.
    DialogObject* object = FindOrAddObject(id);
    Append(object->strings, strings);
    object->value = value;
  }
  return 1;
}

int CDialogEngine::ParseResponses(const void* data, uint64_t size) {
  DialogRecordReader in(data, size);
  while (in.NextRecord()) {
    uint32_t a = 0, b = 0;
    uint8_t count = 0;
    std::vector<uint32_t> candidates;
    std::string first, second;
    if (!in.ReadU32(&a) || !in.ReadU32(&b) || !in.ReadU8(&count) || !ReadU32List(in, count, &candidates) ||
        !in.ReadString(&first) || !in.ReadString(&second))
      break;
    // With b at 0 there is no object or generic key to file the slot under.
    if (b == 0) continue;
    ResponseSlot* slot = nullptr;
    // Small numbers are slot keys, not objects, and b is tested first. For example a=40, b=2 fills
    // keyed slot 2 of object 40; a=2, b=40 fills fixed slot 2 of object 40; a=70, b=40 fills slot
    // 70 of object 40. FindResponse relies on this layout.
    if (b <= 5) {
      auto& keyed = FindOrAddObject(a)->keyedSlots[b];
      if (!keyed) keyed = std::make_unique<ResponseSlot>();
      slot = keyed.get();
    } else if (a >= 1 && a <= 3) {
      slot = FindOrAddObject(b)->FixedSlot(a);
    } else {
      // A is the object or item used on B.
      auto& keyed = FindOrAddObject(b)->keyedSlots[a];
      if (!keyed) keyed = std::make_unique<ResponseSlot>();
      slot = keyed.get();
    }
    // A repeated pair replaces both texts but extends the candidates, whose order is the order of
    // preference in NextEnabledNode.
    slot->firstText = std::move(first);
    slot->secondText = std::move(second);
    Append(slot->candidates, candidates);
    slot->cursor = 0;
  }
  return 1;
}

// ParseSpeechId looks keys up here, so until this has run it returns 0 for a key.
void CDialogEngine::BuildKeyTables() {
  characterKeys_.clear();
  locationKeys_.clear();
  for (const CharacterKey& k : SpeechKey::kCharacters) characterKeys_.emplace(std::string(k.key), k.code);
  for (const LocationKey& k : SpeechKey::kLocations) locationKeys_.emplace(std::string(k.key), k.code);
}

SpeechId CDialogEngine::ParseSpeechId(std::string_view key) const {
  if (key.empty()) return 0;
  if (key.size() >= 3 && key[key.size() - 3] == '_') key.remove_suffix(3);  // variant suffix
  const size_t n = key.size();
  // Shorter keys must leave here, as n - 9 below is unsigned and would wrap to a huge length.
  if (n < 9) return 0;
  uint32_t line = 0;
  for (char c : key.substr(n - 4)) {
    // Reading stops at the first character that is not a digit, so "12a4" gives 12. Four digits
    // reach 9999 at most, which fits the 16-bit line number.
    if (c < '0' || c > '9') break;
    line = line * 10 + static_cast<uint32_t>(c - '0');
  }
  auto location = locationKeys_.find(key.substr(n - 8, 3));
  auto character = characterKeys_.find(key.substr(0, n - 9));
  if (location == locationKeys_.end() || character == characterKeys_.end()) return 0;
  return SpeechKey::Make(character->second, location->second, static_cast<uint16_t>(line));
}

DialogNode* CDialogEngine::FindNode(uint32_t nodeId) {
  auto it = nodes_.find(nodeId);
  return it == nodes_.end() ? nullptr : it->second.get();
}

DialogObject* CDialogEngine::FindObject(uint32_t objectId) {
  auto it = objects_.find(objectId);
  return it == objects_.end() ? nullptr : it->second.get();
}

// The map's index operator inserts an empty pointer for a new id, which is filled at once so that
// FindObject does not meet a null entry. Only the parsers may use this: a request that added
// objects would hide unknown ids from the checks in HandleRequest.
DialogObject* CDialogEngine::FindOrAddObject(uint32_t objectId) {
  auto& object = objects_[objectId];
  if (!object) object = std::make_unique<DialogObject>();
  return object.get();
}

// Accepts a null object so that lookups can be chained, as SaveRestore does with FindObject.
ResponseSlot* CDialogEngine::FindSlot(DialogObject* object, uint32_t key) {
  if (!object) return nullptr;
  auto it = object->keyedSlots.find(key);
  return it == object->keyedSlots.end() ? nullptr : it->second.get();
}

// Searches from the front each time, so a response moves on when effects disable its earlier
// candidates, not by being asked. With candidates {10, 11, 12} and 10 disabled, it returns 11 and
// sets the cursor to 1. If none is enabled the cursor becomes 3 and the result is 0, which callers
// take as nothing to say. The cursor records the outcome and does not steer the search.
uint32_t CDialogEngine::NextEnabledNode(ResponseSlot* slot) {
  if (!slot || slot->candidates.empty()) return 0;
  size_t i = 0;
  for (; i < slot->candidates.size(); ++i) {
    const DialogNode* node = FindNode(slot->candidates[i]);
    if (node && node->enabled) break;
  }
  slot->cursor = static_cast<uint8_t>(i);
  return i < slot->candidates.size() ? slot->candidates[i] : 0;
}

// Collects the links that can be followed now: not 0, not visited, and leading to an existing,
// enabled node. If more are open than fit, it returns -1 with the array already full, so the
// caller can still use the first one. Force drops the check on the node itself, not the one on its
// targets.
int CDialogEngine::CollectLinks(const DialogNode* node, uint32_t* out, int capacity, int force) {
  if (!node || (!force && !node->enabled)) return 0;
  int count = 0;
  for (uint32_t link : node->links) {
    if (link == 0 || IsVisited(link)) continue;
    const DialogNode* target = FindNode(link);
    if (!target || !target->enabled) continue;
    if (count == capacity) return -1;
    out[count++] = link;
  }
  return count;
}

// Goes from the specific to the general: first the slot of b for exactly a, then the slot of a for
// exactly b, then the generic slots of a picked by flags. Null means that no response applies, and
// NextEnabledNode accepts that.
ResponseSlot* CDialogEngine::FindResponse(uint32_t a, uint32_t b, uint32_t flags) {
  DialogObject* target = FindObject(b);
  if (!target) return nullptr;
  if (ResponseSlot* slot = FindSlot(target, a)) return slot;
  DialogObject* source = FindObject(a);
  if (!source) return nullptr;
  if (ResponseSlot* slot = FindSlot(source, b)) return slot;
  static constexpr struct {
    uint32_t flag, key;
  } kByFlag[] = {{0x2, 2}, {0x10, 5}, {0x4, 3}, {0x8, 4}, {0x1, 1}};
  // The table order is the priority. Flags 0x3 try key 2 first, and key 1 only if the source has
  // no slot 2.
  for (const auto& f : kByFlag) {
    if (!(flags & f.flag)) continue;
    if (ResponseSlot* slot = FindSlot(source, f.key)) return slot;
  }
  return nullptr;
}

// Runs before the links are collected, so a node it enables or disables already counts in the same
// request. Effects are applied in list order and later ones see the changes of earlier ones.
void CDialogEngine::ApplyEffects(DialogNode* node) {
  for (const DialogEffect& e : node->variableEffects) {
    if (stateMachine_ && (e.op == DIALOG_VARIABLE_SET0 || e.op == DIALOG_VARIABLE_SET1))
      stateMachine_->SetVariable(e.id, e.op == DIALOG_VARIABLE_SET1 ? 1 : 0);
  }
  for (const DialogEffect& e : node->nodeEffects) {
    DialogNode* other = FindNode(e.id);
    if (!other) continue;
    // Exchange swaps the two enabled flags: an enabled node and a disabled other end up the other
    // way round, so one line takes the place of another.
    if (e.op == DIALOG_NODE_DISABLE) other->enabled = 0;
    else if (e.op == DIALOG_NODE_ENABLE) other->enabled = 1;
    else if (e.op == DIALOG_NODE_EXCHANGE) std::swap(other->enabled, node->enabled);
  }
  if (node->objectId != 0) {
    if (DialogObject* object = FindObject(node->objectId)) object->value = node->objectValue;
  }
}

// "A|B" gives two lines with indexes 0 and 1 and the same speech id; the index tells their parts
// apart. "A||B" keeps an empty line in the middle. Text beyond the last result entry is dropped.
int CDialogEngine::SplitLines(uint32_t nodeId, const DialogNode* node, DialogResult* result) const {
  const SpeechId speech = ParseSpeechId(node->speechKey);
  const std::string& text = node->text;
  int count = 0;
  size_t start = 0;
  while (start < text.size() && count < DialogResult::kMaxEntries) {
    size_t bar = text.find('|', start);
    size_t end = bar == std::string::npos ? text.size() : bar;
    DialogLine& line = result->entries[count];
    line.nodeId = nodeId;
    line.text.assign(text, start, end - start);
    line.speechId = speech;
    line.lineIndex = static_cast<uint8_t>(count);
    ++count;
    if (bar == std::string::npos) break;
    start = bar + 1;  // a "|" at the very end opens no further line
  }
  return count;
}

int CDialogEngine::FillTextRecord(uint32_t nodeId, DialogResult* result) {
  const DialogNode* node = FindNode(nodeId);
  if (!node) {
    result->entries[0].text = TextNotFound(nodeId);
    return 1;
  }
  // Tested before the enabled flag, so a node without text is reported as silent even when it is
  // disabled. Its id still goes into entry 0 although the count is 0.
  if (node->text.empty()) {
    // Carries effects only; the control moves on at once.
    result->state = DIALOG_RESULT_SILENT;
    result->count = 0;
    result->entries[0].nodeId = nodeId;
    result->entries[0].text.clear();
    return 1;
  }
  result->blue = node->blue;
  result->green = node->green;
  result->red = node->red;
  if (!node->enabled) {
    result->state = DIALOG_RESULT_ENDED;
    result->count = 0;
    result->entries[0].text.clear();
    return 1;
  }
  result->state = DIALOG_RESULT_LINES;
  const int count = SplitLines(nodeId, node, result);
  result->count = static_cast<uint8_t>(count);
  for (int i = 0; i < count; ++i) {
    // Commands pair with lines by position. With three lines and one command, the last two get a
    // default command, which also overwrites what an earlier request left in those entries.
    DialogCommand command;
    if (static_cast<size_t>(i) < node->commands.size()) command = node->commands[i];
    result->entries[i].commandKind = command.kind;
    result->entries[i].commandValue = command.value;
  }
  return 1;
}

// The four numbers are ignored. Entry 0 is reset as a whole so that no text, voice id or command
// of an earlier line remains.
int CDialogEngine::FillBlankLine(int32_t, int32_t, int32_t, int32_t, DialogResult* result) {
  result->state = DIALOG_RESULT_LINES;
  result->nodeId = 0;
  result->count = 1;
  result->entries[0] = DialogLine{};
  return 1;
}

// Forgets the marks as well, so options already used can be offered again in the next
// conversation.
void CDialogEngine::End(DialogResult* result) {
  result->state = DIALOG_RESULT_ENDED;
  result->count = 0;
  ClearVisited();
  ClearHubs();
  ClearOffered();
}

// Returns 0 only for a type outside the accepted range; a missing id or an ended conversation
// still returns 1 and is reported through the result. The comparisons depend on the numeric order
// of the request types, so a new type must not be inserted between them carelessly.
int CDialogEngine::HandleRequest(uint32_t a, uint32_t type, uint32_t b, uint32_t flags, DialogResult* result) {
  if (type < DIALOG_REQUEST_SLOT1 || type > DIALOG_REQUEST_CHOSEN) return 0;
  if (a != 0 && !FindObject(a)) {
    result->entries[0].text = MissingText("### ObjectID ", a, " not found! ###");
    return 1;
  }
  if (type <= DIALOG_REQUEST_SLOT3) {
    // Slot numbers follow the request types: 2 asks slot 1, 3 slot 2, 4 slot 3.
    DialogObject* object = a ? FindObject(a) : nullptr;
    // Without an object, or without an enabled candidate, the id is 0 and the conversation ends.
    uint32_t id = object ? NextEnabledNode(object->FixedSlot(type - 1)) : 0;
    if (id) return FillTextRecord(id, result);
    End(result);
    return 1;
  }
  if (type == DIALOG_REQUEST_USE) {
    if (a == 0) {
      result->entries[0].text = MissingText("### Destination ObjectID ", b, " not found! ###");
      return 1;
    }
    if (!FindObject(b)) {
      result->entries[0].text = MissingText("### No valid links for DestObjectID ", b, " found! ###");
      return 1;
    }
    uint32_t id = NextEnabledNode(FindResponse(a, b, flags));
    if (id) return FillTextRecord(id, result);
    End(result);
    return 1;
  }

  // Here the node id in the result is input: the caller must have set it to the node just spoken
  // or chosen. Marking a choice before the links are collected keeps it from being offered again.
  if (type == DIALOG_REQUEST_CHOSEN) MarkVisited(result->nodeId);
  uint32_t nodeId = result->nodeId;
  DialogNode* node = FindNode(nodeId);
  if (!node) {
    result->entries[0].text = TextNotFound(nodeId);
    result->state = DIALOG_RESULT_ENDED;
    return 1;
  }
  // Effects run once, for the node the request names. Hubs reached again in the loop below do not
  // repeat theirs.
  ApplyEffects(node);
  uint32_t links[kMaxLinks];
  int n = 0;
  // A branch without open links goes back one hub at a time; every hub is on
  // the stack at most once, so this ends.
  for (;;) {
    if (type == DIALOG_REQUEST_SPOKEN_END || node->links.empty()) {
      End(result);
      return 1;
    }
    // Forced, because the effects just applied may have disabled this very node and its links must
    // still be followed.
    n = CollectLinks(node, links, kMaxLinks, 1);
    // Say hub 10 offered 11, 12 and 14, and the chosen 11 has only a disabled link. Hub 10 is
    // popped, 12 and 14 are still open, and they are offered again. A node with no links at all
    // ends the conversation above instead of going back.
    if (n == 0) {
      nodeId = PopHub();
      node = nodeId ? FindNode(nodeId) : nullptr;
      if (!node) {
        End(result);
        return 1;
      }
      continue;
    }
    // A hub that was offered before shows its last open option as a choice, while a single link
    // seen for the first time is spoken directly.
    if (n >= 2 || (n == 1 && WasOffered(nodeId))) break;
    // A single way on, or more than the result can offer: the first is spoken.
    return FillTextRecord(links[0], result);
  }

  // This may be a hub taken from the stack rather than the node of the request. Pushing puts a
  // popped hub back, so later branches can return to it.
  currentHub_ = nodeId;
  PushHub(nodeId);
  MarkOffered(nodeId);
  result->state = DIALOG_RESULT_CHOICES;
  result->count = static_cast<uint8_t>(n);
  for (int i = 0; i < n; ++i) {
    DialogLine& entry = result->entries[i];
    const DialogNode* option = FindNode(links[i]);
    if (!option) {
      entry.text = TextNotFound(links[i]);
      break;
    }
    entry.nodeId = links[i];
    // Option text is copied whole, without splitting at "|", and only the first command of the
    // node is passed on.
    entry.text = option->text;
    entry.speechId = ParseSpeechId(option->speechKey);
    entry.lineIndex = 0;
    DialogCommand first = option->commands.empty() ? DialogCommand{} : option->commands.front();
    entry.commandKind = first.kind;
    entry.commandValue = first.value;
    // The colour of the last option stays.
    result->blue = option->blue;
    result->green = option->green;
    result->red = option->red;
  }
  return 1;
}

// Unknown ids are ignored, which lets SaveRestore pass on ids that the loaded data does not
// contain.
void CDialogEngine::SetNodeEnabled(uint32_t nodeId, int32_t enabled) {
  if (DialogNode* node = FindNode(nodeId)) node->enabled = enabled ? 1 : 0;
}

void CDialogEngine::EnableAllNodes() {
  for (auto& [id, node] : nodes_) node->enabled = 1;
}

int CDialogEngine::IsNodeEnabled(uint32_t nodeId) {
  const DialogNode* node = FindNode(nodeId);
  return node && node->enabled ? 1 : 0;
}

void CDialogEngine::MarkVisited(uint32_t nodeId) { visited_.insert(nodeId); }
int CDialogEngine::IsVisited(uint32_t nodeId) const { return visited_.count(nodeId) ? 1 : 0; }
void CDialogEngine::ClearVisited() { visited_.clear(); }

// A hub already on the stack keeps its place: pushing 1 onto {1, 2, 3} changes nothing. The loop
// in HandleRequest needs this to come to an end.
void CDialogEngine::PushHub(uint32_t nodeId) {
  for (uint32_t hub : hubs_)
    if (hub == nodeId) return;
  hubs_.push_back(nodeId);
}

// 0 means the stack is empty, so 0 cannot serve as the id of a hub.
uint32_t CDialogEngine::PopHub() {
  if (hubs_.empty()) return 0;
  uint32_t hub = hubs_.back();
  hubs_.pop_back();
  return hub;
}

void CDialogEngine::ClearHubs() {
  hubs_.clear();
  currentHub_ = 0;
}

void CDialogEngine::MarkOffered(uint32_t nodeId) { offered_.insert(nodeId); }
int CDialogEngine::WasOffered(uint32_t nodeId) const { return offered_.count(nodeId) ? 1 : 0; }
void CDialogEngine::ClearOffered() { offered_.clear(); }

// Returns 0 when the object is not a CGame. Restoring works on the nodes and objects already
// loaded, so Load must come first; those without a saved entry keep their present state. Visited,
// hub and offered marks are not part of the saved state.
int CDialogEngine::SaveRestore(CObject* object, int save) {
  CGame* game = dynamic_cast<CGame*>(object);
  if (!game) return 0;
  auto& nodeStates = game->NodeStates();
  auto& objectStates = game->ObjectStates();
  auto& cursors = game->SlotCursors();
  if (save) {
    // Cleared first so that the lists match the current database and old entries do not linger.
    nodeStates.clear();
    objectStates.clear();
    cursors.clear();
    for (const auto& [id, node] : nodes_) nodeStates[id] = node->enabled ? 1 : 0;
    for (const auto& [id, object] : objects_) {
      // Four bytes in one number, lowest first: value, slot 1, slot 3, slot 2. Value 1 with
      // cursors 2, 3 and 4 in that order gives 0x04030201. The restore below must use the same
      // shifts, and the casts keep the shifts unsigned.
      objectStates[id] = static_cast<uint32_t>(object->value) | static_cast<uint32_t>(object->slot1.cursor) << 8 |
                         static_cast<uint32_t>(object->slot3.cursor) << 16 |
                         static_cast<uint32_t>(object->slot2.cursor) << 24;
      for (const auto& [key, slot] : object->keyedSlots) cursors.push_back({id, key, slot->cursor});
    }
    return 1;
  }
  for (const auto& [id, enabled] : nodeStates) SetNodeEnabled(id, enabled != 0);
  for (const auto& [id, packed] : objectStates) {
    DialogObject* dialogObject = FindObject(id);
    if (!dialogObject) continue;
    dialogObject->value = static_cast<uint8_t>(packed);
    dialogObject->slot1.cursor = static_cast<uint8_t>(packed >> 8);
    dialogObject->slot3.cursor = static_cast<uint8_t>(packed >> 16);
    dialogObject->slot2.cursor = static_cast<uint8_t>(packed >> 24);
  }
  for (const auto& c : cursors) {
    // Cursors of an object or key that is not loaded are skipped.
    if (ResponseSlot* slot = FindSlot(FindObject(c.objectId), c.key)) slot->cursor = c.cursor;
  }
  return 1;
}
