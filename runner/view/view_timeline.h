/*
 * view_timeline.h - the viewer's timeline controls, for the HTTP server:
 *   step  frames=N        N frames ahead (1 <= N <= 10^9), then paused
 *   step  seconds=S       S host seconds ahead (round(S * rate) frames, at
 *                         least one; 0 < S <= 10^7), then paused
 *   go    frame=N         to frame N (0 <= N), then paused: at full speed
 *                         ahead, or from frame 0 again with a fresh
 *                         plug-in when N is not after the last frame run
 * A value that is not one of these gets 400 and changes nothing; a jump
 * back in a run that cannot begin again (live telemetry) gets 409.
 */
#ifndef TAVRI_RUN_VIEW_TIMELINE_H
#define TAVRI_RUN_VIEW_TIMELINE_H

#include <string>
#include <string_view>

#include "view_http.h"
#include "view_pacer.h"

namespace tavri_run
{

/* action: "step" or "go", its parameters in the request's query or form
 * body.  200 with the pacer's state (JSON), else the reason (text). */
ViewResponse timeline_control(std::string_view action, const ViewRequest &request,
                              ViewPacer &pacer);

/* The pacer's state as the control replies give it:
 * {"speed":x,"paused":b,"frame":k,"target":n}. */
std::string pacer_state_json(const ViewPacerState &state);

} // namespace tavri_run

#endif
