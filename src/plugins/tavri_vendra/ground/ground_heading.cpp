/*
 * ground_heading.cpp - ground-track heading of the station, smoothed over
 * the last 100 frames.
 *
 * The heading is the direction of the track on a map with equal spacing of
 * latitude and longitude degrees, counted from due east towards north,
 * counter-clockwise, in degrees in [-180, 180].
 */
#include <math.h>

#include "plugin_log.h"
#include "tavri_vendra.h"

static const double RAD_TO_DEG = 57.2957795;

/* Ring of stored samples and its plausibility window. */
static const int32_t RING_SIZE = 100;
static const double HEADING_WINDOW = 56.0; /* degrees, either side of east */
static const double HEADING_JUMP = 3.0;    /* degrees of magnitude over the average */

/* Once the history is full the sample count is kept within [101, 200]: the
 * ring slot (count mod 100) and the "history full" test (count > 100) come
 * out as for an unbounded count, however long the plug-in runs. */
static const int32_t COUNT_FOLD_AT = 2 * RING_SIZE;

/* Position of the previous call of calculate_orb_dir, degrees. */
static double last_lat, last_lon;

/* Smoothing state of avg_orb_dir. */
static double values[RING_SIZE];
static int32_t LoopCount;
static double lastavg;

/* Running sums of the ring in slot order: partial_sums[i] is
 * ((0 + values[0]) + values[1]) + ... + values[i - 1], added in exactly that
 * order, for every i from 0 to 100 (all 0 at load, like the ring).  The mean
 * of the first n samples is partial_sums[n] / n, the same number as the sum
 * taken afresh; storing into slot k only changes the sums after it. */
static double partial_sums[RING_SIZE + 1];

/* Stores v in slot k and brings the running sums after it up to date. */
static void store_sample(int32_t k, double v)
{
    values[k] = v;
    for (int32_t i = k; i < RING_SIZE; i++)
        partial_sums[i + 1] = partial_sums[i] + values[i];
}

/* Given: lat, lon, geodetic latitude and longitude of this frame (degrees).
 * Returns the direction (degrees) from the previous call's position to this
 * one; the first call measures from latitude 0, longitude 0.  The longitude
 * change is neither scaled by cos(latitude) nor wrapped at +-180 degrees. */
double calculate_orb_dir(double lat, double lon)
{
    const double orb_dir = atan2(lat - last_lat, lon - last_lon) * RAD_TO_DEG;
    last_lat = lat;
    last_lon = lon;
    return orb_dir;
}

/* Given: count >= 0, the stored-sample count.  Returns the count after one
 * more sample: count + 1 up to 200, then folded back by whole rings into
 * [101, 200], keeping (count + 1) mod 100.  Never overflows, from any count. */
int32_t next_loop_count(int32_t count)
{
    if (count < COUNT_FOLD_AT)
        return count + 1;
    return RING_SIZE + 1 + (count - RING_SIZE) % RING_SIZE;
}

/* The sample to store: once the history is full, a direction outside the
 * window, or one whose magnitude jumps more than 3 degrees beyond that of
 * the last average (with a warning), is replaced by the last average. */
static double plausible_sample(double current_orb_dir)
{
    if (LoopCount <= RING_SIZE)
        return current_orb_dir;
    if (current_orb_dir < -HEADING_WINDOW || current_orb_dir > HEADING_WINDOW)
        return lastavg;
    if (fabs(current_orb_dir) - fabs(lastavg) > HEADING_JUMP) {
        VENDRA_WARNINGF("Warning!  Ground-track heading %lf jumps from its average %lf, "
                        "average kept\n",
                        current_orb_dir, lastavg);
        return lastavg;
    }
    return current_orb_dir;
}

/* Given: current_orb_dir, the direction just computed (degrees).  Stores it
 * (or the last average, when implausible) in the ring of the last 100
 * samples.  Returns the mean of the stored samples (degrees), or 0 while
 * fewer than 100 have been stored. */
double avg_orb_dir(double current_orb_dir)
{
    const int32_t ArrayIndex = LoopCount % RING_SIZE;
    store_sample(ArrayIndex, plausible_sample(current_orb_dir));
    LoopCount = next_loop_count(LoopCount);

    const int32_t NumValuesToAvg = (LoopCount > RING_SIZE - 1) ? RING_SIZE : LoopCount;
    lastavg = partial_sums[NumValuesToAvg] / NumValuesToAvg;
    return (LoopCount > RING_SIZE - 1) ? lastavg : 0.0;
}
