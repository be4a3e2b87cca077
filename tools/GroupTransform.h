// A group's own transform (the turn, skew or mirror a group keeps in its header, bytes 42-45):
// carrying a change of it to the members, and folding it into them so that the group is
// upright again (the element transform of a selection holding turned groups).
//
//   SEGXFORM upright = turned;  upright.rotation = upright.skew = 0;  upright.flip = 0;
//   if (TransformGroupMembers(groupKey, upright, turned) == lc::kNoErr) ...
#pragma once

#include "foundation/ItemTransform.h"
#include "platform/base/ErrCode.h"

#include <cstdint>

// Maps every member of group `groupKey` on the current page (not its header or end record)
// by the inverse of oldXform's matrix followed by newXform's (ApplyMatrixToSegment) and writes
// it (WriteSegGeometry, points restored). Every new geometry is worked out before any is
// written: a member that would leave the page space or the pasteboard (kXformOutOfRange)
// leaves them all as they were. Then the page's text wrap and the group bounds follow. Store
// errors pass up.
[[nodiscard]] lc::ErrCode TransformGroupMembers(std::int32_t groupKey, const SEGXFORM& newXform,
                                                const SEGXFORM& oldXform);

// For every selected header on the current page whose group keeps a transform: the members
// are turned back by the group's rotation, skew and mirror about the centre of the group's
// bounds (TransformGroupMembers), then the group's transform record is removed and bytes
// 42-45 become -1. The first error stops it (groups already done stay done; the caller's
// checkpoint covers the rest). *changed (may be null) tells whether any group was changed.
[[nodiscard]] lc::ErrCode RemoveGroupTransforms(bool* changed);

// Whether a selected header on the current page keeps a transform.
[[nodiscard]] bool AnySelectedGroupTransformed();

// The undo of an operation whose before state is a selection checkpoint (CheckpointSelection,
// store/Groups.h): a group's resize, the element transform of turned groups. Recording makes
// the checkpoint's marks go (ClearCheckpointMarks) and installs UndoToCheckpoint under
// `string` with the tool state; the hook reopens the publication at the checkpoint with its
// selection (RestoreSelectionCheckpoint) and leaves nothing to undo (a return to a checkpoint
// has no redo). The checkpoint's entry leaves the tool acting, so the hook takes any tool
// state (the tool word gets the one the reopening leaves).
void RecordCheckpointUndo(std::int16_t toolState, std::uint16_t string);
void UndoToCheckpoint(std::int16_t* toolState);
