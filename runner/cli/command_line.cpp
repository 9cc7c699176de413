/*
 * command_line.cpp - parsing and checking the options of tavri-run.
 */
#include "command_line.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include <CLI/CLI.hpp>

#include "astro/utc_epoch.h"
#include "feeds/iss_simulation.h"
#include "option_numbers.h"
#include "run/output_table.h"
#include "view/view_bind.h"
#include "view/view_speed.h"

namespace tavri_run
{

namespace
{

const char *const DESCRIPTION =
    "tavri-run: runs the tavri_vendra plug-in in the stand-in tavri host on ISS telemetry from "
    "the built-in simulation, an element set (--elements), a recording (--telemetry FILE) or a "
    "live "
    "stream (--telemetry -, --follow), and records what it does to the scene.";

// parse_command_line prints this, the generated file list and FOOTER_END as one footer. The text
// is fixed: the defaults and limits it quotes are not taken from the constants that the checks
// use, so a changed limit must be changed here too.
const char *const FOOTER_START = R"(
Frames k = 0 .. N-1 run at host time t = k / rate; without --frames or --duration a
simulation or --elements runs one orbit and a replay runs until the time of its last row.
During frame k the plug-in's UTC clock reads epoch + t, truncated to whole milliseconds.
Every frame's clock reading must lie from 1980-01-06 (the start of GPS time) to
2100-02-28T23:59:59.999Z: the plug-in's calendar has no century rule and holds only
from 1900-03-01 to 2100-02-28. A leap second (23:59:60) cannot be an epoch.
)";

/* After the list of --out-dir's files (out_dir_files_help). */
const char *const FOOTER_END = R"(
Telemetry CSV: header time,NAME,NAME,... with the plug-in's telemetry names; a row is
current from its time (inclusive) to the next row's; an empty cell cannot be read.
Live telemetry (--telemetry - or --follow) is paced to the wall clock: a row becomes
current once it has been read and its time has come; a malformed row is reported and
skipped, and so is a row more than --live-lead seconds (default 60) ahead of the run's
host time when it is read.  Standard input ends the run at its end; --follow waits for
more until Ctrl-C and follows the name as tail -F does: a truncated file is read again
from its start, a new file at the name (rotation) or one re-created after a deletion
from its start, each with its header checked again; every such event is reported.

Plug-in options that begin with '-' are given as --plugin-option=-debug_state.

With --view the runner serves http://BIND:PORT/ (default http://127.0.0.1:8765/) while
the frames run: the 3-D scene, a ground-track map and the node values of the latest
frame, with pause, resume and speed controls.  The server ends with the run.

Outputs are checked before the first frame: each must be creatable, no two may be
one file and none may be the --telemetry input. Every write is checked.

Exit status:
  0    run completed
  1    plug-in module not loaded or refused to run
  2    usage or input error (nothing run, no output left behind)
  3    an output could not be written completely (each one named on stderr)
  4    the recording changed during the replay: the run ended at the change
       (said on stderr and in the summary; files are complete)
  129  stopped by SIGHUP, 130 by SIGINT (Ctrl-C), 143 by SIGTERM (files are complete))";

/* The numbers of the options, as given. */
struct NumberTexts {
    // CLI11 stores these as plain text, and read_numbers converts them after parsing. That way the
    // runner's own strict readers decide what counts as a number and word the complaint. A text is
    // only looked at when its option was given.
    std::string rate, frames, duration, sample_rate, seed, double_on, lvlh_gate, live_lead;
    std::string port, speed, pause_at, dut1, observer;
};

// %g keeps six significant digits and drops trailing zeros, so 240 prints as 240 and 1000000 as
// 1e+06.
std::string range_text(double low, double high)
{
    char text[96];
    std::snprintf(text, sizeof text, "from %g to %g", low, high);
    return text;
}

