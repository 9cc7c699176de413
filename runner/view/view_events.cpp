/*
 * view_events.cpp - writing the viewer's events.
 */
#include "view_events.h"

#include <nlohmann/json.hpp>

#include "astro/utc_epoch.h"
#include "io/number_format.h"

namespace tavri_run
{

namespace
{

// Turns the run's data into server-sent events: a name line, one data line of JSON and a blank
// line. The writers build a JSON object and hand it to event(), which does the framing. The times
// and node values of a frame pass through exact() and travel as strings, so a non-finite one does
// not become null as a JSON number would. The hello gives the column names and the history a new
// browser needs, and the other events bring what follows. Nothing is kept between calls.
std::string exact(double v)
{
    char text[G17_MAX_CHARS];
    return std::string(text, format_g17(text, v));
}

// The blank line at the end makes the browser dispatch the event, so events can be joined end to
// end in one buffer, as ViewBroadcast::next() does.
std::string event(const char *name, const nlohmann::json &data)
{
    /* dump() escapes control characters, so the data stays on one line;
     * invalid UTF-8 in a log text is replaced, not refused. */
    return std::string("event: ") + name +
           "\ndata: " + data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
           "\n\n";
}

} // namespace

// Splits the frame CSV header at its commas and drops the first two names: "frame,time,a,b" would
// give a and b.
std::vector<std::string> node_value_names()
{
    std::vector<std::string> names;
    const std::string header = FRAME_CSV_HEADER;
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = header.find(',', from);
        // At the last column comma is npos; the length npos - from is then still larger than what
        // is left, and substr() cuts it to the rest of the header.
        names.push_back(header.substr(from, comma - from));
        if (comma == std::string::npos)
            break;
        from = comma + 1;
    }
    // The header must have at least two columns, or this range would run past the end.
    names.erase(names.begin(), names.begin() + 2); /* frame, time */
    return names;
}

namespace
{

// Each mark becomes an array of latitude, longitude and kind. A start index equal to the size
// gives an empty list.
nlohmann::json mark_list(const std::deque<ViewMark> &marks, std::size_t from)
{
    nlohmann::json list = nlohmann::json::array();
    for (std::size_t k = from; k < marks.size(); ++k)
        list.push_back({marks[k].lat, marks[k].lon, marks[k].fault ? "fault" : "rejected"});
    return list;
}

} // namespace

// The start is an index into the marks still kept, not a count of marks made;
// ViewBroadcast::next() converts one into the other.
std::string marks_event(const std::deque<ViewMark> &marks, std::size_t from)
{
    return event("marks", {{"marks", mark_list(marks, from)}});
}

std::string hello_event(const RunInfo &info, const std::vector<ViewTrackPoint> &track,
                        const std::deque<ViewMark> &marks)
{
    // A UTC of 0 and a distance of 0 stand for unknown and are sent as null, so that a page does
    // not take them for the start of 1970 or the Earth's centre.
    nlohmann::json points = nlohmann::json::array();
    for (const ViewTrackPoint &p : track)
        points.push_back({p.lat, p.lon,
                          p.utc_ms != 0 ? nlohmann::json(p.utc_ms) : nlohmann::json(nullptr),
                          p.distance > 0.0 ? nlohmann::json(p.distance) : nlohmann::json(nullptr)});
    // INT64_MAX marks a run without an end and is sent as null; JavaScript numbers could not hold
    // that value exactly anyway.
    const bool endless = info.frames == INT64_MAX;
    const std::vector<std::string> names = node_value_names();
    // The enumerator's value is the index, so NodeValue must keep the order of the header's
    // columns after the first two: value 0 names the third column. A change to one needs the same
    // change in the other.
    const auto name_of = [&](NodeValue v) { return names[static_cast<std::size_t>(v)]; };
    return event("hello",
                 {{"columns", names},
                  {"track_columns", {name_of(NodeValue::earth_p), name_of(NodeValue::earth_y)}},
                  {"run",
                   {{"epoch", format_utc_epoch(info.epoch_ms)},
                    {"epoch_ms", info.epoch_ms},
                    {"rate", info.rate},
                    {"frames", endless ? nlohmann::json(nullptr) : nlohmann::json(info.frames)},
                    {"title", info.title},
                    {"source", info.source}}},
                  {"track", points},
                  {"marks", mark_list(marks, 0)}});
}

std::string frame_event(const ViewFrame &f, const double *sun_itrs)
{
    nlohmann::json values = nlohmann::json::array();
    // The values keep their order, since the page gets no name beside each of them here, only the
    // column list of the hello.
    for (const double v : f.values)
        values.push_back(exact(v));
    const FrameCounts &c = f.counts;
    nlohmann::json data = {{"frame", f.frame},
                           {"time", exact(f.time)},
                           {"utc", format_utc_epoch(f.utc_ms)},
                           {"utc_ms", f.utc_ms},
                           {"kind", frame_kind_name(f.kind)},
                           {"values", values},
                           {"counts",
                            {{"fresh", c.fresh},
                             {"stale", c.stale},
                             {"rejected", c.rejected},
                             {"samples", c.samples},
                             {"warnings", c.warnings},
                             {"statuses", c.statuses}}}};
    // When given, the pointer must lead to three doubles. Without it the "sun" key is absent, not
    // null, so a reader has to test for its presence.
    if (sun_itrs != nullptr)
        data["sun"] = {{"itrs", {sun_itrs[0], sun_itrs[1], sun_itrs[2]}}, {"from", "ephemeris"}};
    return event("frame", data);
}

std::string log_event(const ViewLogEntry &e)
{
    // The number is repeated inside the event for the page; the broadcast does not read it from
    // there but takes it as a separate argument of publish_log().
    return event("log", {{"number", e.number},
                         {"frame", e.frame},
                         {"time", exact(e.time)},
                         {"level", e.warning ? "warning" : "status"},
                         {"file", e.file},
                         {"line", e.line},
                         {"text", e.text}});
}

std::string state_event(const ViewPacerState &s)
{
    // The speed goes out as a JSON number, unlike the times in the frame and log events, which are
    // strings.
    return event("state", {{"speed", s.speed},
                           {"paused", s.paused},
                           {"frame", s.frame},
                           {"target", s.target},
                           {"restarting", s.restarting},
                           {"can_go_back", s.can_go_back},
                           {"last", s.last},
                           {"at_end", s.at_end}});
}

std::string end_event(std::int64_t last_frame)
{
    return event("end", {{"frame", last_frame}});
}

} // namespace tavri_run
