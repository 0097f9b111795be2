#pragma once
#include <cstdint>

// Identifiers shared by the scene manager and the scenes.

// The object id of a scene.
using SceneId = uint32_t;
// (scene id & 0xFFFF) - 1 for the location scenes: the room byte of the ids of
// the room's objects, variables and sounds, and the digits of its archive.
using RoomNumber = uint32_t;
// 0xC0000 + n: a music entry and its music object.
using MusicId = uint32_t;
// 0xF0001 to 0xF0005: the timer objects of a scene.
using TimerId = uint32_t;

constexpr SceneId SCENE_INTRO = 0x10000001;
constexpr SceneId SCENE_OUTRO = 0x10000002;
constexpr SceneId SCENE_MAIN_MENU = 0x10001;
constexpr SceneId SCENE_MAP = 0x10002;
constexpr SceneId SCENE_BROKELS_PLACE = 0x10003;
constexpr SceneId SCENE_BROKELS_MACHINE = 0x10004;
constexpr SceneId SCENE_DUCK_RACE = 0x10005;
constexpr SceneId SCENE_DART_THROWING = 0x10006;
constexpr SceneId SCENE_LOCKOUT = 0x10007;
constexpr SceneId SCENE_TIRRICK = 0x10008;
constexpr SceneId SCENE_CRYSTAL_BALL = 0x10009;
constexpr SceneId SCENE_DRUMLETS_PLACE = 0x1000A;
constexpr SceneId SCENE_BRICK_BY_BRICK = 0x1000B;
constexpr SceneId SCENE_BALLOON_HELP = 0x1000C;
constexpr SceneId SCENE_BOP_IT = 0x1000D;

// The fifteen scenes in registration order.
constexpr SceneId kAllScenes[15] = {
    SCENE_INTRO,           SCENE_OUTRO,          SCENE_MAIN_MENU,      SCENE_MAP,          SCENE_BROKELS_PLACE,
    SCENE_BROKELS_MACHINE, SCENE_DUCK_RACE,      SCENE_DART_THROWING,  SCENE_LOCKOUT,      SCENE_TIRRICK,
    SCENE_CRYSTAL_BALL,    SCENE_DRUMLETS_PLACE, SCENE_BRICK_BY_BRICK, SCENE_BALLOON_HELP, SCENE_BOP_IT,
};

inline constexpr RoomNumber RoomOfScene(SceneId id) { return (id & 0xFFFFu) - 1u; }

constexpr TimerId TIMER_FIRST = 0xF0001;
constexpr TimerId TIMER_LAST = 0xF0005;