// The number is read straight into value, so a number outside the range can already stand there
// when false is returned. The callers give up on the whole command line in that case.
bool read_rate(const std::string &option, const std::string &text, double low, double high,
               const char *unit, double &value, std::string &message)
{
    const std::string what = std::string("a rate ") + range_text(low, high) + " " + unit;
    NumberText why = read_real_number(text, value);
    // Written as a negated "inside" test so that a NaN, which fails every comparison, also counts
    // as out of range.
    if (why == NumberText::ok && !(value >= low && value <= high))
        why = NumberText::out_of_range;
    if (why == NumberText::ok)
        return true;
    message = number_complaint(option, text, why, what);
    return false;
}

// The range test is left to read_whole_number. The result is always 64 bits wide; callers narrow
// it afterwards, relying on the limits they passed.
bool read_whole(const std::string &option, const std::string &text, std::uint64_t low,
                std::uint64_t high, std::uint64_t &value, std::string &message)
{
    const NumberText why = read_whole_number(text, low, high, value);
    if (why == NumberText::ok)
        return true;
    message = number_complaint(option, text, why,
                               "a whole number in decimal digits from " + std::to_string(low) +
                                   " to " + std::to_string(high));
    return false;
}

/* A real number of text within [low, high] (both finite); false with
 * the complaint naming what (the value and its range). */
bool read_real_in(const std::string &option, const std::string &text, double low, double high,
                  const std::string &what, double &value, std::string &message)
{
    // Reads into a local first, so value keeps its old content when the text is refused, unlike in
    // read_rate.
    double v = 0.0;
    NumberText why = read_real_number(text, v);
    if (why == NumberText::ok && !(v >= low && v <= high))
        why = NumberText::out_of_range;
    if (why != NumberText::ok) {
        message = number_complaint(option, text, why, what);
        return false;
    }
    value = v == 0.0 ? 0.0 : v; /* "-0" is 0 */
    return true;
}

/* --observer LAT,LON[,HEIGHT]: degrees north, degrees east, metres above
 * the WGS 84 ellipsoid, each read as the other numbers are. */
bool read_observer(const std::string &text, ObserverSite &site, std::string &message)
{
    // Splits at every comma and keeps empty parts: "51.5,-0.1" gives two parts, and "51.5,-0.1,"
    // gives three, the last one empty. The empty part then goes to the number reader like any
    // other, instead of being dropped silently.
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = text.find(',', from);
        parts.push_back(text.substr(from, comma == std::string::npos ? comma : comma - from));
        if (comma == std::string::npos)
            break;
        from = comma + 1;
    }
    if (parts.size() < 2 || parts.size() > 3) {
        message = "--observer: '" + text +
                  "' is not LAT,LON or LAT,LON,HEIGHT (degrees north, degrees east, metres)";
        return false;
    }
    const std::string where = "--observer '" + text + "'";
    // The chain stops at the first number refused, so message describes that one, and site may
    // then be partly filled. Without a third part the height keeps the value it came with. The
    // longitude range admits both the -180 to 180 and the 0 to 360 way of counting.
    return read_real_in(where + " latitude", parts[0], -90.0, 90.0,
                        "a latitude in degrees from -90 to 90", site.latitude_deg, message) &&
           read_real_in(where + " longitude", parts[1], -180.0, 360.0,
                        "a longitude in degrees east from -180 to 360", site.longitude_deg,
                        message) &&
           (parts.size() < 3 ||
            read_real_in(where + " height", parts[2], -500.0, 20000.0,
                         "a height in metres above the WGS 84 ellipsoid from -500 to 20000",
                         site.height_m, message));
}

/* The viewer's numbers, read as the others are. */
bool read_view_numbers(const CLI::App &app, const NumberTexts &t, Options &o, std::string &message)
{
    // Throughout the number readers, app.count tells whether an option was given; when it was not,
    // the field of o keeps its default.
    std::uint64_t whole = 0;
    if (app.count("--port")) {
        if (!read_whole("--port", t.port, 0, 65535, whole, message))
            return false;
        // The upper limit of 65535 makes the narrowing to int lossless.
        o.port = static_cast<int>(whole);
    }
    if (app.count("--speed") &&
        !read_real_in("--speed", t.speed, 0.0, VIEW_SPEED_MAX, VIEW_SPEED_RULE, o.speed, message))
        return false;
    // DBL_MAX as the upper limit means any finite time is accepted while infinity is refused.
    if (app.count("--pause-at") &&
        !read_real_in("--pause-at", t.pause_at, 0.0, DBL_MAX, "a host time in seconds, 0 or more",
                      o.pause_at, message))
        return false;
    return true;
}

