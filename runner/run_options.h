/*
 * run_options.h - what a run of tavri-run is asked to do: the options as
 * read from the command line, and the ranges they take.
 */
#ifndef TAVRI_RUN_RUN_OPTIONS_H
#define TAVRI_RUN_RUN_OPTIONS_H

#include <cstdint>
#include <string>
#include <vector>

#include "feeds/telemetry_faults.h"
#include "model/observer_site.h"

namespace tavri_run
{

/* The output files and their names under --out-dir: run/output_table.h. */

/* The ranges the options take. */
constexpr double RATE_LOWEST = 0.001; /* frames per second of host time */
constexpr double RATE_HIGHEST = 100000.0;
constexpr double SAMPLE_RATE_LOWEST = 0.001; /* simulated samples per second */
constexpr double SAMPLE_RATE_HIGHEST = 1000.0;
constexpr double LIVE_LEAD_MOST = 1e9;                   /* s */
constexpr std::int64_t FRAMES_MOST = 1000000000000000LL; /* 10^15 */

struct Options {
    std::string telemetry;     /* recorded telemetry; "-": standard input, live; empty: none */
    bool follow = false;       /* read --telemetry live, waiting for more at its end */
    double live_lead = 60.0;   /* s a live row may lie ahead of host time (LIVE_LEAD_DEFAULT) */
    std::string tle;           /* element sets whose orbit SGP4 gives; empty: none */
    std::string satellite;     /* the set's name or catalog number; empty: the first */
    std::string ephemeris;     /* CCSDS orbit ephemeris interpolated; empty: none */
    std::string truth;         /* ephemeris or element set the accuracy report compares with */
    std::string attitude;      /* CCSDS attitude ephemeris of made telemetry; empty: LVLH */
    std::string epoch_text;    /* as given; empty: now */
    std::int64_t epoch_ms = 0; /* UTC of host time 0, Unix milliseconds */
    bool epoch_given = false;
    double rate = 60.0;       /* frames per second of host time */
    std::int64_t frames = -1; /* -1: not given */
    double duration = -1.0;   /* s; -1: not given */
    std::string plugin;       /* empty: the module beside the runner */
    std::vector<std::string> plugin_options;
    int double_on = 1;
    int lvlh_gate = 1;
    std::string out, log, plot; /* output files, after --out-dir is applied */
    std::string out_dir;
    std::string accuracy, accuracy_plot; /* displayed against true positions: CSV, SVG */
    bool accuracy_asked = false;         /* named on their own, not by --out-dir */
    double dut1 = 0.0;                   /* UT1 - UTC, s, for the truth */
    bool observer_given = false;         /* --observer: passes over this place */
    ObserverSite observer;
    std::string passes;         /* the passes over the observer (CSV), after --out-dir */
    std::string plugin_stderr;  /* the plug-in's standard error; empty: the terminal */
    std::string save_telemetry; /* the telemetry the run used, as CSV */
    bool realtime = false;
    bool view = false;              /* serve the scene to a browser while the frames run */
    double speed = 1.0;             /* --view: host seconds per wall second; 0: unpaced */
    int port = 8765;                /* --view: TCP port; 0: any free one */
    std::string bind = "127.0.0.1"; /* --view: address to listen on */
    double pause_at = -1.0;         /* --view: pause before this host time, s; -1: never */
    bool quiet = false;
    double sample_rate = 1.0; /* simulated samples per second */
    Faults faults;            /* of the simulated link */
    std::uint64_t seed = 1;
    bool rate_given = false; /* --rate was on the command line */
};

} // namespace tavri_run

#endif
