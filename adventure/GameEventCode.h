#pragma once
#include <cstdint>

// The one input event of a game frame, as the interface manager, the action
// selector, the inventory strip and the HUD buttons produce it and the game
// engine consumes it.
//
// Pointer codes 1 to 27 are laid out as base + 4 * area + button state:
// area 0 walkable floor, 1 other floor, 2 an object; state 0 down, 1 click,
// 2 click confirmed, 3 double click; base 4 for the left button and 16 for the
// right one. Codes 40, 42, 43, 45 and 46 are never produced.
enum GameEventCode : int32_t {
  EVENT_NONE = 0,

  EVENT_OVER_WALKABLE = 1,
  EVENT_OVER_FLOOR = 2,
  EVENT_OVER_OBJECT = 3,

  EVENT_LEFT_DOWN_WALKABLE = 4,
  EVENT_LEFT_CLICK_WALKABLE = 5,
  EVENT_LEFT_CONFIRMED_WALKABLE = 6,
  EVENT_LEFT_DOUBLE_WALKABLE = 7,
  EVENT_LEFT_DOWN_FLOOR = 8,
  EVENT_LEFT_CLICK_FLOOR = 9,
  EVENT_LEFT_CONFIRMED_FLOOR = 10,
  EVENT_LEFT_DOUBLE_FLOOR = 11,
  EVENT_LEFT_DOWN_OBJECT = 12,
  EVENT_LEFT_CLICK_OBJECT = 13,
  EVENT_LEFT_CONFIRMED_OBJECT = 14,
  EVENT_LEFT_DOUBLE_OBJECT = 15,

  EVENT_RIGHT_DOWN_WALKABLE = 16,
  EVENT_RIGHT_CLICK_WALKABLE = 17,
  EVENT_RIGHT_CONFIRMED_WALKABLE = 18,
  EVENT_RIGHT_DOUBLE_WALKABLE = 19,
  EVENT_RIGHT_DOWN_FLOOR = 20,
  EVENT_RIGHT_CLICK_FLOOR = 21,
  EVENT_RIGHT_CONFIRMED_FLOOR = 22,
  EVENT_RIGHT_DOUBLE_FLOOR = 23,
  EVENT_RIGHT_DOWN_OBJECT = 24,
  EVENT_RIGHT_CLICK_OBJECT = 25,
  EVENT_RIGHT_CONFIRMED_OBJECT = 26,
  EVENT_RIGHT_DOUBLE_OBJECT = 27,

  EVENT_SELECTOR_OPEN = 28,
  EVENT_SELECTOR_OVER_1 = 29,
  EVENT_SELECTOR_OVER_2 = 30,
  EVENT_SELECTOR_OVER_3 = 31,
  EVENT_SELECTOR_CHOSE_1 = 32,
  EVENT_SELECTOR_CHOSE_2 = 33,
  EVENT_SELECTOR_CHOSE_3 = 34,

  EVENT_OVER_INVENTORY = 35,
  EVENT_OVER_ITEM = 36,
  EVENT_DRAGGING_ITEM = 37,
  EVENT_ITEM_DROPPED = 38,
  EVENT_DRAG_CANCELLED = 39,

  EVENT_OVER_OPTIONS_BUTTON = 41,
  EVENT_OVER_BACK_BUTTON = 44,
  EVENT_OVER_MAP_BUTTON = 47,
};

// Where the pointer is, for the pointer codes.
enum EventArea : int32_t { AREA_WALKABLE = 0, AREA_FLOOR = 1, AREA_OBJECT = 2 };
// What a button did, for the pointer codes.
enum EventButtonState : int32_t { BUTTON_DOWN = 0, BUTTON_CLICK = 1, BUTTON_CONFIRMED = 2, BUTTON_DOUBLE = 3 };

constexpr int32_t kEventLeftBase = 4;
constexpr int32_t kEventRightBase = 16;

constexpr GameEventCode LeftButtonEvent(EventArea area, EventButtonState state) {
  return static_cast<GameEventCode>(kEventLeftBase + 4 * area + state);
}
constexpr GameEventCode RightButtonEvent(EventArea area, EventButtonState state) {
  return static_cast<GameEventCode>(kEventRightBase + 4 * area + state);
}

// Codes 1 to 3: the pointer moved with no button.
constexpr bool IsHoverEvent(int32_t code) { return code >= EVENT_OVER_WALKABLE && code <= EVENT_OVER_OBJECT; }
// Codes 4, 8 and 12: the left button went down (scenes take them as a press).
constexpr bool IsLeftDownEvent(int32_t code) {
  return code >= kEventLeftBase && code < kEventRightBase && (code - kEventLeftBase) % 4 == BUTTON_DOWN;
}
// Codes 5, 9 and 13: the left button went up after a down.
constexpr bool IsLeftClickEvent(int32_t code) {
  return code >= kEventLeftBase && code < kEventRightBase && (code - kEventLeftBase) % 4 == BUTTON_CLICK;
}
// Codes 6, 10 and 14: the left click was confirmed (scenes take them as a click).
constexpr bool IsLeftConfirmedEvent(int32_t code) {
  return code >= kEventLeftBase && code < kEventRightBase && (code - kEventLeftBase) % 4 == BUTTON_CONFIRMED;
}
// Codes 7, 11 and 15.
constexpr bool IsLeftDoubleEvent(int32_t code) {
  return code >= kEventLeftBase && code < kEventRightBase && (code - kEventLeftBase) % 4 == BUTTON_DOUBLE;
}
// Codes 17, 21 and 25.
constexpr bool IsRightClickEvent(int32_t code) {
  return code >= kEventRightBase && code < EVENT_SELECTOR_OPEN && (code - kEventRightBase) % 4 == BUTTON_CLICK;
}
// Codes 35 to 38: inventory events, which the scenes' own hit tests ignore.
constexpr bool IsInventoryEvent(int32_t code) { return code >= EVENT_OVER_INVENTORY && code <= EVENT_ITEM_DROPPED; }