/* The numbers, each read strictly and checked against its range. */
bool read_numbers(const CLI::App &app, const NumberTexts &t, Options &o, std::string &message)
{
    if (!read_view_numbers(app, t, o, message))
        return false;
    /* Strictly inside (-0.9, 0.9): the largest double below 0.9 is the
     * bound read inclusively. */
    if (app.count("--dut1") &&
        !read_real_in("--dut1", t.dut1, -std::nextafter(0.9, 0.0), std::nextafter(0.9, 0.0),
                      "UT1 - UTC in seconds, between -0.9 and 0.9", o.dut1, message))
        return false;
    // Taken from the count and not from the value, because --rate 60 leaves the same number as the
    // default does.
    o.rate_given = app.count("--rate") > 0;
    if (o.rate_given && !read_rate("--rate", t.rate, RATE_LOWEST, RATE_HIGHEST,
                                   "frames per second of host time", o.rate, message))
        return false;
    // Shared by the whole-number options below; each copies it out right after its own successful
    // read, before the next one overwrites it.
    std::uint64_t whole = 0;
    if (app.count("--frames")) {
        if (!read_whole("--frames", t.frames, 1, FRAMES_MOST, whole, message))
            return false;
        o.frames = static_cast<std::int64_t>(whole);
    }
    // Zero is allowed and runs frame 0 alone, since the frames taken are those with k / rate <=
    // SECONDS. A negative number reads correctly as a number, so its reason is changed to
    // out_of_range for the complaint; any other reason is passed on as it is.
    if (app.count("--duration")) {
        const NumberText why = read_real_number(t.duration, o.duration);
        if (why != NumberText::ok || o.duration < 0.0) {
            message = number_complaint("--duration", t.duration,
                                       why == NumberText::ok ? NumberText::out_of_range : why,
                                       "a number of seconds, 0 or more");
            return false;
        }
    }
    if (app.count("--live-lead")) {
        // Zero is excluded here while the upper limit is included, which read_real_in cannot
        // express because both its limits are inclusive.
        const NumberText why = read_real_number(t.live_lead, o.live_lead);
        if (why != NumberText::ok || !(o.live_lead > 0.0 && o.live_lead <= LIVE_LEAD_MOST)) {
            message = number_complaint("--live-lead", t.live_lead,
                                       why == NumberText::ok ? NumberText::out_of_range : why,
                                       "a number of seconds above 0, at most 10^9");
            return false;
        }
    }
    if (app.count("--sample-rate") &&
        !read_rate("--sample-rate", t.sample_rate, SAMPLE_RATE_LOWEST, SAMPLE_RATE_HIGHEST,
                   "samples per second", o.sample_rate, message))
        return false;
    if (app.count("--seed") && !read_whole("--seed", t.seed, 0, UINT64_MAX, o.seed, message))
        return false;
    // This switch and --lvlh-gate take the digits 0 or 1 and are kept as int; the range limit
    // makes the cast exact.
    if (app.count("--double-on")) {
        if (!read_whole("--double-on", t.double_on, 0, 1, whole, message))
            return false;
        o.double_on = static_cast<int>(whole);
    }
    if (app.count("--lvlh-gate")) {
        if (!read_whole("--lvlh-gate", t.lvlh_gate, 0, 1, whole, message))
            return false;
        o.lvlh_gate = static_cast<int>(whole);
    }
    return true;
}

/* A file option given an empty name is refused, not taken as "none";
 * the first in this order is named. */
