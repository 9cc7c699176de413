/*
 * view_passes.h - the station's next passes over the page's observer, from
 * the source's own orbit (view_future.h) sampled every few seconds, with
 * the look angles, the shadow test and the pass finder of --observer
 * (runner/passes/) and ERFA's Sun.
 */
#ifndef TAVRI_RUN_VIEW_PASSES_H
#define TAVRI_RUN_VIEW_PASSES_H

#include <string>
#include <vector>

#include "passes/pass_finder.h"
#include "view_future.h"

namespace tavri_run
{

/* How far ahead the passes are looked for, and how densely: at the ISS's
 * speed the elevation changes by at most about 1 degree a second; rise and
 * set are interpolated between samples, the culmination fitted. */
constexpr double VIEW_PASSES_SPAN_S = 12.0 * 3600.0;
constexpr double VIEW_PASSES_STEP_S = 2.0;

/* The passes over site from host time t0 to t0 + span (or to the last time
 * the source knows), of a run whose host time 0 is UTC epoch_ms; positions
 * is asked in growing time.  until_s: the host time sampled last. */
std::vector<Pass> view_passes(const ViewFuturePositions &positions, EarthOrientation &earth,
                              std::int64_t epoch_ms, double t0, const ObserverSite &site,
                              double &until_s, double span = VIEW_PASSES_SPAN_S,
                              double step = VIEW_PASSES_STEP_S);

/* The "passes" event: the place, the UTC span searched (Unix ms) and each
 * pass as passes.csv has it. */
std::string view_passes_event(const ObserverSite &site, std::int64_t from_ms, std::int64_t until_ms,
                              const std::vector<Pass> &passes);

} // namespace tavri_run

#endif
