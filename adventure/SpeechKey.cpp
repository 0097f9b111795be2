#include "adventure/SpeechKey.h"

// BROKEL also begins BROKELPAPPA, and TOPPLEBY begins TOPPLEBY2, so a lookup must compare whole
// keys, not prefixes.
const CharacterKey SpeechKey::kCharacters[10] = {
    {"BROKEL", 1},  {"DRUMLETE", 2}, {"TIRRICK", 3},  {"FJARN", 4},   {"MUDLOW", 5},
    {"ORVALD", 6},  {"TOPPLEBY", 7}, {"TOPPLEBY2", 8}, {"NIBBLOT", 9}, {"BROKELPAPPA", 10},
};

// "L01" to "L34" are 1 to 34; "L00" comes last with 0x26, not 0.
const LocationKey SpeechKey::kLocations[38] = {
    {"L01", 0x01}, {"L02", 0x02}, {"L03", 0x03}, {"L04", 0x04}, {"L05", 0x05}, {"L06", 0x06}, {"L07", 0x07},
    {"L08", 0x08}, {"L09", 0x09}, {"L10", 0x0A}, {"L11", 0x0B}, {"L12", 0x0C}, {"L13", 0x0D}, {"L14", 0x0E},
    {"L15", 0x0F}, {"L16", 0x10}, {"L17", 0x11}, {"L18", 0x12}, {"L19", 0x13}, {"L20", 0x14}, {"L21", 0x15},
    {"L22", 0x16}, {"L23", 0x17}, {"L24", 0x18}, {"L25", 0x19}, {"L26", 0x1A}, {"L27", 0x1B}, {"L28", 0x1C},
    {"L29", 0x1D}, {"L30", 0x1E}, {"L31", 0x1F}, {"L32", 0x20}, {"L33", 0x21}, {"L34", 0x22}, {"LCo", 0x23},
    {"LIn", 0x24}, {"LOp", 0x25}, {"L00", 0x26},
};