bool check_file_names(const CLI::App &app, const Options &o, std::string &message)
{
    const std::pair<const char *, const std::string *> files[] = {
        {"--telemetry", &o.telemetry},
        {"--out", &o.out},
        {"--log", &o.log},
        {"--plot", &o.plot},
        {"--out-dir", &o.out_dir},
        {"--plugin-stderr", &o.plugin_stderr},
        {"--plugin", &o.plugin},
        {"--save-telemetry", &o.save_telemetry},
        {"--elements", &o.tle},
        {"--ephemeris", &o.ephemeris},
        {"--truth", &o.truth},
        {"--attitude", &o.attitude},
        {"--accuracy", &o.accuracy},
        {"--accuracy-plot", &o.accuracy_plot},
        {"--passes", &o.passes}};
    // A name made only of spaces counts as empty here, while the file names below are refused only
    // when they have no characters at all.
    if (app.count("--satellite") && o.satellite.find_first_not_of(' ') == std::string::npos) {
        message = "--satellite: the name is empty (leave --satellite out for the file's first set)";
        return false;
    }
    // An option that was left out also has an empty string, so the count is what separates "not
    // given" from "given as empty". After this check the later code can read an empty path as "not
    // asked for".
    for (const auto &[option, name] : files)
        if (app.count(option) && name->empty()) {
            message = std::string(option) + ": the file name is empty" +
                      (std::string(option) == "--telemetry"
                           ? " (leave --telemetry out to run the built-in simulation)"
                           : "");
            return false;
        }
    /* An output of the table not listed above: after them. */
    for (const OutputRow &row : output_table())
        if (app.count(row.option) && (o.*row.path).empty()) {
            message = std::string(row.option) + ": the file name is empty";
            return false;
        }
    return true;
}

/* Every option that takes a value, except the repeatable --plugin-option,
 * given at most once: "--frames is given twice". */
bool given_once(const CLI::App &app, std::string &message)
{
    // Works on the counts CLI11 keeps, which include the earlier values that the TakeLast policy
    // discards. Both spellings of one option add to the same count: --tle a --elements b is
    // reported as --elements given twice.
    for (const CLI::Option *option : app.get_options()) {
        const std::size_t n = option->count();
        // A type size of 0 marks a flag such as --quiet, which may be repeated because a second
        // one changes nothing.
        if (n < 2 || option->get_type_size() == 0 || option->get_name() == "--plugin-option")
            continue;
        message = option->get_name() + " is given " +
                  (n == 2 ? std::string("twice") : std::to_string(n) + " times") + ": give it once";
        return false;
    }
    return true;
}

/* Checks that need several options, and the values CLI11 cannot check. */
bool check_options(const CLI::App &app, Options &o, const NumberTexts &numbers,
                   const std::string &faults_text, std::string &message)
{
    // Repeated options come first, then empty names, then numbers. The chain stops at the first
    // failure, so message holds a single complaint, and everything below can rely on file names
    // that are not empty and numbers within their ranges.
    if (!given_once(app, message) || !check_file_names(app, o, message) ||
        !read_numbers(app, numbers, o, message))
        return false;
    // epoch_ms is filled only when the option is given; epoch_given records that, so that the
    // default of the current time can be told from an epoch the user chose.
    if (app.count("--epoch")) {
        std::string why;
        if (!parse_utc_epoch(o.epoch_text, o.epoch_ms, why)) {
            message = "--epoch: " + why;
            return false;
        }
        o.epoch_given = true;
    }
    // An explicitly empty --telemetry has been refused already, so an empty string here means the
    // option was left out.
    if (o.follow && o.telemetry.empty()) {
        message = "--follow needs --telemetry FILE (the file to keep reading)";
        return false;
    }
    // Telemetry is live in two cases, standard input or a followed file. A plain replay has
    // neither, and the option is refused there so that it is not ignored without notice.
    if (app.count("--live-lead") && o.telemetry != "-" && !o.follow) {
        message = "--live-lead applies to live telemetry only (--telemetry - or --follow)";
        return false;
    }
    // Recorded and live telemetry bring their own samples, so there is nothing for the sampling
    // and fault options to act on. The test looks at the count, so giving even the default value
    // is refused.
    if (!o.telemetry.empty()) {
        for (const char *sim_only : {"--sample-rate", "--faults", "--seed"})
            if (app.count(sim_only)) {
                message =
                    std::string(sim_only) +
                    " applies to the built-in simulation and --elements only, not to --telemetry";
                return false;
            }
    }
    // Tested by count because these options have defaults, which would otherwise look like
    // requests for the viewer.
    if (!o.view)
        for (const char *view_only : {"--speed", "--port", "--bind", "--pause-at"})
            if (app.count(view_only)) {
                message = std::string(view_only) + " applies to --view only";
                return false;
            }
    // Checked only with --view, whether the address was given or is the default.
    if (o.view && !view_bind_valid(o.bind)) {
        message = "--bind: '" + o.bind +
                  "' is not an IPv4 or IPv6 address in numeric form (e.g. 127.0.0.1 or ::1)";
        return false;
    }
    // Asking for either the report or its plot is enough. This is settled before apply_out_dir
    // runs, so it reflects names the user gave and not names filled in from the directory, and
    // each row's out_dir_gives receives options in which it is already set.
    o.accuracy_asked = !o.accuracy.empty() || !o.accuracy_plot.empty();
    o.observer_given = app.count("--observer") > 0;
    if (o.observer_given && !read_observer(numbers.observer, o.observer, message))
        return false;
    // A row with a null needs stands on its own. Otherwise the option it names must be on the
    // command line itself; a default value does not satisfy it.
    for (const OutputRow &row : output_table())
        if (row.needs != nullptr && app.count(row.option) && !app.count(row.needs)) {
            message = std::string(row.option) + " applies to " + row.needs + " only";
            return false;
        }
    // parse_fault_list leaves its reason in message, and the option's name is put in front of it
    // afterwards.
    if (app.count("--faults") && !parse_fault_list(faults_text, o.faults, message)) {
        message = "--faults: " + message;
        return false;
    }
    return true;
}

