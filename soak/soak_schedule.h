/*
 * soak_schedule.h - what the telemetry and the host do on each frame of a
 * long run: a 60 Hz host clock, a fresh ISS sample once a second, and
 * recurring disturbances (samples 20 km off that the plausibility test must
 * reject, an unreadable time tag, a frame closer than the minimum interval,
 * a pause of the cycle through the EARTH flag).
 */
#ifndef SOAK_SCHEDULE_H
#define SOAK_SCHEDULE_H

#include <cstdint>

namespace soak
{

constexpr int FRAMES_PER_SECOND = 60;
constexpr std::int64_t BURST_EVERY = 10000; /* frames; then 3 samples 20 km off */
constexpr int BURST_SAMPLES = 3;
constexpr std::int64_t TAG_FAULT_EVERY = 7777; /* frames; time tag unreadable */
constexpr std::int64_t THROTTLE_EVERY = 1000;  /* frames; one more 10 us later */
constexpr std::int64_t PAUSE_EVERY = 250000;   /* frames; EARTH flag off once, half-way
                                                  between bursts (a re-initialization
                                                  takes its first sample up untested) */
constexpr double OFFSET_M = 20000.0;

/* What happens on frame n. */
struct FrameEvent {
    double host_time; /* s */
    bool new_sample;  /* a sample with a new time tag arrives */
    bool offset;      /* ... 20 km off the orbit: must be rejected */
    bool tag_fault;   /* the time tag cannot be read */
    bool throttled;   /* a second run 10 us after this one */
    bool paused;      /* the EARTH flag is clear for this frame */
};

FrameEvent frame_event(std::int64_t n);

/* Frames after a pause during which the nodes may still show the position
 * of before it (the cycle waits for the time tag to change again). */
constexpr std::int64_t PAUSE_SETTLE_FRAMES = 3 * FRAMES_PER_SECOND;

/* True when a pause lies fewer than `frames` frames before frame n. */
bool pause_within(std::int64_t n, std::int64_t frames);

} // namespace soak

#endif
