/*
 * oem_ephemeris.cpp - an orbit ephemeris message checked and made ready
 * for interpolation, and the states between its nodes.
 */
#include "oem_ephemeris.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "astro/ephemeris_interpolation.h"

namespace tavri_run
{

namespace
{

// header_value takes no header keyword but these five. CLASSIFICATION is checked for repeats and
// for an empty value like the others, but its value is not kept.
const char *const HEADER_KEYS[] = {"CCSDS_OEM_VERS", "CREATION_DATE", "ORIGINATOR", "MESSAGE_ID",
                                   "CLASSIFICATION"};
// The one list serves both sides: metadata_value refuses a keyword that is not here, and
// header_value uses it to report a metadata keyword that turns up outside its block. Only the
// USEABLE_ spelling is listed, so the other one has to be renamed before the lookup.
const char *const METADATA_KEYS[] = {"OBJECT_NAME", "OBJECT_ID",          "CENTER_NAME",
                                     "REF_FRAME",   "REF_FRAME_EPOCH",    "TIME_SYSTEM",
                                     "START_TIME",  "USEABLE_START_TIME", "USEABLE_STOP_TIME",
                                     "STOP_TIME",   "INTERPOLATION",      "INTERPOLATION_DEGREE"};
// Checked by end_metadata before it reads a value. Since TIME_SYSTEM is among them, no segment's
// epochs are read in the time scale left by the segment before it.
const char *const REQUIRED_METADATA[] = {"OBJECT_NAME", "OBJECT_ID",  "CENTER_NAME", "REF_FRAME",
                                         "TIME_SYSTEM", "START_TIME", "STOP_TIME"};

/* Slack (s) for comparing epochs that the file writes with a few decimals
 * and the scales' arithmetic rounds: 1 microsecond. */
constexpr double EPOCH_SLACK = 1e-6;

bool listed(const char *const *keys, std::size_t count, const std::string &key)
{
    for (std::size_t k = 0; k < count; ++k)
        if (key == keys[k])
            return true;
    return false;
}

bool seen(const std::vector<std::string> &keys, const std::string &key)
{
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Changes the ASCII letters only, whatever the locale, and leaves other bytes as they are.
std::string upper(std::string text)
{
    for (char &c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

/* A number that is the whole text, finite. */
bool whole_number(const std::string &text, double &value)
{
    if (text.empty())
        return false;
    errno = 0;
    char *end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // strtod also takes hexadecimal numbers, "nan" and "inf", which the letter search keeps out; a
    // number too large becomes infinite and fails isfinite. The value is written even when the
    // answer is false, so callers must test the result before using it.
    return end == text.c_str() + text.size() && std::isfinite(value) &&
           text.find_first_of("xXpPnN") == std::string::npos;
}

/* A token "DDD:HH:MM:SS[.f]" of a comment line: the day of the year and
 * time of an event. */
bool event_time_token(const std::string &line, int &day, int &hour, int &minute, double &second)
{
    // Tries the blank-separated words in turn and stops at the first that fits: "BURN
    // 062:14:30:15.250 X" gives day 62, hour 14, minute 30, second 15.25. The outputs may hold
    // parts of a rejected word when the answer is false.
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && line[at] == ' ')
            ++at;
        std::size_t end = line.find(' ', at);
        if (end == std::string::npos)
            end = line.size();
        const std::string token = line.substr(at, end - at);
        at = end;
        // The shortest form, "DDD:HH:MM:SS", has 12 characters, so the length test must come
        // first: it makes the fixed positions read here and below exist.
        if (token.size() < 12 || token[3] != ':' || token[6] != ':' || token[9] != ':')
            continue;
        bool digits = true;
        for (std::size_t i : {0, 1, 2, 4, 5, 7, 8, 10, 11})
            digits = digits && token[i] >= '0' && token[i] <= '9';
        if (!digits)
            continue;
        day = std::atoi(token.substr(0, 3).c_str());
        hour = std::atoi(token.substr(4, 2).c_str());
        minute = std::atoi(token.substr(7, 2).c_str());
        // The year is not known yet, so day 366 passes here and place_events sorts out the years
        // it does not fit. Seconds below 61 leave room for a leap second.
        if (!whole_number(token.substr(10), second) || day < 1 || day > 366 || hour > 23 ||
            minute > 59 || second >= 61.0)
            continue;
        return true;
    }
    return false;
}

} // namespace

int OemSegment::window() const
{
    // A polynomial of degree d through positions needs d + 1 of them. A Hermite one takes a
    // position and a velocity from each state, so n states settle degree 2n - 1: degree 7 takes (7
    // + 2) / 2 = 4 states, an even degree 8 is rounded up to 5, and degree 1 still takes 2.
    if (method == OemMethod::lagrange)
        return degree + 1;
    return std::max(2, (degree + 2) / 2);
}

/* ---- the builder ---- */

bool OemBuilder::fail(OemPlace at, const std::string &what, std::string &error) const
{
    error =
        "line " + std::to_string(at.line) + ", column " + std::to_string(at.column) + ": " + what;
    // The result is false in every case, so that callers can refuse and return in one statement.
    return false;
}

// Reads the epoch in scale_, which end_metadata sets from TIME_SYSTEM; a call before that would
// use the scale of an earlier segment or the UTC it starts with.
bool OemBuilder::epoch_value(const std::string &text, OemPlace at, const char *what, double &tt,
                             std::string &error) const
{
    CalendarTime time;
    std::string why;
    if (!parse_ccsds_epoch(text, time, why)) {
        /* A complaint at a column of the epoch moves the place there. */
        if (why.rfind("column ", 0) == 0) {
            // Both columns count from 1, hence the - 1: an epoch written at column 14 with a
            // complaint at its column 5 is reported at column 18. The "column 5: " prefix is then
            // cut from the message, so that it does not name two columns.
            const int column = std::atoi(why.c_str() + 7);
            const std::size_t colon = why.find(": ");
            return fail({at.line, at.column + column - 1},
                        std::string(what) + " '" + text + "': " + why.substr(colon + 2), error);
        }
        return fail(at, std::string(what) + " '" + text + "': " + why, error);
    }
    // The text has the right form by now, but the instant may still not exist in this time scale.
    if (!tt_seconds_of(time, scale_, tt))
        return fail(at,
                    std::string(what) + " '" + text + "' is not a date of " +
                        time_scale_name(scale_) + " (a second of 60 where no leap second is)",
                    error);
    return true;
}

bool OemBuilder::header_value(const std::string &key, const std::string &value, OemPlace at,
                              std::string &error)
{
    // Asked before anything else, so that a metadata keyword in the wrong place is reported as
    // misplaced and not as unknown.
    if (listed(METADATA_KEYS, std::size(METADATA_KEYS), key) || key == "USABLE_START_TIME" ||
        key == "USABLE_STOP_TIME")
        return fail(at, key + " outside a META_START ... META_STOP block", error);
    // Must come before the test of an empty seen_: begin_segment clears that list, and a keyword
    // after it would otherwise be told that the message must begin with the version.
    if (header_done_)
        return fail(at, "keyword " + key + " in a segment's data", error);
    if (seen_.empty() && key != "CCSDS_OEM_VERS")
        return fail(at, "the message must begin with CCSDS_OEM_VERS, found " + key, error);
    if (!listed(HEADER_KEYS, std::size(HEADER_KEYS), key))
        return fail(at, "unknown header keyword " + key, error);
    if (seen(seen_, key))
        return fail(at, key + " given twice", error);
    seen_.push_back(key);
    if (value.empty())
        return fail(at, key + " has no value", error);
    if (key == "CCSDS_OEM_VERS") {
        double version;
        // Compared as a number, so "2" and "2.0" are both accepted; the text is kept as the file
        // wrote it.
        if (!whole_number(value, version) || (version != 2.0 && version != 3.0))
            return fail(at, "CCSDS_OEM_VERS " + value + " is not read: only versions 2.0 and 3.0",
                        error);
        out_.version = value;
    } else if (key == "CREATION_DATE") {
        CalendarTime t;
        std::string why;
        // Only the form of the date is checked. The parsed time is dropped and the text kept,
        // since nothing here computes with it.
        if (!parse_ccsds_epoch(value, t, why))
            return fail(at, "CREATION_DATE '" + value + "': " + why, error);
        out_.creation_date = value;
    } else if (key == "ORIGINATOR") {
        out_.originator = value;
    } else if (key == "MESSAGE_ID") {
        out_.message_id = value;
    }
    return true;
}

// Refuses nothing. Once the summary's heading is found, the flag stays on for the rest of the
// message, and each later comment line with an event time is kept. The lines wait for
// place_events, because their year can be told only from the ephemeris's first segment.
bool OemBuilder::comment(const std::string &text, OemPlace at, std::string &)
{
    if (upper(text).find("TRAJECTORY EVENT SUMMARY") != std::string::npos) {
        in_event_summary_ = true;
        return true;
    }
    int day, hour, minute;
    double second;
    if (in_event_summary_ && event_time_token(text, day, hour, minute, second)) {
        event_lines_.push_back(text);
        event_places_.push_back(at);
    }
    return true;
}

bool OemBuilder::begin_segment(OemPlace at, std::string &error)
{
    // The first segment closes the header, so the required keywords are looked for here, while
    // seen_ still holds the header's; it is cleared below for the metadata.
    if (!header_done_) {
        for (const char *key : {"CCSDS_OEM_VERS", "CREATION_DATE", "ORIGINATOR"})
            if (!seen(seen_, key))
                return fail(at, std::string("the header has no ") + key, error);
        header_done_ = true;
    }
    if (in_meta_)
        return fail(at, "META_START inside a segment's metadata", error);
    // The segment before must be closed before a new one is appended, because end_segment works on
    // the last one in the list.
    if (in_data_ && !end_segment(at, error))
        return false;
    out_.segments.emplace_back();
    out_.segments.back().line = at.line;
    seen_.clear();
    in_meta_ = true;
    // What the previous segment gave must not leak into this one: a degree flag left set, for
    // example, would stand for a degree this segment never named.
    have_useable_start_ = have_useable_stop_ = false;
    interpolation_text_.clear();
    degree_given_ = false;
    pending_.clear();
    return true;
}

// Values are only collected here, with their places. START_TIME may come before TIME_SYSTEM in the
// block, and its epoch cannot be read until the scale is known, so end_metadata reads them all.
bool OemBuilder::metadata_value(const std::string &given_key, const std::string &value, OemPlace at,
                                std::string &error)
{
    if (!in_meta_)
        return fail(at, given_key + " outside a META_START ... META_STOP block", error);
    std::string key = given_key;
    // Renaming comes before the check for repeats, so the two spellings in one block count as the
    // same keyword given twice.
    if (key == "USABLE_START_TIME" || key == "USABLE_STOP_TIME") {
        /* Older ISS files' spelling. */
        key = "USEABLE_" + key.substr(7);
        if (!usable_spelling_warned_)
            out_.warnings.push_back("line " + std::to_string(at.line) + ": " + given_key +
                                    " read as the standard's " + key);
        // Not reset by begin_segment: one warning serves the whole message, however many segments
        // use the spelling.
        usable_spelling_warned_ = true;
    }
    if (!listed(METADATA_KEYS, std::size(METADATA_KEYS), key))
        return fail(at, "unknown metadata keyword " + key, error);
    if (seen(seen_, key))
        return fail(at, key + " given twice in one segment's metadata", error);
    if (value.empty())
        return fail(at, key + " has no value", error);
    seen_.push_back(key);
    pending_.push_back({key, value, at});
    return true;
}

bool OemBuilder::end_metadata(OemPlace at, std::string &error)
{
    if (!in_meta_)
        return fail(at, "META_STOP without META_START", error);
    for (const char *key : REQUIRED_METADATA)
        if (!seen(seen_, key))
            return fail(at, std::string("the segment's metadata have no ") + key, error);
    OemSegment &segment = out_.segments.back();
    /* The time system first: the epochs are read in it. */
    for (const Pending &p : pending_)
        if (p.key == "TIME_SYSTEM" && !time_scale_from_name(upper(p.value), scale_))
            return fail(p.at, "TIME_SYSTEM " + p.value + " is not read (UTC, TAI, TT, GPS or TDB)",
                        error);
    segment.time_scale = scale_;
    bool have_start = false, have_stop = false;
    for (const Pending &p : pending_) {
        // Names from fixed lists are compared in capitals, so "Earth" passes as EARTH; the
        // object's name and identifier keep the case of the file.
        const std::string v = upper(p.value);
        if (p.key == "OBJECT_NAME") {
            segment.object_name = p.value;
        } else if (p.key == "OBJECT_ID") {
            segment.object_id = p.value;
        } else if (p.key == "CENTER_NAME") {
            if (v != "EARTH")
                return fail(p.at,
                            "CENTER_NAME " + p.value + ": only Earth-centred ephemerides are read",
                            error);
        } else if (p.key == "REF_FRAME") {
            if (!ephemeris_frame_from_name(v, segment.frame))
                return fail(p.at,
                            "REF_FRAME " + p.value + " is not read (EME2000, GCRF, ICRF or TEME)",
                            error);
        } else if (p.key == "REF_FRAME_EPOCH") {
            // The epoch must read, but its value is not used any further.
            double tt;
            if (!epoch_value(p.value, p.at, "REF_FRAME_EPOCH", tt, error))
                return false;
        } else if (p.key == "START_TIME") {
            have_start = epoch_value(p.value, p.at, "START_TIME", segment.start, error);
            if (!have_start)
                return false;
        } else if (p.key == "STOP_TIME") {
            have_stop = epoch_value(p.value, p.at, "STOP_TIME", segment.stop, error);
            if (!have_stop)
                return false;
        } else if (p.key == "USEABLE_START_TIME") {
            if (!epoch_value(p.value, p.at, "USEABLE_START_TIME", segment.useable_start, error))
                return false;
            have_useable_start_ = true;
        } else if (p.key == "USEABLE_STOP_TIME") {
            if (!epoch_value(p.value, p.at, "USEABLE_STOP_TIME", segment.useable_stop, error))
                return false;
            have_useable_stop_ = true;
        } else if (p.key == "INTERPOLATION") {
            interpolation_text_ = v;
            interpolation_at_ = p.at;
        } else if (p.key == "INTERPOLATION_DEGREE") {
            double degree;
            // The value is read as a real number, so "7.0" passes as 7 while "7.5" and "-1" are
            // refused.
            if (!whole_number(p.value, degree) || degree != std::floor(degree) || degree < 0)
                return fail(p.at, "INTERPOLATION_DEGREE " + p.value + " is not a whole number",
                            error);
            if (degree < 1)
                return fail(p.at, "INTERPOLATION_DEGREE 0 interpolates nothing", error);
            // A Hermite degree of 31 takes (31 + 2) / 2 = 16 states, as many as the highest
            // Lagrange degree, 15, takes.
            if (degree > 31)
                return fail(p.at, "INTERPOLATION_DEGREE " + p.value + " is above 31, the most read",
                            error);
            segment.degree = static_cast<int>(degree);
            degree_given_ = true;
            degree_at_ = p.at;
        }
    }
    if (segment.stop < segment.start)
        return fail(at, "STOP_TIME is before START_TIME", error);
    // The defaults have to be in place before the span is checked below, since a file may give
    // only one of the two useable times.
    if (!have_useable_start_)
        segment.useable_start = segment.start;
    if (!have_useable_stop_)
        segment.useable_stop = segment.stop;
    // The ends may pass START_TIME and STOP_TIME by the slack, as rounding can put equal times a
    // little apart, but the useable stop may not precede the useable start at all.
    if (segment.useable_start < segment.start - EPOCH_SLACK ||
        segment.useable_stop > segment.stop + EPOCH_SLACK ||
        segment.useable_stop < segment.useable_start)
        return fail(at,
                    "the useable span must lie within START_TIME ... STOP_TIME, its stop not "
                    "before its start",
                    error);
    if (!interpolation_text_.empty()) {
        segment.method_given = true;
        if (interpolation_text_ == "HERMITE") {
            segment.method = OemMethod::hermite;
        } else if (interpolation_text_ == "LAGRANGE") {
            segment.method = OemMethod::lagrange;
        } else if (interpolation_text_ == "LINEAR") {
            // Linear is a Lagrange polynomial of degree 1, through 2 states. It alone may leave
            // the degree out, and degree_given_ is tested first because segment.degree otherwise
            // still holds the Hermite default of 7.
            segment.method = OemMethod::lagrange;
            if (degree_given_ && segment.degree != 1)
                return fail(degree_at_, "INTERPOLATION LINEAR with a degree other than 1", error);
            segment.degree = 1;
            degree_given_ = true;
        } else {
            return fail(interpolation_at_,
                        "INTERPOLATION " + interpolation_text_ +
                            " is not read (HERMITE, LAGRANGE or LINEAR)",
                        error);
        }
        if (!degree_given_)
            return fail(interpolation_at_,
                        "INTERPOLATION " + interpolation_text_ + " without INTERPOLATION_DEGREE",
                        error);
        // state_at copies its nodes into arrays of INTERPOLATION_NODES_MOST, so a window of degree
        // + 1 states must fit there.
        if (segment.method == OemMethod::lagrange && segment.degree + 1 > INTERPOLATION_NODES_MOST)
            return fail(degree_at_, "a Lagrange degree above 15 is not read", error);
    } else if (degree_given_) {
        // A degree alone does not say which method it belongs to. With neither keyword the segment
        // keeps its defaults, Hermite of degree 7.
        return fail(degree_at_, "INTERPOLATION_DEGREE without INTERPOLATION", error);
    }
    in_meta_ = false;
    in_data_ = true;
    return true;
}

// fields and places run in parallel: the epoch at 0, position at 1 to 3 (km), velocity at 4 to 6
// (km/s), then perhaps three accelerations. The state is appended only after all checks, so a
// refused line leaves the segment as it was.
bool OemBuilder::state(const std::vector<std::string> &fields, const std::vector<OemPlace> &places,
                       std::string &error)
{
    const OemPlace at = places.empty() ? OemPlace{} : places[0];
    if (!in_data_)
        return fail(at, "a data line outside a segment's data", error);
    // With more than ten fields the place reported is that of the eleventh, the first one too
    // many; otherwise it is the start of the line.
    if (fields.size() != 7 && fields.size() != 10)
        return fail(fields.size() > 10 ? places[10] : at,
                    "a state has an epoch and 6 numbers (9 with accelerations), found " +
                        std::to_string(fields.size() ? fields.size() - 1 : 0) + " numbers",
                    error);
    OemSegment &segment = out_.segments.back();
    OemState s;
    if (!epoch_value(fields[0], places[0], "the state's epoch", s.tt, error))
        return false;
    double value[6];
    for (int k = 0; k < 6; ++k)
        if (!whole_number(fields[static_cast<std::size_t>(k) + 1], value[k]))
            return fail(places[static_cast<std::size_t>(k) + 1],
                        "'" + fields[static_cast<std::size_t>(k) + 1] + "' is not a number", error);
    // Accelerations have to be numbers, but they are not kept: neither interpolation method takes
    // them.
    for (std::size_t k = 7; k < fields.size(); ++k) {
        double unused;
        if (!whole_number(fields[k], unused))
            return fail(places[k], "'" + fields[k] + "' is not a number", error);
    }
    if (s.tt < segment.start - EPOCH_SLACK || s.tt > segment.stop + EPOCH_SLACK)
        return fail(at, "the state's epoch " + fields[0] + " is outside START_TIME ... STOP_TIME",
                    error);
    // Equal epochs are let through, and split_segment later cuts the segment there. Going back in
    // time is refused because the searches by time need the states in order.
    if (!segment.states.empty() && s.tt < segment.states.back().tt)
        return fail(at, "the state's epoch " + fields[0] + " is before the one above it", error);
    double m[3][3];
    // The rotation is taken at the state's own epoch and applied to position and velocity alike;
    // the factor 1000 turns km and km/s into m and m/s.
    frame_to_eme2000_matrix(segment.frame, s.tt, m);
    for (int i = 0; i < 3; ++i) {
        s.r[i] = 1000.0 * (m[i][0] * value[0] + m[i][1] * value[1] + m[i][2] * value[2]);
        s.v[i] = 1000.0 * (m[i][0] * value[3] + m[i][1] * value[4] + m[i][2] * value[5]);
    }
    segment.states.push_back(s);
    return true;
}

// Reached from begin_segment and from finish as well. When no data are open it returns true and
// changes nothing, so a second call after a segment is closed does no harm.
bool OemBuilder::end_segment(OemPlace at, std::string &error)
{
    if (in_meta_)
        return fail(at, "the segment's metadata have no META_STOP", error);
    if (!in_data_)
        return true;
    in_data_ = false;
    OemSegment &segment = out_.segments.back();
    if (segment.states.empty())
        return fail(
            at, "the segment that begins on line " + std::to_string(segment.line) + " has no state",
            error);
    // Counts the whole segment. Stretches between split times may still be shorter than the
    // window, which finish only warns of.
    if (static_cast<int>(segment.states.size()) < segment.window())
        return fail(at,
                    "the segment that begins on line " + std::to_string(segment.line) + " has " +
                        std::to_string(segment.states.size()) +
                        " states; its interpolation takes " + std::to_string(segment.window()),
                    error);
    /* Never beyond the states: no extrapolation. */
    segment.useable_start = std::max(segment.useable_start, segment.states.front().tt);
    // If the declared span misses the states altogether, the start ends up after the stop: a span
    // of 0 to 100 with states from 200 to 300 becomes 200 to 100, which holds no instant, so
    // state_at passes the segment over.
    segment.useable_stop = std::min(segment.useable_stop, segment.states.back().tt);
    return true;
}

// Must run after the segments are closed and before split_segment, which reads the events made
// here.
void OemBuilder::place_events()
{
    if (out_.segments.empty())
        return;
    /* The comment gives the day of the year; the year is the one that puts
     * the event nearest the ephemeris's first state. */
    const double first = out_.segments.front().states.empty()
                             ? out_.segments.front().start
                             : out_.segments.front().states.front().tt;
    const std::string first_text = utc_text_of_tt(first);
    const int year = std::atoi(first_text.substr(0, 4).c_str());
    for (std::size_t k = 0; k < event_lines_.size(); ++k) {
        int day, hour, minute;
        double second;
        // The result needs no test: comment kept only lines that this same function accepted.
        event_time_token(event_lines_[k], day, hour, minute, second);
        double best = 0.0;
        bool have = false;
        // The neighbouring years matter around New Year. With a first state on day 364 of 2024, an
        // event on day 002 is nearly a year away in 2024 but 4 days away in 2025, so 2025 is
        // taken. A year in which the date does not exist is skipped.
        for (int y : {year - 1, year, year + 1}) {
            char text[40];
            std::snprintf(text, sizeof text, "%04d-%03dT%02d:%02d:%09.6f", y, day, hour, minute,
                          second);
            CalendarTime time;
            std::string why;
            double tt;
            if (!parse_ccsds_epoch(text, time, why) || !tt_seconds_of(time, TimeScale::utc, tt))
                continue;
            if (!have || std::fabs(tt - first) < std::fabs(best - first))
                best = tt, have = true;
        }
        if (have)
            out_.events.push_back({best, event_lines_[k], event_places_[k].line});
    }
}

// Fills stretches and split_times side by side: entry k is the first state of a stretch and the
// instant from which it is used. It needs at least one state, which end_segment has made sure of.
void OemBuilder::split_segment(OemSegment &segment) const
{
    const std::vector<OemState> &s = segment.states;
    const int n = static_cast<int>(s.size());
    std::vector<std::pair<int, double>> splits; /* first state after, instant */
    for (const OemEvent &e : out_.events) {
        // An event at or before the first state has nothing ahead of it to part, and one after the
        // last state nothing behind it.
        if (e.tt <= s.front().tt || e.tt > s.back().tt)
            continue;
        // Finds the first state at or after the event. With states at 0, 240 and 480 s and an
        // event at 300 s, that is index 2; the split time stays 300, so an instant of 350 s is
        // worked from the states from 480 s on and not from those before the ignition.
        int i = static_cast<int>(
            std::lower_bound(s.begin(), s.end(), e.tt,
                             [](const OemState &a, double t) { return a.tt < t; }) -
            s.begin());
        /* A state at the ignition with a repeat: the repeat begins the
         * stretch after it. */
        if (i + 1 < n && s[static_cast<std::size_t>(i)].tt == e.tt &&
            s[static_cast<std::size_t>(i) + 1].tt == e.tt)
            ++i;
        splits.push_back({i, e.tt});
    }
    // Where two neighbouring states share an epoch, the second begins a new stretch at that epoch,
    // whether or not an event is listed there.
    for (int i = 1; i < n; ++i)
        if (s[static_cast<std::size_t>(i)].tt == s[static_cast<std::size_t>(i) - 1].tt)
            splits.push_back({i, s[static_cast<std::size_t>(i)].tt});
    // Sorted by index and then by instant, so that of several splits at one state the earliest
    // instant comes first and is the one kept below.
    std::sort(splits.begin(), splits.end());
    segment.stretches.assign(1, 0);
    // With minus infinity first, each instant has a split time at or before it, and the search in
    // state_at cannot fall off the front.
    segment.split_times.assign(1, -std::numeric_limits<double>::infinity());
    for (const auto &[index, instant] : splits) {
        if (index == segment.stretches.back())
            continue;
        segment.stretches.push_back(index);
        segment.split_times.push_back(instant);
    }
}

bool OemBuilder::finish(OemPlace at, std::string &error)
{
    // The last segment has no successor to close it, so it is closed here; metadata still open are
    // refused by the same call.
    if (in_meta_ || in_data_)
        if (!end_segment(at, error))
            return false;
    // Only a message without segments gets here with the header open. Its missing header keywords
    // are reported ahead of the missing segment.
    if (!header_done_) {
        for (const char *key : {"CCSDS_OEM_VERS", "CREATION_DATE", "ORIGINATOR"})
            if (!seen(seen_, key))
                return fail(at, std::string("the header has no ") + key, error);
    }
    if (out_.segments.empty())
        return fail(at, "the message has no segment", error);
    place_events();
    for (OemSegment &segment : out_.segments) {
        split_segment(segment);
        segment.times.clear();
        for (const OemState &s : segment.states)
            segment.times.push_back(s.tt);
        for (std::size_t k = 0; k < segment.stretches.size(); ++k) {
            const int from = segment.stretches[k];
            const int to = k + 1 < segment.stretches.size()
                               ? segment.stretches[k + 1]
                               : static_cast<int>(segment.states.size());
            // A short stretch is accepted with a warning, since state_at can take fewer states
            // there.
            if (to - from < segment.window())
                out_.warnings.push_back(
                    "the segment that begins on line " + std::to_string(segment.line) + " has " +
                    std::to_string(to - from) + " state(s) between two split times from " +
                    utc_text_of_tt(segment.states[static_cast<std::size_t>(from)].tt) +
                    " UTC: interpolated there with fewer states than its method takes");
        }
    }
    return true;
}

/* ---- interpolation ---- */

bool OemEphemeris::state_at(double tt, OrbitState &state) const
{
    for (const OemSegment &segment : segments) {
        // Where the useable spans of two segments overlap or touch, the earlier one in the file
        // gives the state.
        if (tt < segment.useable_start || tt > segment.useable_stop)
            continue;
        // The last split time not after tt picks the stretch. With split times of minus infinity
        // and 300, 299 falls in stretch 0 and 300 itself in stretch 1, so the instant of a split
        // belongs to what follows it.
        const int k = static_cast<int>(
            std::upper_bound(segment.split_times.begin(), segment.split_times.end(), tt) -
            segment.split_times.begin() - 1);
        const int from = segment.stretches[static_cast<std::size_t>(k)];
        const int to = static_cast<std::size_t>(k) + 1 < segment.stretches.size()
                           ? segment.stretches[static_cast<std::size_t>(k) + 1]
                           : static_cast<int>(segment.states.size());
        const int n = std::min(segment.window(), to - from);
        double times[INTERPOLATION_NODES_MOST], r[INTERPOLATION_NODES_MOST][3],
            v[INTERPOLATION_NODES_MOST][3];
        /* The window among the stretch's states. */
        const int first =
            from + interpolation_window(segment.times.data() + from, to - from, n, tt);
        // Times are counted from the window's first state, which gives the interpolation small
        // numbers in place of the hundreds of millions of seconds since J2000.0 of a present-day
        // epoch.
        const double origin = segment.states[static_cast<std::size_t>(first)].tt;
        for (int i = 0; i < n; ++i) {
            const OemState &s = segment.states[static_cast<std::size_t>(first + i)];
            times[i] = s.tt - origin;
            for (int c = 0; c < 3; ++c)
                r[i][c] = s.r[c], v[i][c] = s.v[c];
        }
        // With a single state a Lagrange polynomial would be a constant; Hermite still has the
        // velocity and carries the position along it.
        if (segment.method == OemMethod::hermite || n == 1) {
            hermite_interpolate(n, times, r, v, tt - origin, state.r, state.v);
        } else {
            // The velocity is interpolated from the states' own velocities, not derived from the
            // position's polynomial.
            lagrange_interpolate(n, times, r, tt - origin, state.r);
            lagrange_interpolate(n, times, v, tt - origin, state.v);
        }
        return true;
    }
    return false;
}

double OemEphemeris::useable_start() const
{
    // Without segments the start stays at plus infinity, and useable_stop likewise gives minus
    // infinity: an empty span.
    double t = std::numeric_limits<double>::infinity();
    for (const OemSegment &s : segments)
        t = std::min(t, s.useable_start);
    return t;
}

double OemEphemeris::useable_stop() const
{
    double t = -std::numeric_limits<double>::infinity();
    for (const OemSegment &s : segments)
        t = std::max(t, s.useable_stop);
    return t;
}

bool OemEphemeris::covers(double from, double to, double &gap) const
{
    /* Walk forward: the furthest stop of a span that holds the instant. */
    double t = from;
    for (;;) {
        // Minus infinity doubles as the mark that no span holds t. That can happen only on the
        // first pass, for from itself, because later passes start at an instant already found in a
        // span.
        double furthest = -std::numeric_limits<double>::infinity();
        for (const OemSegment &s : segments)
            if (t >= s.useable_start && t <= s.useable_stop)
                furthest = std::max(furthest, s.useable_stop);
        if (furthest == -std::numeric_limits<double>::infinity()) {
            gap = t;
            return false;
        }
        if (furthest >= to)
            return true;
        /* Just past this span's stop. */
        const double next = std::nextafter(furthest, std::numeric_limits<double>::infinity());
        bool continued = false;
        for (const OemSegment &s : segments)
            if (s.useable_start <= next && s.useable_stop >= next)
                continued = true;
        if (!continued) {
            gap = next;
            return false;
        }
        t = next;
    }
}

std::string OemEphemeris::useable_text() const
{
    std::string text;
    // Spans appear in the order of the file, one for each segment, without joining those that
    // touch or overlap.
    for (const OemSegment &s : segments)
        text += (text.empty() ? "" : ", ") + utc_text_of_tt(s.useable_start) + " to " +
                utc_text_of_tt(s.useable_stop);
    return text + " UTC";
}

std::size_t OemEphemeris::state_count() const
{
    // Repeated epochs count as often as they are written.
    std::size_t n = 0;
    for (const OemSegment &s : segments)
        n += s.states.size();
    return n;
}

} // namespace tavri_run