/* Files under --out-dir for what was not named on its own. */
void apply_out_dir(Options &o)
{
    if (o.out_dir.empty())
        return;
    // The directory gets exactly one separator: "run" and "run/" both become "run/", and "/" stays
    // as it is. back() may be called because the empty name has returned above.
    const std::string dir = o.out_dir.back() == '/' ? o.out_dir : o.out_dir + "/";
    // Each row reaches its field of Options through a pointer to member, so a new output needs no
    // code here. A row without out_dir_name never gets a file from the directory, and one with
    // out_dir_gives gets it only if that function agrees. A path already set is kept: --out-dir
    // run --log my.log leaves the log at my.log. Rows are handled in table order, so out_dir_gives
    // sees the paths filled in for earlier rows.
    for (const OutputRow &row : output_table())
        if (row.out_dir_name != nullptr && (row.out_dir_gives == nullptr || row.out_dir_gives(o)) &&
            (o.*row.path).empty())
            o.*row.path = dir + row.out_dir_name;
}

/* The output options in the order of --help; an output not named here
 * follows the last (parse_command_line lists --out-dir before
 * --plugin-stderr's and --dut1 and --observer before --passes'). */
const char *const OUTPUT_HELP_ORDER[] = {
    "--out",      "--log",           "--plot",  "--plugin-stderr", "--save-telemetry",
    "--accuracy", "--accuracy-plot", "--passes"};

// Returns pointers to the table's rows and finds them again by address, so it depends on
// output_table() handing out the same storage on every call.
std::vector<const OutputRow *> outputs_in_help_order()
{
    std::vector<const OutputRow *> rows;
    // The copy into std::string makes the comparison below one of text and not of pointers.
    for (const std::string option : OUTPUT_HELP_ORDER)
        for (const OutputRow &row : output_table())
            if (row.option == option)
                rows.push_back(&row);
    // Whatever the fixed order does not mention is appended in table order, so a newly added
    // output still gets its option and its help line.
    for (const OutputRow &row : output_table())
        if (std::find(rows.begin(), rows.end(), &row) == rows.end())
            rows.push_back(&row);
    return rows;
}

/* "a", "a or b", "a, b or c": the words joined, the last by last. */
std::string word_list(const std::vector<std::string> &words, const char *last)
{
    std::string text;
    // The test for the first word comes before the test for the last, so a single word, which is
    // both, gets no joiner. The caller passes last with its own spaces, as in " and ".
    for (std::size_t i = 0; i < words.size(); ++i)
        text += (i == 0 ? "" : i + 1 == words.size() ? last : ", ") + words[i];
    return text;
}

