/*
 * view_speed.h - the speeds a viewed run may take: host seconds per
 * wall-clock second, or 0 for frames as fast as the machine allows.
 */
#ifndef TAVRI_RUN_VIEW_SPEED_H
#define TAVRI_RUN_VIEW_SPEED_H

#include <string>

namespace tavri_run
{

/* The largest speed, host seconds per wall second (about 11.6 days of host
 * time per second). */
constexpr double VIEW_SPEED_MAX = 1e6;

/* What a valid speed is, for messages. */
extern const char *const VIEW_SPEED_RULE;

/* True for 0 (unpaced) and for finite speeds in (0, VIEW_SPEED_MAX]. */
bool view_speed_valid(double speed);

/* Reads a speed written as a decimal number, the whole text; false when
 * text is not one or the speed is not valid. */
bool parse_view_speed(const std::string &text, double &speed);

} // namespace tavri_run

#endif
