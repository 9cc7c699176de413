/*
 * run_summary.cpp - the report after a run.
 */
#include "run_summary.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "astro/utc_epoch.h"
#include "feeds/live_telemetry_feed.h"
#include "io/output_file.h"
#include "io/run_signals.h"
#include "run/output_table.h"

namespace tavri_run
{

namespace
{

/* Appends the formatted line, however long (a file name may be). */
void add(std::string &text, const char *format, ...)
{
    // The arguments are walked twice, once to measure and once to write. A va_list is spent after
    // one vsnprintf, so the second pass needs its own copy, taken before the first pass starts.
    va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // A negative length is a formatting error and zero is an empty result; both leave text as it
    // was.
    if (length > 0) {
        const std::size_t at = text.size();
        // One byte more than the length is made room for, because vsnprintf ends its output with a
        // NUL. The second resize cuts that NUL off again, so the next add continues right after
        // the last visible character.
        text.resize(at + static_cast<std::size_t>(length) + 1);
        std::vsnprintf(text.data() + at, static_cast<std::size_t>(length) + 1, format, again);
        text.resize(at + static_cast<std::size_t>(length));
    }
    // The copy is ended on both paths, also when nothing was written.
    va_end(again);
}

void add_file(std::string &text, const char *what, const std::string &path)
{
    // An output that was not asked for has an empty path and gets no line.
    if (!path.empty())
        add(text, "  %-10s %s\n", what, path.c_str());
}

/* "51.478 deg N, 0.000 deg E, 45 m": an observer's place. */
std::string place_text(const ObserverSite &site)
{
    char text[96];
    // The sign goes into the letter and the number is printed without it: -33.9 becomes "33.900
    // deg S". Zero counts as N or E, since only values below zero take S or W.
    std::snprintf(text, sizeof text, "%.3f deg %c, %.3f deg %c, %.0f m",
                  std::fabs(site.latitude_deg), site.latitude_deg < 0.0 ? 'S' : 'N',
                  std::fabs(site.longitude_deg), site.longitude_deg < 0.0 ? 'W' : 'E',
                  site.height_m);
    return text;
}

std::string pass_time(double unix_seconds)
{
    // Rounded to the nearest millisecond, not cut: 12.3456 s becomes 12346 ms.
    return format_utc_epoch(std::llround(unix_seconds * 1000.0));
}

/* The passes over --observer's place: how many, then one line each (the
 * first ten): rise, culmination, set, and whether it can be seen. */
void add_passes(std::string &text, const Options &o, const RunStatistics &s)
{
    // Without an observer, or when passes were not looked for, the section is left out. That
    // differs from a search that found none, which is told as "the station never rose".
    if (!o.observer_given || !s.passes_found)
        return;
    add(text, "  passes     %zu over %s during the run%s\n", s.passes.size(),
        place_text(o.observer).c_str(), s.passes.empty() ? " (the station never rose)" : "");
    std::size_t shown = 0;
    for (const Pass &p : s.passes) {
        // The eleventh pass ends the loop and prints only how many remain. With 12 passes, ten
        // lines are followed by "... 2 more", and the subtraction cannot wrap because this point
        // needs more than ten passes.
        if (++shown > 10) {
            add(text, "             ... %zu more in the passes file\n", s.passes.size() - 10);
            break;
        }
        // A pass cut by the start or end of the run has no true rise or set, so the wording
        // changes to "up at start" or "still up at end" beside the time held for it.
        add(text, "             %s %s az %.0f, highest %.1f deg at %s az %.0f, %s %s az %.0f%s\n",
            p.risen_before ? "up at start" : "rises", pass_time(p.rise_time).c_str(),
            p.rise_azimuth_deg, p.max_elevation_deg, pass_time(p.culmination_time).c_str(),
            p.culmination_azimuth_deg, p.sets_after ? "still up at end" : "sets",
            pass_time(p.set_time).c_str(), p.set_azimuth_deg, p.visible ? ", visible" : "");
    }
}

/* How far the displayed Earth was from the truth, or why that is not known. */
void add_accuracy(std::string &text, const Options &o, const RunStatistics &s)
{
    // The reasons for having no figures are tested from the broadest to the narrowest: no truth at
    // all, truth but no measurement, measurement but no frame compared. Below these returns
    // a.frames is not zero, so the maxima and the RMS rest on at least one frame.
    if (!s.truth_known) {
        add(text, "  accuracy   not known: the telemetry source has no truth to compare with\n");
        return;
    }
    if (!s.accuracy_measured) {
        add(text, "  accuracy   not measured (--accuracy FILE.csv or --out-dir measures it)\n");
        return;
    }
    const AccuracyStatistics &a = s.accuracy;
    // Zero compared frames has two causes. Here the station was shown, but at times the truth does
    // not reach; with uncovered also zero, no frame placed the Earth.
    if (a.frames == 0 && a.uncovered > 0) {
        add(text, "  accuracy   the truth covers none of the %lld frames that showed the station\n",
            static_cast<long long>(a.uncovered));
        return;
    }
    if (a.frames == 0) {
        add(text, "  accuracy   no frame placed the Earth, nothing to compare\n");
        return;
    }
    add(text,
        "  accuracy   ground error max %.3f km (at %.1f s), RMS %.3f km, 95%% %.3f km over "
        "%lld frames\n",
        a.ground_max, a.ground_max_time, a.ground_rms, a.ground_p95,
        static_cast<long long>(a.frames));
    add(text,
        "             largest along-track %.3f km, cross-track %.3f km, altitude %.3f km, "
        "drift between samples %.3f km (truth by ERFA, UT1 - UTC %g s)\n",
        a.along_max, a.cross_max, a.alt_max, a.growth_max, o.dut1);
    // Partial cover is told so that the figures are not read as covering the whole run: 90
    // compared and 10 uncovered frames give "90 of the 100".
    if (a.uncovered > 0)
        add(text,
            "             the truth covers %lld of the %lld frames that showed the station; "
            "the figures are of those\n",
            static_cast<long long>(a.frames), static_cast<long long>(a.frames + a.uncovered));
}

/* What the frames did, every frame counted once: fresh (with how many of
 * them could not read the attitude), stale, rejected, with the telemetry
 * unreadable, without an update. */
void add_frame_counts(std::string &text, const RunStatistics &s)
{
    // This line of the report is built from several calls. The optional parts appear only when
    // their count is above zero, and the newline comes last, so a new count belongs before that
    // final call.
    add(text, "  samples    %lld became current; frames: %lld fresh",
        static_cast<long long>(s.samples), static_cast<long long>(s.fresh));
    if (s.attitude_unreadable > 0)
        add(text, " (%lld with the attitude unreadable)",
            static_cast<long long>(s.attitude_unreadable));
    add(text, ", %lld stale (propagated), %lld rejected", static_cast<long long>(s.stale),
        static_cast<long long>(s.rejected));
    if (s.unreadable > 0)
        add(text, ", %lld with the telemetry unreadable", static_cast<long long>(s.unreadable));
    if (s.idle > 0)
        add(text, ", %lld without an update", static_cast<long long>(s.idle));
    add(text, "\n");
}

/* One count of a followed file's events, "1 truncation" or "2 deletions". */
void add_count(std::string &list, std::int64_t count, const char *singular, const char *plural)
{
    if (count == 0)
        return;
    // The separator goes in front of each entry but the first, so a list of one or of several
    // needs no trimming: "1 truncation, 2 deletions".
    list +=
        (list.empty() ? "" : ", ") + std::to_string(count) + " " + (count == 1 ? singular : plural);
}

/* What happened to the input besides its rows. */
void add_input_events(std::string &text, const Options &o, const InputEvents &e)
{
    // The kinds of event are gathered first, so that a file with none of them gets no "followed"
    // line at all.
    std::string followed;
    add_count(followed, e.truncated, "truncation", "truncations");
    add_count(followed, e.replaced, "replacement", "replacements");
    add_count(followed, e.deleted, "deletion", "deletions");
    add_count(followed, e.recreated, "re-creation", "re-creations");
    if (!followed.empty())
        add(text, "  followed   %s of %s\n", followed.c_str(), o.telemetry.c_str());
    if (e.changed_after_line > 0)
        add(text, "  input      %s changed during the replay: the replay ended after line %lld\n",
            o.telemetry.c_str(), static_cast<long long>(e.changed_after_line));
}

/* Writes text to standard output, after what stdio holds for it; false
 * with the failure named as any output's. */
bool write_standard_output(const std::string &text, std::string &error)
{
    // The writes below bypass stdio. What stdio still buffers must go out first, or earlier output
    // would appear after the summary.
    if (std::fflush(stdout) != 0) {
        error = output_failure("standard output", "the summary", errno, 0);
        return false;
    }
    std::size_t at = 0;
    // write may take only part of the text, so the loop goes on from the first byte not yet
    // written.
    while (at < text.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data() + at, text.size() - at);
        if (n > 0) {
            at += static_cast<std::size_t>(n);
        } else if (!(n < 0 && errno == EINTR)) {
            // An interrupted write is simply tried again; other results without progress end the
            // loop. A return of 0 sets no errno, so EIO stands in for it, and at tells how many
            // bytes had gone out.
            error = output_failure("standard output", "the summary", n < 0 ? errno : EIO,
                                   static_cast<std::int64_t>(at));
            return false;
        }
    }
    return true;
}

/* The status once a stopping signal came: 128 + its number over a
 * completed run (0) and a changed recording (4). */
int with_signal(int status)
{
    // Only 0 and EXIT_INPUT_CHANGED give way to the signal. Another status, such as a failed
    // output, is kept, because it tells of something the signal would hide.
    if ((status == 0 || status == EXIT_INPUT_CHANGED) && run_signals::stop_requested())
        return run_signals::exit_status();
    return status;
}

} // namespace