/* Whether --out-dir gives the row's file whenever its option is not given. */
bool always_under_out_dir(const OutputRow &row)
{
    // Rows with an out_dir_gives condition are left out, because the help lines built from this
    // promise the file without conditions.
    return row.out_dir_name != nullptr && row.out_dir_gives == nullptr;
}

/* --out-dir's line in --help: the files it always gives. */
std::string out_dir_help()
{
    std::vector<std::string> names;
    for (const OutputRow &row : output_table())
        if (always_under_out_dir(row))
            names.push_back(row.out_dir_name);
    return "Write " + word_list(names, " and ") + " here";
}

/* The part of --help that lists the files under --out-dir: which options
 * name others, then the files, each with what it holds. */
std::string out_dir_files_help(const std::vector<const OutputRow *> &in_help_order)
{
    // The options in the heading follow the order of --help, while the files listed under it
    // follow the table.
    std::vector<std::string> options;
    for (const OutputRow *row : in_help_order)
        if (always_under_out_dir(*row))
            options.push_back(row->option);
    std::string text =
        "\nFiles under --out-dir DIR (unless " + word_list(options, " or ") + " name others):\n";
    // The description starts here, or two spaces after a name too long for it. "  DIR/" takes 6
    // characters, so a name of 10 is padded from 16 to 25, and one of 20 ends at 26 and is padded
    // to 28.
    const std::size_t column = 25; /* where what a file holds begins */
    for (const OutputRow &row : output_table()) {
        // Conditional files are listed as well; only rows that never go under the directory are
        // skipped. A row that has an out_dir_name must also have out_dir_holds, which is read
        // below without a null test.
        if (row.out_dir_name == nullptr)
            continue;
        std::string line = std::string("  DIR/") + row.out_dir_name;
        line.resize(std::max(line.size() + 2, column), ' ');
        // A newline inside the text is followed by 25 spaces, so continuation lines align under
        // the first one.
        for (const char *c = row.out_dir_holds; *c != '\0'; ++c)
            line += *c == '\n' ? "\n" + std::string(column, ' ') : std::string(1, *c);
        text += line + "\n";
    }
    return text;
}

} // namespace

#ifndef TAVRI_VERSION
#error "TAVRI_VERSION must give the project's version"
#endif

// The two literals are joined by the compiler, so TAVRI_VERSION must be defined as a quoted
// string.
const char *runner_version()
{
    return "tavri-run " TAVRI_VERSION;
}

