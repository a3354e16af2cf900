// The game's wire protocol: the message codes, who may send each and how a
// receiver handles it, the rules a received message must meet before anything
// reads it, and the angle bytes. A message is one buffer: the code byte, then
// the payload packed little-endian with no length field and no padding.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// ---- message codes ----
inline constexpr uint8_t M_CHAT = 0;
inline constexpr uint8_t M_PLAYER_SLOT = 1;
inline constexpr uint8_t M_INTRODUCING = 2;
inline constexpr uint8_t M_PLAYER_INFO = 3;
inline constexpr uint8_t M_PLAYER_STATE = 4;
inline constexpr uint8_t M_PLAYER_ANIM = 5;
inline constexpr uint8_t M_PLAYER_LEFT = 6;
inline constexpr uint8_t M_RESPAWN_REQUEST = 9;
inline constexpr uint8_t M_RESPAWNED = 10;
inline constexpr uint8_t M_PLAYER_KILLED = 11;
inline constexpr uint8_t M_PLAYER_SOUND = 12;
inline constexpr uint8_t M_PICKUP_ADDED = 13;
inline constexpr uint8_t M_PICKUP_MOVED = 14;
inline constexpr uint8_t M_PICKUP_REMOVED = 15;
inline constexpr uint8_t M_PICKUP_TAKEN = 16;
inline constexpr uint8_t M_TIME_LIMIT = 17;
inline constexpr uint8_t M_GAME_OVER = 18;
inline constexpr uint8_t M_PICKUP_LIST = 19;
inline constexpr uint8_t M_PLAYER_STATES = 20;
inline constexpr uint8_t M_GAME_STARTED = 21;
inline constexpr uint8_t M_OBJECT_ACTION_REQUEST = 23;
inline constexpr uint8_t M_OBJECT_ACTION = 24;
inline constexpr uint8_t M_CHARACTER_KILLED = 25;
inline constexpr uint8_t M_CHARACTER_ID = 26;
inline constexpr uint8_t M_CHARACTER_PHASE = 27;
inline constexpr uint8_t M_BOT_MOVE_ANIM = 28;
inline constexpr uint8_t M_BOT_MOVE = 29;
inline constexpr uint8_t M_PLAYER_TELEPORT = 30;
inline constexpr uint8_t M_IMPULSE = 31;
inline constexpr uint8_t M_OBJECT_DEATH = 32;
inline constexpr uint8_t M_INTRODUCING2 = 34;
inline constexpr uint8_t M_FLAG_STATES = 36;
inline constexpr uint8_t M_TEAM_SCORES = 37;
inline constexpr uint8_t M_TEAM_POINTS = 38;
inline constexpr uint8_t M_SHOT = 39;
inline constexpr uint8_t M_ROCKET = 40;
inline constexpr uint8_t M_EFFECT = 41;
inline constexpr uint8_t M_GRENADE = 42;
inline constexpr uint8_t M_GRENADE_EXPLOSION = 43;
// Codes at or above this are nobody's.
inline constexpr int kMessageCodes = 44;

namespace wire {

// Sizes of the fixed parts of the layouts, the code byte included.
inline constexpr size_t kPlayerRecordBytes = 364;   // strMultiPlayer as sent
inline constexpr size_t kPickupRecordBytes = 32;
inline constexpr size_t kStateRecordBytes = 20;
inline constexpr size_t kShotHeaderBytes = 29;      // code + 28
inline constexpr size_t kShotHitBytes = 32;
inline constexpr int kMaxShotHits = 8;              // the replicated shot holds no more
inline constexpr size_t kNameField = 64;            // object, character and effect names
inline constexpr size_t kChatTextChars = 127;       // what reaches a chat line
// A received message is taken up to this many bytes; a queued one keeps its
// first kQueuedBytes.
inline constexpr size_t kReceiveBytes = 4097;
inline constexpr size_t kQueuedBytes = 1024;

// What a receiver of one role does with a code.
enum class Handling : uint8_t { Ignored, AtOnce, Queued };

// The receiving side: the server, or a client (which hears only its server).
enum class Role : uint8_t { Server, Client };

struct Rule {
    uint16_t minBytes = 0;        // the layout's fixed bytes with the code byte
    Handling onServer = Handling::Ignored;
    Handling onClient = Handling::Ignored;
    bool serverOnly = false;      // only the server sends it: a server takes it from itself alone
    int8_t slotAt = -1;           // offset of the slot a client's message must carry as its own
    int8_t textAt = -1;           // offset of a zero-terminated text
    uint8_t textField = 0;        // the text and its terminator fit this many bytes (0: the message bounds it)
    int8_t countAt = -1;          // offset of a record count
    uint8_t recordBytes = 0;      // size of each counted record, which follow the fixed part
    uint8_t maxCount = 255;
};

// The rule of a code; an unused code has the empty rule (ignored by both roles).
const Rule& RuleOf(uint8_t code);

// Why a received message is refused, or null when it may be handled. The
// sender's slot is the slot the server found for the sending connection (16:
// none); fromSelf is true for the server's own messages. A client's checks
// need neither: its one peer is the server.
const char* CheckMessage(const uint8_t* message, size_t size, Role role, bool fromSelf, uint32_t senderSlot);

// Why the numbers of a message that passed CheckMessage cannot be used: the
// first position, direction, speed, capture value or time that is not finite
// or lies beyond what its field can mean (a position within the world's
// reach, a direction or a speed within the longest length, a time within a
// day). Empty when every number can be used.
std::string CheckNumbers(const uint8_t* message, size_t size);

}  // namespace wire
