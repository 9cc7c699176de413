/*
 * view_controls.cpp - the run's controls from the page.
 */
#include "view_controls.h"

#include <cstdio>

#include "view_answer.h"
#include "view_speed.h"
#include "view_timeline.h"

namespace tavri_run
{

namespace
{

/* The parameter name from the query, or else from the body. */
bool parameter(const ViewRequest &request, std::string_view name, std::string &value)
{
    // The query wins when both carry the name, as the body is searched only after the query gave
    // none.
    return form_value(request.query, name, value) || form_value(request.body, name, value);
}

// Reads the pacer after the change, so the answer shows what took effect. 17 significant digits
// let the same double be read back: 0.1 is written as 0.10000000000000001.
ViewResponse pacer_state(const ViewPacer &pacer)
{
    char body[96];
    std::snprintf(body, sizeof body, "{\"speed\":%.17g,\"paused\":%s}\n", pacer.speed(),
                  pacer.paused() ? "true" : "false");
    return view_answer(200, body, "application/json");
}

} // namespace

ViewResponse view_control(std::string_view action, const ViewRequest &request, ViewPacer &pacer)
{
    if (action == "pause" || action == "resume") {
        pacer.set_paused(action == "pause");
    } else if (action == "speed") {
        std::string text;
        double speed = 0.0;
        const bool given = parameter(request, "value", text);
        // A missing value and a malformed one get the same 400, before the pacer is touched. At
        // most 40 characters of the text are echoed.
        if (!given || !parse_view_speed(text, speed))
            return view_text_answer(400, "speed: '" + text.substr(0, 40) +
                                             "' refused: " + VIEW_SPEED_RULE + "\n");
        pacer.set_speed(speed);
    } else if (action == "step" || action == "go") {
        // The timeline writes its own answer, so the shared return below serves pause, resume and
        // speed.
        return timeline_control(action, request, pacer);
    } else {
        return view_text_answer(404, "not found\n");
    }
    return pacer_state(pacer);
}

} // namespace tavri_run