// Looks for a stopping signal twice, before and after the summary is written, because one may
// arrive at any moment. stats.interrupted separates the two: once it is set, the summary names the
// signal and the second look is skipped.
int report_run(const Options &o, const std::string &source, RunStatistics &stats, int status)
{
    // This must come before run_summary is called, which reads the signal from stats and not from
    // run_signals.
    if (!stats.interrupted && run_signals::stop_requested()) {
        stats.interrupted = true;
        stats.stop_signal = run_signals::stop_signal();
    }
    status = with_signal(status);
    if (!o.quiet) {
        std::string error;
        if (!write_standard_output(run_summary(o, source, stats), error)) {
            std::fprintf(stderr, "tavri-run: %s\n", error.c_str());
            // Set after the first with_signal, so a failed write replaces even a signal's status;
            // the second with_signal then leaves it alone.
            status = EXIT_OUTPUT_FAILED;
        }
    }
    // Reached with interrupted still false only when the signal came after the first look, too
    // late to be in the text, so standard error carries it.
    if (!stats.interrupted && run_signals::stop_requested()) {
        std::fprintf(stderr, "tavri-run: stopped by %s as the run ended\n",
                     run_signals::signal_name(run_signals::stop_signal()));
        status = with_signal(status);
    }
    return status;
}

