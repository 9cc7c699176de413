/*
 * plugin_run.h - one run of the plug-in in the stand-in host: the scene,
 * the telemetry, the virtual clock, the frames and what they leave behind.
 */
#ifndef TAVRI_RUN_PLUGIN_RUN_H
#define TAVRI_RUN_PLUGIN_RUN_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "accuracy/accuracy_observer.h"
#include "model/frame_observer.h"
#include "model/frame_pacer.h"
#include "model/telemetry_feed.h"
#include "passes/pass_finder.h"
#include "run_options.h"

namespace tavri_run
{

/* What the frames did, for the summary: the counts the observers saw,
 * and the rest. */
struct RunStatistics : FrameCounts {
    std::int64_t frames_planned = 0;
    std::int64_t frames_run = 0;
    bool have_ground = false; /* some frame wrote the EARTH node */
    double lat_min = 0, lat_max = 0, lon_min = 0, lon_max = 0, alt_min = 0, alt_max = 0;
    double final_lat = 0, final_lon = 0, final_alt = 0; /* degrees, km */
    double wall_seconds = 0;                            /* of the frame loop */
    bool interrupted = false;
    int stop_signal = 0;                  /* the signal that stopped the run, or 0 */
    std::int64_t plugin_stderr_lines = 0; /* written to --plugin-stderr */
    bool truth_known = false;             /* the feed knows where the station truly was */
    bool accuracy_measured = false;       /* an accuracy report ran */
    AccuracyStatistics accuracy;
    bool passes_found = false;      /* --observer: the passes were looked for */
    std::vector<Pass> passes;       /* over the observer, in time order */
    std::int64_t skipped_lines = 0; /* malformed telemetry lines skipped */
    std::int64_t lines_read = 0;    /* lines of a live input read */
    InputEvents input;              /* what happened to the input besides its rows */
};

/* modified_calls: TVF_ModifiedNode calls during the frame; reads: telemetry
 * reads during it; posvel_readable: the current sample's position and
 * velocity can be read; indicator: ISS_STATE.x after the frame. */
FrameKind classify_frame(std::int64_t modified_calls, std::int64_t reads, bool posvel_readable,
                         double indicator);

/* Frames k with k / rate <= duration: the count N (at least 1). */
std::int64_t frames_for_duration(double duration, double rate);

struct RunPlan {
    const Options *options = nullptr;
    std::string plugin_path;
    std::int64_t frames = 0; /* INT64_MAX: until the feed ends or an interrupt */
    TelemetryFeed *feed = nullptr;
    FramePacer *pacer = nullptr; /* null: as fast as the machine allows */
    /* A fresh feed from the start, for a pacer that begins the run again
     * from frame 0 (null with the reason when there is none); empty when
     * the telemetry cannot be had again (live). */
    std::function<TelemetryFeed *(std::string &error)> restart_feed;
    std::vector<FrameObserver *> observers; /* besides the files the options name */
    RunInfo info;
};

/* Exit status of a run whose outputs could not all be written completely. */
constexpr int EXIT_OUTPUT_FAILED = 3;
/* Exit status of a replay whose recording changed while it was read: the
 * run ended at the change, with complete files. */
constexpr int EXIT_INPUT_CHANGED = 4;

/* Runs the plan; a pacer's restart (the answer of a wait or of at_end;
 * without restart_feed the run ends there, as at stop) has the run
 * begin again from frame 0 with the plug-in module loaded anew, a fresh
 * feed and the output files created anew.  Returns the exit status: 0 completed, 1 the module could
 * not be loaded, refused to run or could not be loaded anew, 2 an output file could not be created
 * or a helper thread not started (none is left behind), EXIT_OUTPUT_FAILED an output could not be
 * written completely or created anew (it takes precedence over a signal), 128 + the
 * signal's number when a stopping signal ended the run (files complete; a signal
 * while they were completed counts too),
 * EXIT_INPUT_CHANGED when the recording changed during the replay;
 * error says why for 1, 2 and EXIT_OUTPUT_FAILED, one line per failed
 * output.  Once the outputs are made, the stopping signals stay held
 * (run_signals::hold) when it returns, so that the caller's summary names
 * one that comes later. */
int run_plugin(const RunPlan &plan, RunStatistics &stats, std::string &error);

} // namespace tavri_run

#endif
