// Writing the skeleton's bone targets back from the particles. For now the
// bones are left where they are; the calls are noted.
#include "skin/ECharacterRagDoll.h"

#include "base/CallNotes.h"

void ECharacterRagDoll::UpdateBones() { NoteCall("ECharacterRagDoll::UpdateBones"); }
void ECharacterRagDoll::SetKeepBindPose(int) { NoteCall("ECharacterRagDoll::SetKeepBindPose"); }
void ECharacterRagDoll::GetLeftArmFrames(Vec3*) const {}
void ECharacterRagDoll::GetRightArmFrames(Vec3*) const {}
void ECharacterRagDoll::GetLeftCalfFrame(Vec3*) const {}
void ECharacterRagDoll::GetRightCalfFrame(Vec3*) const {}
