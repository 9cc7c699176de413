/*
 * frame_kind.cpp - the names of the frame kinds.
 */
#include "frame_kind.h"

namespace tavri_run
{

const char *frame_kind_name(FrameKind kind)
{
    switch (kind) {
    case FrameKind::fresh:
        return "fresh";
    case FrameKind::stale:
        return "stale";
    case FrameKind::rejected:
        return "rejected";
    case FrameKind::no_update:
        break;
    }
    return "no_update";
}

} // namespace tavri_run
