#pragma once
// The dialogue database: conversation nodes, the dialogue objects conversations
// start from with their response slots, and the answers a dialogue control asks
// for while a conversation runs. Loaded once from the three entries of K41;
// afterwards only enabled flags, object values and slot cursors change, and
// those travel with every savegame. Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "adventure/DialogNode.h"
#include "adventure/DialogObject.h"
#include "adventure/DialogResult.h"
#include "adventure/SpeechKey.h"

class CObject;
class CResourceManager;
class CStateMachine;
class IDialogFrame;

enum DialogRequestType : uint32_t {
  DIALOG_REQUEST_SLOT1 = 2,
  DIALOG_REQUEST_SLOT2 = 3,  // conversation starters: object N + 100
  DIALOG_REQUEST_SLOT3 = 4,
  DIALOG_REQUEST_USE = 5,
  DIALOG_REQUEST_SPOKEN = 6,
  DIALOG_REQUEST_SPOKEN_END = 7,
  DIALOG_REQUEST_CHOSEN = 8,
};

class CDialogEngine {
 public:
  static constexpr uint32_t kArchiveDiscMask = 3;
  static constexpr uint32_t kNodesEntry = 0x4000001;
  static constexpr uint32_t kObjectStringsEntry = 0x4000002;
  static constexpr uint32_t kResponsesEntry = 0x4000003;
  static constexpr int kMaxLinks = DialogResult::kMaxEntries;
  // A control that follows silent nodes (state 4) one after the other must
  // give up after this many: type 6 does not mark nodes visited, so a cycle of
  // silent nodes would never end.
  static constexpr int kMaxSilentHops = 256;

  explicit CDialogEngine(CStateMachine* stateMachine);
  CDialogEngine(const CDialogEngine&) = delete;
  CDialogEngine& operator=(const CDialogEngine&) = delete;
  virtual ~CDialogEngine();

  // Paths for the archive and the Language setting come from the frame.
  void SetFrame(IDialogFrame* frame) { frame_ = frame; }
  IDialogFrame* GetFrame() const { return frame_; }

  // Loading and the stored records.
  void Load();
  int Unload();
  int ParseNodes(const void* data, uint64_t size);
  int ParseObjectStrings(const void* data, uint64_t size);
  int ParseResponses(const void* data, uint64_t size);
  void BuildKeyTables();
  SpeechId ParseSpeechId(std::string_view speechKey) const;
  const std::string& GetLanguage() const { return language_; }

  // Lookups.
  DialogNode* FindNode(uint32_t nodeId);
  DialogObject* FindObject(uint32_t objectId);
  static ResponseSlot* FindSlot(DialogObject* object, uint32_t key);
  const std::map<uint32_t, std::unique_ptr<DialogNode>>& Nodes() const { return nodes_; }
  const std::map<uint32_t, std::unique_ptr<DialogObject>>& Objects() const { return objects_; }

  // Answers.
  int HandleRequest(uint32_t a, uint32_t type, uint32_t b, uint32_t flags, DialogResult* result);
  int FillTextRecord(uint32_t nodeId, DialogResult* result);
  int FillBlankLine(int32_t, int32_t, int32_t, int32_t, DialogResult* result);
  void SetNodeEnabled(uint32_t nodeId, int32_t enabled);
  void EnableAllNodes();
  int IsNodeEnabled(uint32_t nodeId);
  int SaveRestore(CObject* game, int save);

  // Conversation steps, public for the control's tests and tools.
  uint32_t NextEnabledNode(ResponseSlot* slot);
  int CollectLinks(const DialogNode* node, uint32_t* out, int capacity, int force);
  ResponseSlot* FindResponse(uint32_t a, uint32_t b, uint32_t flags);
  void ApplyEffects(DialogNode* node);
  int SplitLines(uint32_t nodeId, const DialogNode* node, DialogResult* result) const;

  void MarkVisited(uint32_t nodeId);
  int IsVisited(uint32_t nodeId) const;
  void ClearVisited();
  void PushHub(uint32_t nodeId);
  uint32_t PopHub();
  void ClearHubs();
  void MarkOffered(uint32_t nodeId);
  int WasOffered(uint32_t nodeId) const;
  void ClearOffered();
  uint32_t CurrentHub() const { return currentHub_; }

 private:
  DialogObject* FindOrAddObject(uint32_t objectId);
  void End(DialogResult* result);
  void ParseEntry(CResourceManager& resources, uint32_t entryId, int (CDialogEngine::*parse)(const void*, uint64_t));

  CStateMachine* stateMachine_;
  std::map<uint32_t, std::unique_ptr<DialogNode>> nodes_;
  std::map<uint32_t, std::unique_ptr<DialogObject>> objects_;
  std::set<uint32_t> visited_;
  std::vector<uint32_t> hubs_;  // most recent last, each at most once
  std::set<uint32_t> offered_;
  uint32_t currentHub_ = 0;
  std::map<std::string, uint8_t, std::less<>> characterKeys_;
  std::map<std::string, uint8_t, std::less<>> locationKeys_;
  IDialogFrame* frame_ = nullptr;
  std::string language_;
};
