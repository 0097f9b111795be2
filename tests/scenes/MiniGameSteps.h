#pragma once
// Steps the mini-game scenarios share: pointing at an object of a
// placeholder archive where its table puts it, and the way into a free-play
// game through the book (mini-games, the entry, a difficulty).
#include <algorithm>
#include <cstdio>
#include <string>

#include "adventure/CHarfellFrame.h"
#include "engine/CSprite.h"
#include "scenes/rules/BookRules.h"
#include "scenes/rules/MapRules.h"
#include "adventure/CGameEngine.h"
#include "adventure/CHudButton.h"
#include "tests/fixtures/MiniGamePlayers.h"
#include "tests/fixtures/PlaceholderScenes.h"
#include "tests/fixtures/SceneHarness.h"

namespace minigames {

inline std::string HexId(uint32_t id) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%X", id);
  return b;
}

// The middle of an object's opaque part where its archive's table puts it.
inline std::pair<int32_t, int32_t> MiddleOf(const std::string& archive, uint32_t objectId) {
  if (const fixtures::PlaceholderScene* scene = fixtures::FindPlaceholderScene(archive))
    for (const fixtures::PhObject& row : scene->objects)
      if (row.objectId == objectId) {
        const fixtures::PhRect r = row.Placed();
        return {r.x + r.w / 2, r.y + r.h / 2};
      }
  return {-1, -1};
}

inline fixtures::SceneStep ClickOnRow(const std::string& archive, uint32_t objectId, uint64_t budget = 180) {
  const auto [x, y] = MiddleOf(archive, objectId);
  fixtures::SceneStep step = fixtures::ClickAt(x, y, budget);
  step.name = "click on " + HexId(objectId);
  return step;
}

// The middle of a sprite where it stands now (for objects the scene places).
inline fixtures::SceneStep ClickOnSprite(uint32_t objectId, uint64_t budget = 180) {
  return {"click on " + HexId(objectId) + " where it stands", budget, [objectId](fixtures::StepContext& c) {
            if (!c.scratch.count("x")) {
              auto* s = dynamic_cast<CSprite*>(c.Object(objectId));
              if (!s) {
                c.Fail("no sprite " + HexId(objectId));
                return false;
              }
              POINT size{};
              s->GetFrameSize(&size, 0);
              c.scratch["x"] = s->x + size.x / 2;
              c.scratch["y"] = s->y + size.y / 2;
            }
            return fixtures::ClickAt(static_cast<int32_t>(c.scratch["x"]), static_cast<int32_t>(c.scratch["y"]), 0)
                .run(c);
          }};
}

// A click on the heads-up map or options button where it stands now.
inline fixtures::SceneStep ClickHudButton(bool map) {
  return {map ? "click the map button" : "click the options button", 300, [map](fixtures::StepContext& c) {
            CHudButton* b = map ? c.engine->mapButton : c.engine->optionsButton;
            if (!b) {
              c.Fail("no button");
              return false;
            }
            if (!c.scratch.count("x")) {
              POINT size{};
              b->GetFrameSize(&size, 0);
              int32_t sx, sy;
              c.Scroll(&sx, &sy);
              c.scratch["x"] = b->x + size.x / 2 + sx;
              c.scratch["y"] = b->y + size.y / 2 + sy;
            }
            return fixtures::ClickAt(static_cast<int32_t>(c.scratch["x"]), static_cast<int32_t>(c.scratch["y"]), 0).run(c);
          }};
}

// From the book's title page: mini-games, the game's entry, a difficulty
// (1-4); done once the game's scene is current.
inline std::vector<fixtures::SceneStep> FromTheBook(SceneId game, int difficulty) {
  int entry = 0;
  while (entry < book::kMiniGames && book::SceneOfEntry(entry) != game) ++entry;
  const ObjectId entryId = book::kFirstEntry + static_cast<ObjectId>(entry);
  const ObjectId level = book::kDifficultyButtons[static_cast<size_t>(difficulty - 1)];
  return {fixtures::WaitScene(SCENE_MAIN_MENU),
          fixtures::WaitVisible(book::kMiniGamesButton, 1, 900),
          ClickOnRow("K00", book::kMiniGamesButton),
          fixtures::WaitVisible(entryId, 1, 900),
          ClickOnRow("K00", entryId),
          fixtures::WaitVisible(level, 1, 900),
          ClickOnRow("K00", level),
          fixtures::WaitScene(game, 900)};
}

// The book as a scenario's start.
inline void StartInTheBook(fixtures::SceneScenario& s) {
  s.setup.enter = SCENE_MAIN_MENU;
  s.setup.progress = GAME_PROGRESS_RUNNING;
}

template <class... Lists>
std::vector<fixtures::SceneStep> Steps(Lists&&... lists) {
  std::vector<fixtures::SceneStep> out;
  (out.insert(out.end(), lists.begin(), lists.end()), ...);
  return out;
}


// On the map: a click on the middle of the first place whose click leads
// to `target`; done once the map is left (the place reached may lead on at
// once).
inline std::vector<fixtures::SceneStep> OnTheMapTo(SceneId target) {
  const map_rules::PlaceTable& places = map_rules::Places();
  int k = 0;
  while (k < map_rules::kPlaceCount && places[static_cast<size_t>(k)].target != target) ++k;
  if (k == map_rules::kPlaceCount)
    return {fixtures::Do("a place for " + HexId(target), [target](fixtures::StepContext& c) {
      c.Fail("no place of the map leads to " + HexId(target));
    })};
  const map_rules::Place& place = places[static_cast<size_t>(k)];
  return {fixtures::WaitScene(SCENE_MAP, 900),
          fixtures::WaitFrames(10),
          fixtures::ClickAt(place.region.x + place.width / 2, place.region.y + place.height / 2),
          fixtures::WaitUntil("the map left", [](fixtures::StepContext& c) { return c.CurrentScene() != SCENE_MAP; }, 900)};
}

// By the HUD's map button to the map, and on it to `target`.
inline std::vector<fixtures::SceneStep> ByTheMapTo(SceneId target) {
  return Steps(std::vector<fixtures::SceneStep>{fixtures::ClickOn(
                   "the map button", [](fixtures::StepContext& c) { return static_cast<CSprite*>(c.engine->mapButton); })},
               OnTheMapTo(target));
}

// The story's player of a game reached from the map, to the map again after
// its prize (empty while the game has no player).
inline std::vector<fixtures::SceneStep> PlayedFromTheMap(SceneId game, int difficulty) {
  const players::Steps play = players::Play({game, players::Mode::Story, difficulty});
  if (!play) return {};
  return Steps(OnTheMapTo(game), *play, std::vector<fixtures::SceneStep>{fixtures::WaitScene(SCENE_MAP)});
}

// The run ended on the map with the item held.
inline bool OnTheMapHolding(const fixtures::SceneRun& r, ItemId item) {
  if (r.ticks.empty() || r.ticks.back().scene != SCENE_MAP) return false;
  const auto& held = r.ticks.back().held;
  return std::find(held.begin(), held.end(), item) != held.end();
}

}  // namespace minigames
