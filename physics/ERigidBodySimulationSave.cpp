// The physics block of one engine object in a saved game: a present byte and,
// for an object with a body, the body's block, its four history states and the
// code of its last step. The block is built and checked in memory and moves
// to and from the file in one piece.
#include "physics/ERigidBodySimulation.h"

#include "base/Console.h"
#include "platform/Bytes.h"

#include <cstdio>

using plat::ByteReader;
using plat::ByteWriter;

namespace {

constexpr size_t kHistoryOffset = ERigidBodyPhysics::kSaveBlockBytes;                       // 2252
constexpr size_t kLastResultOffset = kHistoryOffset + 4 * ERigidBodyState::kBytes;          // 4268
static_assert(kLastResultOffset + 4 == ERigidBodySimulation::kSaveContentBytes);

bool IsKnownResult(int32_t code) {
    return code == ERigidBodySimulation::kNoStepYet || code == ERigidBodySimulation::kMovedFree ||
           code == ERigidBodySimulation::kContactsResolved || code == ERigidBodySimulation::kStuck ||
           code == ERigidBodySimulation::kTouchedNoImpulse;
}

void RefuseBlock(const char* objectName, const char* why) {
    char line[256];
    std::snprintf(line, sizeof line, "saved physics of <%s> refused: %s", objectName, why);
    Console.Print(line);
}

// The checks of a body's block that come before anything of it is taken
// over: the loader runs them, and so does a saved game's first reading,
// which must refuse a damaged block before any object has changed.
bool CheckContent(const uint8_t* content, const char* objectName) {
    const int32_t lastResult = int32_t(plat::LoadU32(content + kLastResultOffset));
    if (!IsKnownResult(lastResult)) {
        RefuseBlock(objectName, "its last step code is unknown");
        return false;
    }
    ByteReader body(content, ERigidBodySimulation::kSaveContentBytes);
    if (!ERigidBodyPhysics::CheckSaveBlock(body)) {
        RefuseBlock(objectName, "the body's block is damaged");
        return false;
    }
    return true;
}

}   // namespace

void ERigidBodySimulation::SaveGame(HOBJECT object, plat::ByteWriter& stream) {
    if (!object) return;
    ERigidBodySlot* slot = nullptr;
    if (!GetSlot(object, &slot)) {
        stream.WriteU8(0);   // absent
        return;
    }
    // A fixed block of exactly its size, so the stream stays aligned whatever
    // the parts write.
    uint8_t block[1 + kSaveContentBytes] = {};
    ByteWriter out(block, sizeof block);
    out.WriteU8(1);
    slot->pBody->WriteSaveBlock(out);
    out.PadTo(1 + kHistoryOffset);
    for (const ERigidBodyState& state : slot->History) state.Write(out);
    out.WriteI32(slot->iLastResult);
    stream.WriteBytes(block, sizeof block);
}

bool ERigidBodySimulation::LoadGame(HOBJECT object, plat::ByteReader& stream) {
    if (!object) return false;
    uint8_t present = 0;
    if (!stream.ReadBytes(&present, 1)) {
        RefuseBlock(object->m_szName, "the saved game ends before it");
        return false;
    }
    if (present == 0) return true;

    uint8_t content[kSaveContentBytes];
    const bool complete = stream.ReadBytes(content, sizeof content);
    ERigidBodySlot* slot = nullptr;
    if (!GetSlot(object, &slot)) {
        Console.Print("ERROR in ERigidBodySimulation::LoadGame()");
        char line[160];
        std::snprintf(line, sizeof line, "obiekt <%s> ma zapisana fizyke i musze ja odczytac, ale", object->m_szName);
        Console.Print(line);
        Console.Print("fizyka dla niego nie jest zainicjowana i");
        Console.Print("nie mam dokad zapisac tych parametrow!");
        if (!complete) RefuseBlock(object->m_szName, "the saved game ends inside it");
        return false;
    }
    if (!complete) {
        RefuseBlock(object->m_szName, "the saved game ends inside it");
        return false;
    }
    if (present != 1) {
        RefuseBlock(object->m_szName, "its present byte is damaged");
        return false;
    }
    // Checked before anything is taken over, so a refused block leaves the
    // body as it was.
    if (!CheckContent(content, object->m_szName)) return false;
    ByteReader in(content, sizeof content);
    if (!slot->pBody->ReadSaveBlock(in)) {
        RefuseBlock(object->m_szName, "the body's block is damaged");
        return false;
    }
    in.Seek(kHistoryOffset);
    for (ERigidBodyState& state : slot->History) state.Read(in);
    slot->iLastResult = int32_t(plat::LoadU32(content + kLastResultOffset));
    slot->pBody->UpdateEngineObject();
    return true;
}

bool ERigidBodySimulation::CheckSavedBlock(const uint8_t* bytes, size_t size, const char* objectName) {
    if (!bytes || size == 0) {
        RefuseBlock(objectName, "the saved game ends before it");
        return false;
    }
    if (bytes[0] > 1) {
        RefuseBlock(objectName, "its present byte is damaged");
        return false;
    }
    const size_t whole = bytes[0] == 1 ? 1 + kSaveContentBytes : 1;
    if (size != whole) {
        RefuseBlock(objectName, size < whole ? "the saved game ends inside it" : "it is longer than its present byte says");
        return false;
    }
    return bytes[0] == 0 || CheckContent(bytes + 1, objectName);
}