std::string run_summary(const Options &o, const std::string &source, const RunStatistics &s)
{
    std::string text;
    add(text, "tavri-run: %s\n", source.c_str());
    add(text, "  epoch      %s (host time 0), %g frames per second of host time\n",
        format_utc_epoch(o.epoch_ms).c_str(), o.rate);
    // The first frame is at host time 0, so n frames span n - 1 intervals: 601 frames at 60 per
    // second end at 10 s. The test keeps a run without frames from giving a negative time.
    const double host_seconds =
        s.frames_run > 0 ? static_cast<double>(s.frames_run - 1) / o.rate : 0.0;
    const char *stopped = s.interrupted ? ", stopped by " : "";
    const char *by = s.interrupted ? run_signals::signal_name(s.stop_signal) : "";
    // INT64_MAX stands for a run without a planned number of frames. No "of N" is printed then;
    // the line says instead what ended the run, a signal or the end of the input.
    if (s.frames_planned == INT64_MAX && s.interrupted)
        add(text, "  frames     %lld, until stopped by %s (host time 0 to %.3f s)\n",
            static_cast<long long>(s.frames_run), by, host_seconds);
    else if (s.frames_planned == INT64_MAX)
        add(text, "  frames     %lld, until the input ended (host time 0 to %.3f s)\n",
            static_cast<long long>(s.frames_run), host_seconds);
    else
        add(text, "  frames     %lld of %lld (host time 0 to %.3f s)%s%s\n",
            static_cast<long long>(s.frames_run), static_cast<long long>(s.frames_planned),
            host_seconds, stopped, by);
    add_frame_counts(text, s);
    if (s.lines_read > 0)
        add(text, "  input      %lld lines read from %s\n", static_cast<long long>(s.lines_read),
            live_input_name(o.telemetry).c_str());
    if (s.skipped_lines > 0)
        add(text, "  input      %lld malformed lines skipped\n",
            static_cast<long long>(s.skipped_lines));
    add_input_events(text, o, s.input);
    add(text, "  host log   %lld warnings, %lld status lines\n", static_cast<long long>(s.warnings),
        static_cast<long long>(s.statuses));
    // The ranges and the final position mean something only once a frame has placed the Earth.
    if (s.have_ground) {
        add(text, "  latitude   %.3f to %.3f deg\n", s.lat_min, s.lat_max);
        add(text, "  longitude  %.3f to %.3f deg\n", s.lon_min, s.lon_max);
        add(text, "  altitude   %.3f to %.3f km\n", s.alt_min, s.alt_max);
        add(text, "  final      latitude %.4f deg, longitude %.4f deg, altitude %.3f km\n",
            s.final_lat, s.final_lon, s.final_alt);
    } else {
        add(text, "  ground     no frame placed the Earth (the plug-in wrote no EARTH node)\n");
    }
    add_accuracy(text, o, s);
    add_passes(text, o, s);
    // A wall time of zero gives 0 frames per second instead of a division by zero.
    const double fps =
        s.wall_seconds > 0.0 ? static_cast<double>(s.frames_run) / s.wall_seconds : 0.0;
    add(text, "  speed      %.0f frames per second (%.3f s of wall time)%s\n", fps, s.wall_seconds,
        o.realtime ? ", paced to the wall clock" : "");
    // The rows come from the shared output table, in its order, and row.path is a pointer to the
    // member of Options that holds the path. An output added to the table thus reaches the report
    // without a change here.
    for (const OutputRow &row : output_table()) {
        const std::string &path = o.*row.path;
        // A stderr row with an empty path matches neither branch and prints nothing; for the other
        // kinds add_file makes the same test. A when_measured row also needs a measured accuracy,
        // so a path alone does not list it.
        if (row.summary == SummaryLine::stderr_lines && !path.empty())
            add(text, "  %-10s %s (%lld lines the plug-in wrote to standard error)\n",
                row.summary_label, path.c_str(), static_cast<long long>(s.plugin_stderr_lines));
        else if (row.summary == SummaryLine::plain ||
                 (row.summary == SummaryLine::when_measured && s.accuracy_measured))
            add_file(text, row.summary_label, path);
    }
    return text;
}

} // namespace tavri_run
