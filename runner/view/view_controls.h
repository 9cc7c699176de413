/*
 * view_controls.h - what the page's control buttons do to the run:
 *   POST /control/pause, /control/resume
 *   POST /control/speed?value=X   (or value=X in a form body)
 *   POST /control/step?frames=N | ?seconds=S, /control/go?frame=N
 *                                 the timeline (view_timeline.h)
 * Each answers the pacer's state afterwards as {"speed":X,"paused":B};
 * a bad value gets 400 with the reason and changes nothing.  Who may
 * send a control is decided before (view_access.h).
 */
#ifndef TAVRI_RUN_VIEW_CONTROLS_H
#define TAVRI_RUN_VIEW_CONTROLS_H

#include <string_view>

#include "view_http.h"
#include "view_pacer.h"

namespace tavri_run
{

/* Carries out the control named action with the request's parameters;
 * 404 for an action there is none of. */
ViewResponse view_control(std::string_view action, const ViewRequest &request, ViewPacer &pacer);

} // namespace tavri_run

#endif
