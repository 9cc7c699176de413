/*
 * frame_kind.h - how a frame went, and the name each kind has in the outputs.
 */
#ifndef TAVRI_RUN_FRAME_KIND_H
#define TAVRI_RUN_FRAME_KIND_H

namespace tavri_run
{

/* How a frame went, from what the host saw during it. */
enum class FrameKind { no_update, fresh, stale, rejected };

/* Its name in the outputs: "fresh", "stale", "rejected", "no_update". */
const char *frame_kind_name(FrameKind kind);

} // namespace tavri_run

#endif