// o comes in holding the defaults, and only what was given is overwritten. The result done means
// message holds the help or version text, and usage_error means it holds the complaint, with o
// possibly half filled. Only run promises options that passed every check.
CommandLine parse_command_line(int argc, const char *const *argv, Options &o, std::string &message)
{
    // The options added below keep references to o, numbers and faults_text and write to them when
    // app.parse runs, so all of these must outlive the parse.
    CLI::App app(DESCRIPTION, "tavri-run");
    /* An option given twice is refused by the runner's own check, with its
     * own words (given_once). */
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    const std::vector<const OutputRow *> outputs = outputs_in_help_order();
    app.footer(FOOTER_START + out_dir_files_help(outputs) + FOOTER_END);
    /* Wide enough that an option, its value and its exclusions stand apart
     * from the description (help2man reads the same text for the man page). */
    app.get_formatter()->column_width(34);
    app.set_version_flag("--version", runner_version());
    std::string faults_text;

    auto *telemetry =
        app.add_option("--telemetry", o.telemetry,
                       "Replay recorded telemetry (CSV) instead of the simulation; - reads it live "
                       "from standard input")
            ->type_name("FILE");
    // --elements comes first and is therefore the name used in messages, while counts can be asked
    // for under either name. The returned pointer is kept because --satellite and --ephemeris
    // refer to this option.
    auto *tle = app.add_option("--elements,--tle", o.tle,
                               "Telemetry of the orbit (SGP4) of an element set instead of the "
                               "simulation: two- or three-line sets, or an orbit mean-elements "
                               "message (JSON, CSV, XML or KVN), told from the content; --tle is "
                               "the same option")
                    ->type_name("FILE")
                    ->excludes(telemetry);
    app.add_option("--satellite", o.satellite,
                   "--elements: the set of this catalog number (up to nine digits, or Alpha-5 "
                   "such as A0001) or name (\"NAME\" in quotes for a name that reads as a "
                   "number); of several of one satellite the one whose epoch is nearest the "
                   "run's start (default: the file's first set)")
        ->type_name("NAME|NUMBER")
        ->needs(tle);
    // The two exclusions here and the one on --elements leave at most one of the three telemetry
    // sources; with none of them the simulation runs.
    app.add_option("--ephemeris", o.ephemeris,
                   "Telemetry of a CCSDS orbit ephemeris (OEM, KVN or XML) instead of the "
                   "simulation, interpolated at each sample; without --epoch the run starts at "
                   "its useable start")
        ->type_name("FILE")
        ->excludes(telemetry)
        ->excludes(tle);
    app.add_option("--truth", o.truth,
                   "The accuracy report's truth for any source, recordings and live telemetry "
                   "too: a CCSDS orbit ephemeris (OEM) or an element set (its first, or "
                   "--satellite's with --tle)")
        ->type_name("FILE");
    app.add_option("--attitude", o.attitude,
                   "Simulation, --tle and --ephemeris: the station's attitude from a CCSDS "
                   "attitude ephemeris (AEM, KVN or XML, quaternions from EME2000) instead of LVLH")
        ->type_name("FILE")
        ->excludes(telemetry);
    app.add_flag("--follow", o.follow,
                 "Read --telemetry FILE live while it is written, waiting for more at its end "
                 "(Ctrl-C stops)");
    app.add_option("--epoch", o.epoch_text,
                   "UTC of host time 0, e.g. 2019-12-09T18:00:00Z or 2019-12-09T18:00:00.250Z "
                   "(default: now)")
        ->type_name("UTC");
    NumberTexts numbers;
    app.add_option("--live-lead", numbers.live_lead,
                   "Live telemetry: a row more than SECONDS ahead of the run's host time is "
                   "reported and skipped (default: 60)")
        ->type_name("SECONDS");
    app.add_option("--rate", numbers.rate,
                   "Frames per second of host time, " + range_text(RATE_LOWEST, RATE_HIGHEST) +
                       " (default: 60)")
        ->type_name("HZ");
    auto *frames =
        app.add_option("--frames", numbers.frames, "Number of frames, from 1 to 10^15 (decimal)")
            ->type_name("N");
    app.add_option("--duration", numbers.duration, "Run the frames k with k/rate <= SECONDS")
        ->type_name("SECONDS")
        ->excludes(frames);
    app.add_option("--plugin", o.plugin,
                   "Plug-in module (default: tavri_vendra.so in LIB/tavri/plugins/ of the "
                   "installed tree, or beside tavri-run in the build tree)")
        ->type_name("PATH");
    // Each occurrence takes exactly one word; a list option would otherwise also swallow the words
    // that follow it. TakeAll replaces the TakeLast default set above, so every argument is kept
    // in the order given.
    app.add_option("--plugin-option", o.plugin_options,
                   "Argument for the plug-in (argv[1..] in order), repeatable")
        ->type_name("OPT")
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_option("--double-on", numbers.double_on,
                   "TVV_double_on: write ISS_INERTIAL_POS (default: 1)")
        ->type_name("0|1");
    app.add_option("--lvlh-gate", numbers.lvlh_gate,
                   "Flag 4 of ISS_INERTIAL_ATT: LVLH attitude update on (default: 1)")
        ->type_name("0|1");
    /* The output options from their rows, in --help's order, up to the
     * one named (all that are left for null). */
    auto output = outputs.begin();
    // The position is captured by reference, so each call goes on where the last one stopped and
    // every row is added once. The named option itself is not added; the next call starts with it.
    // By OUTPUT_HELP_ORDER the first call adds --out, --log and --plot, and --plugin-stderr then
    // follows --out-dir. A name that is not in the list would make the call add all remaining
    // rows.
    const auto add_outputs_before = [&](const char *option) {
        for (; output != outputs.end() &&
               (option == nullptr || (*output)->option != std::string(option));
             ++output)
            app.add_option((*output)->option, o.*(*output)->path, (*output)->help)
                ->type_name((*output)->value_name);
    };
    add_outputs_before("--plugin-stderr");
    app.add_option("--out-dir", o.out_dir, out_dir_help())->type_name("DIR");
    add_outputs_before("--passes");
    app.add_option("--dut1", numbers.dut1, "UT1 - UTC in seconds, for the truth (default 0)")
        ->type_name("SECONDS");
    app.add_option("--observer", numbers.observer,
                   "The station's passes over this place: latitude (degrees north), longitude "
                   "(degrees east) and height above the WGS 84 ellipsoid (m, default 0); rise, "
                   "culmination and set, and whether the pass can be seen, in the summary and "
                   "passes.csv")
        ->type_name("LAT,LON[,HEIGHT]");
    // Takes --passes and every output that OUTPUT_HELP_ORDER does not name.
    add_outputs_before(nullptr);
    app.add_flag("--realtime", o.realtime,
                 "Pace frames to the wall clock (Ctrl-C stops, files stay complete)");
    auto *view = app.add_flag("--view", o.view,
                              "Serve the scene live to a web browser (prints the URL); frames "
                              "follow the wall clock at --speed");
    // get_option throws for an unknown name, so --realtime has to be added before this line. The
    // two are exclusive because --view sets its own pace through --speed.
    view->excludes(app.get_option("--realtime"));
    // default_str changes only what --help shows. The speed used when the option is absent is the
    // one o came with, so the two have to be kept equal by hand.
    app.add_option("--speed", numbers.speed,
                   "With --view: host seconds per wall-clock second (0: as fast as the machine "
                   "allows); the page can change it")
        ->type_name("X")
        ->default_str("1");
    app.add_option("--pause-at", numbers.pause_at,
                   "With --view: pause before the first frame at or after this host time (s); the "
                   "page resumes")
        ->type_name("SECONDS");
    // The option is bound to a text that is still empty, so the default shown is taken from
    // o.port. --bind writes directly into o and can capture its default itself.
    app.add_option("--port", numbers.port,
                   "With --view: TCP port of the viewer, 0 to 65535 (0: any free port)")
        ->type_name("N")
        ->default_str(std::to_string(o.port));
    app.add_option("--bind", o.bind,
                   "With --view: address the viewer listens on, numeric IPv4 or IPv6 (beyond "
                   "loopback, anyone who can reach it and has the URL can drive the run)")
        ->type_name("ADDR")
        ->capture_default_str();
    app.add_flag("--quiet", o.quiet, "No progress line and no summary");
    app.add_option("--sample-rate", numbers.sample_rate,
                   "Simulation and --elements: telemetry samples per second, " +
                       range_text(SAMPLE_RATE_LOWEST, SAMPLE_RATE_HIGHEST) + " (default: 1)")
        ->type_name("HZ");
    // Kept as text and interpreted in check_options by parse_fault_list, so an unknown word is
    // reported like the runner's other complaints.
    app.add_option(
           "--faults", faults_text,
           "Simulation and --elements: faults, combinable: drop,stale,late,outage (or all, none)")
        ->type_name("LIST");
    app.add_option("--seed", numbers.seed,
                   "Simulation and --elements: seed of the fault pattern, 0 to 2^64-1 (default: 1)")
        ->type_name("N");

    try {
        // Help and version requests arrive as exceptions derived from ParseError, so their
        // handlers must stand before the general one, or asking for help would count as a usage
        // error.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &) {
        message = app.help();
        return CommandLine::done;
    } catch (const CLI::CallForVersion &v) {
        message = std::string(v.what()) + "\n";
        return CommandLine::done;
    } catch (const CLI::ParseError &e) {
        message = e.what();
        return CommandLine::usage_error;
    }
    // The checks run before apply_out_dir, while the paths in o are still only those the user
    // gave. The directory's names are filled in once the command line has been accepted.
    if (!check_options(app, o, numbers, faults_text, message))
        return CommandLine::usage_error;
    apply_out_dir(o);
    return CommandLine::run;
}

} // namespace tavri_run
