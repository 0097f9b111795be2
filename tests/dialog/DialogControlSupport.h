/*
 * Lets a dialogue control run without a game, by answering its calls from plain data. Lookups go
 * through a map of objects the test registers, and input, cursor and marks are public fields, so a
 * test sets them to choose the answers and reads them back to see what the control did. Records
 * handed over by the control pile up in order in a list.
 */
#pragma once
// A dialogue control wired to a fake game engine: scene objects by id, a
// hero, the input and cursor switches with their marks, and the records the
// control hands to the scene.
#include <map>
#include <string>
#include <vector>

#include "adventure/CActionControl.h"
#include "adventure/CCharacterAnim.h"
#include "adventure/CDialogControl.h"
#include "adventure/IDialogHost.h"
#include "engine/CContainer.h"
#include "engine/IResourcePathBuilder.h"

class MaskRecordingPaths : public IResourcePathBuilder {
 public:
  std::string BuildResourcePath(int32_t mask, const std::string& base, const std::string& ext) const override {
    // With no folder set the path is empty and the mask is not noted, so masks covers just the
    // requests that got a path.
    if (folder.empty()) return {};
    masks.push_back(mask);
    return folder + "/" + base + ext;
  }
  std::string folder;
  mutable std::vector<int32_t> masks;
};

class FakeDialogHost : public IDialogHost {
 public:
  CObject* FindObject(ObjectId objectId) override {
    // The hero comes first and needs no entry in the map.
    if (hero && objectId == hero->id) return hero;
    auto it = objects.find(objectId);
    return it == objects.end() ? nullptr : it->second;
  }
  CContainer* FindContainerOf(ObjectId objectId) override {
    // Goes through the map in id order, so the lowest id wins if two registered containers hold
    // the object.
    for (auto& [key, o] : objects)
      if (auto* c = dynamic_cast<CContainer*>(o); c && c->Contains(objectId)) return c;
    return nullptr;
  }
  CCharacterAnim* GetHero() override { return hero; }
  void SetUserInputEnabled(int32_t enable, int32_t mark) override {
    input = enable;
    // A call without a mark leaves an earlier mark standing until it is cleared.
    if (mark) inputMark = 1;
  }
  void ShowCursor(int32_t show, int32_t mark) override {
    cursorShown = show;
    if (mark) cursorMark = 1;
  }
  int32_t IsUserInputEnabled() override { return input; }
  int32_t IsCursorShown() override { return cursorShown; }
  int32_t GetInputMark() override { return inputMark; }
  int32_t GetCursorMark() override { return cursorMark; }
  void ClearInputMark() override { inputMark = 0; }
  void ClearCursorMark() override { cursorMark = 0; }
  CActionControl* GetActionControl() override { return selector; }
  int32_t GetScrollX() override { return scrollX; }
  int32_t PostDialogEvent(const DialogLineState& line, int32_t kind, int32_t control) override {
    DialogEventRecord r;
    r.kind = kind;
    r.control = control;
    r.node = line.node;
    r.choice = line.choice;
    r.value = line.value;
    // The record is kept even when queues is 0, so a test can refuse records and still count them.
    posted.push_back(r);
    return queues;
  }
  const IResourcePathBuilder* GetResourcePaths() override { return &paths; }

  // Stores the bare pointer; a second object with the same id replaces the first.
  void Add(CObject* o) { objects[o->id] = o; }

  std::map<ObjectId, CObject*> objects;
  CCharacterAnim* hero = nullptr;
  int32_t input = 1;
  int32_t cursorShown = 1;
  int32_t inputMark = 0;
  int32_t cursorMark = 0;
  CActionControl* selector = nullptr;
  int32_t scrollX = 0;
  int32_t queues = 1;
  std::vector<DialogEventRecord> posted;
  MaskRecordingPaths paths;
};
