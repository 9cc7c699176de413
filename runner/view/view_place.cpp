/*
 * view_place.cpp - the observer's place from the page.
 */
#include "view_place.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "view_answer.h"

namespace tavri_run
{

// The count rises even when the same place is set again, and find_passes searches anew at once
// when it differs from the count it saw last.
void ViewPlace::set(const ObserverSite &site)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    site_ = site;
    ++changes_;
}

// Place and count are copied under one lock, so they belong together; at 0 the site holds no place
// to use.
std::uint64_t ViewPlace::get(ObserverSite &site) const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    site = site_;
    return changes_;
}

namespace
{

/* The whole of text as a finite number within [low, high]. */
bool number_in(const std::string &text, double low, double high, double &value)
{
    const char *end = text.data() + text.size();
    // Parsing must reach the end, so "12abc" and an empty text fail. A number out of range, such
    // as 95 for a latitude, is still written to value, so the caller must heed the result.
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end && std::isfinite(value) && value >= low &&
           value <= high;
}

struct Field {
    const char *name;
    double low, high;
    const char *rule;
};

// The order is that of v in place_control, where index 2, the height, is the one that may be
// missing. Longitudes fit either convention: 10 degrees west passes as -10 or 350 and is stored as
// given.
constexpr Field FIELDS[3] = {
    {"lat", -90.0, 90.0, "a latitude in degrees from -90 to 90"},
    {"lon", -180.0, 360.0, "a longitude in degrees east from -180 to 360"},
    {"height", -500.0, 20000.0, "a height in metres above the WGS 84 ellipsoid from -500 to 20000"},
};

} // namespace

ViewResponse place_control(const ViewRequest &request, ViewPlace &place)
{
    double v[3] = {0.0, 0.0, 0.0};
    for (int k = 0; k < 3; ++k) {
        std::string text;
        // The query wins; the body is read only for a name the query lacks.
        const bool given = form_value(request.query, FIELDS[k].name, text) ||
                           form_value(request.body, FIELDS[k].name, text);
        if (!given && k == 2)
            break;
        if (!given || !number_in(text, FIELDS[k].low, FIELDS[k].high, v[k]))
            return view_text_answer(400, std::string("observer: ") + FIELDS[k].name + " '" +
                                             text.substr(0, 40) + "' refused: " + FIELDS[k].rule +
                                             "\n");
    }
    ObserverSite site;
    site.latitude_deg = v[0];
    site.longitude_deg = v[1];
    site.height_m = v[2];
    // Reached only once every given value has passed, so a bad height cannot leave a new latitude
    // behind.
    place.set(site);
    char body[128];
    std::snprintf(body, sizeof body, "{\"lat\":%.17g,\"lon\":%.17g,\"height\":%.17g}\n", v[0], v[1],
                  v[2]);
    return view_answer(200, body, "application/json");
}

} // namespace tavri_run
