/*
 * view_events.h - the viewer's stream as server-sent events: each event
 * is "event: NAME\ndata: JSON\n\n".  Numbers of the scene go out as the
 * exact text the frames CSV has for them (%.17g), so that the page shows
 * the same digits as the file.
 *
 *   hello  {"columns":[...20 names...], "track_columns":[lat, lon column],
 *           "run":{...}, "track":[[lat,lon,utc_ms,distance],...],
 *           "marks":[[lat,lon,"rejected"],[lat,lon,"fault"],...]}
 *           (utc_ms and distance null where not known; marks: every mark of
 *           the run so far, oldest first)
 *   marks  {"marks":[[lat,lon,"rejected"],...]}   (the marks made since)
 *   frame  {"frame":k, "time":"t", "utc":"ISO", "utc_ms":n, "kind":"stale",
 *           "values":["...",...], "counts":{"fresh":..,...},
 *           "sun":{"itrs":[x,y,z],"from":"ephemeris"}}   (sun: only when the
 *           telemetry has given no Sun line of sight)
 *   log    {"number":n, "frame":k, "time":"t", "level":"warning", "file":..,
 *           "line":.., "text":..}
 *   state  {"speed":x, "paused":false, "frame":k, "target":n, "restarting":false,
 *           "can_go_back":true, "last":n, "at_end":false}   (frame: the last
 *           frame let run; target: the frame a step or jump runs to, -1 for
 *           none; last: the run's last frame, -1 when no end is known;
 *           at_end: held on the last frame after a jump or step to it)
 *   end    {"frame":k}   (the last frame; -1 when none ran)
 */
#ifndef TAVRI_RUN_VIEW_EVENTS_H
#define TAVRI_RUN_VIEW_EVENTS_H

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "model/frame_observer.h"
#include "view_broadcast.h"
#include "view_handover.h"
#include "view_log_ring.h"
#include "view_marks.h"
#include "view_pacer.h"

namespace tavri_run
{

/* The column names of the frames CSV after frame and time, in order. */
std::vector<std::string> node_value_names();

std::string hello_event(const RunInfo &info, const std::vector<ViewTrackPoint> &track,
                        const std::deque<ViewMark> &marks = {});
/* Marks made since the last event that carried marks. */
std::string marks_event(const std::deque<ViewMark> &marks, std::size_t from);
/* sun_itrs: the Sun from the ephemeris for a frame whose telemetry gave
 * none (null: the page takes it from the telemetry). */
std::string frame_event(const ViewFrame &frame, const double *sun_itrs = nullptr);
std::string log_event(const ViewLogEntry &entry);
std::string state_event(const ViewPacerState &state);
std::string end_event(std::int64_t last_frame);

} // namespace tavri_run

#endif
