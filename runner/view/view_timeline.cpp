/*
 * view_timeline.cpp - steps and jumps asked for by the viewer's page.
 */
#include "view_timeline.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "view_answer.h"

namespace tavri_run
{

namespace
{

// Both bounds are also written out as digits in the refusal texts of timeline_control, so a change
// here needs the same change there.
constexpr std::int64_t STEP_FRAMES_MOST = 1000000000;
constexpr double STEP_SECONDS_MOST = 1e7;

/* How often name is given in the query and the form body; value: the
 * first. */
int given(const ViewRequest &request, const char *name, std::string &value)
{
    int count = 0;
    for (const std::string_view text :
         {std::string_view(request.query), std::string_view(request.body)}) {
        // One count runs over both texts: frames=5 in the query and frames=5 again in the body
        // make 2, which only_value refuses.
        std::string_view rest = text;
        while (!rest.empty()) {
            // Without a further '&', amp is npos: substr then takes all that is left, and rest
            // becomes empty below, which ends the loop.
            const std::size_t amp = rest.find('&');
            std::string one;
            // The count moves only when form_value accepts the piece, and only the first such
            // piece is copied; later ones are counted but leave value alone.
            if (form_value(rest.substr(0, amp), name, one) && count++ == 0)
                value = one;
            rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        }
    }
    return count;
}

/* The one value of name, or false when it is missing or given twice. */
bool only_value(const ViewRequest &request, const char *name, std::string &value)
{
    return given(request, name, value) == 1;
}

bool absent(const ViewRequest &request, const char *name)
{
    // Not the opposite of only_value: a name given twice fails both tests.
    std::string ignored;
    return given(request, name, ignored) == 0;
}

/* A whole number in decimal digits, the whole text, within [low, high]. */
bool read_frame_number(const std::string &text, std::int64_t low, std::int64_t high,
                       std::int64_t &n)
{
    // INT64_MAX has 19 digits, so longer texts are refused unread, leading zeros included; a
    // 19-digit text above it is caught by from_chars as out of range.
    if (text.empty() || text.size() > 19 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    std::int64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < low || v > high)
        return false;
    n = v;
    return true;
}

/* A decimal number of seconds in (0, STEP_SECONDS_MOST]. */
bool read_seconds(const std::string &text, double &s)
{
    // The character set keeps out "inf" and "nan", which from_chars would read. "+5" passes here
    // but is refused below, as from_chars takes no leading plus; "1e+2" is read as 100.
    if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string::npos)
        return false;
    double v = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || !(v > 0.0) ||
        v > STEP_SECONDS_MOST)
        return false;
    s = v;
    return true;
}

ViewResponse refused(int status, const std::string &why)
{
    return view_text_answer(status, why + "\n");
}

/* Where the run ends, in frames and host seconds. */
std::string run_end_text(const ViewPacer &pacer)
{
    const std::int64_t last = pacer.last_frame_of_run();
    char text[128];
    std::snprintf(text, sizeof text, "the run ends at frame %lld (host time %.17g s)",
                  static_cast<long long>(last), static_cast<double>(last) / pacer.frame_rate());
    return text;
}

} // namespace

std::string pacer_state_json(const ViewPacerState &s)
{
    // 17 significant digits let a reader get back exactly the same double.
    char body[160];
    std::snprintf(body, sizeof body,
                  "{\"speed\":%.17g,\"paused\":%s,\"frame\":%lld,\"target\":%lld}\n", s.speed,
                  s.paused ? "true" : "false", static_cast<long long>(s.frame),
                  static_cast<long long>(s.target));
    return body;
}

// Each branch checks its parameters in full before it calls the pacer, and each refusal returns at
// once, so the answer at the end is reached only after the pacer has accepted the request.
ViewResponse timeline_control(std::string_view action, const ViewRequest &request, ViewPacer &pacer)
{
    std::string text;
    if (action == "step") {
        std::int64_t frames = 0;
        double seconds = 0.0;
        // With both names given, neither branch is taken, whatever their order in the request, and
        // the last else refuses.
        if (only_value(request, "frames", text) && absent(request, "seconds")) {
            if (!read_frame_number(text, 1, STEP_FRAMES_MOST, frames))
                return refused(400, "step: frames '" + text.substr(0, 40) +
                                        "' refused: a whole number from 1 to 1000000000");
        } else if (only_value(request, "seconds", text) && absent(request, "frames")) {
            if (!read_seconds(text, seconds))
                return refused(400, "step: seconds '" + text.substr(0, 40) +
                                        "' refused: a decimal number above 0, at most 1e7");
            // llround takes halves away from zero: 0.5 s at 25 frames per second is 12.5, so 13
            // frames. 0.001 s at 60 gives 0.06, rounded to 0 and raised to 1.
            frames = std::max<std::int64_t>(
                1, static_cast<std::int64_t>(std::llround(seconds * pacer.frame_rate())));
        } else {
            return refused(400, "step: give frames=N or seconds=S (one of them, once)");
        }
        if (!pacer.step(frames))
            return refused(400, "step: " + std::to_string(frames) +
                                    " frames ahead is past the end: " + run_end_text(pacer));
    } else if (action == "go") {
        std::int64_t frame = 0;
        // When frame is missing, text is still empty and the refusal shows ''. The upper bound
        // keeps frame + 1 within range.
        if (!only_value(request, "frame", text) ||
            !read_frame_number(text, 0, INT64_MAX - 1, frame))
            return refused(400, "go: frame '" + text.substr(0, 40) +
                                    "' refused: a whole frame number from 0 on, given once");
        // Tested before go_to, so that a false from go_to can be answered as a jump back refused,
        // with 409 instead of 400.
        if (frame > pacer.last_frame_of_run())
            return refused(400, "go: frame " + text + " is past the end: " + run_end_text(pacer));
        if (!pacer.go_to(frame))
            return refused(409, "go: this run cannot go back (live telemetry comes only once)");
    } else {
        return refused(404, "not found");
    }
    // The state is taken after the step or jump was accepted, not before it.
    return view_answer(200, pacer_state_json(pacer.state()), "application/json");
}

} // namespace tavri_run
