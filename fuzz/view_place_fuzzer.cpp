/*
 * view_place_fuzzer.cpp - libFuzzer target of the observer's place the
 * page sends (POST /control/observer, view_place.h).
 *
 * Input: a byte of flags (bit 0: the text is the request's form body
 * rather than its query), then the text itself.  Besides running without
 * a sanitizer report, the answer is compared with a model of this
 * harness: each of lat, lon and height taken by form_value (query first,
 * then body, as a form is read), read by the C library's strtod (no
 * leading blank or '+', no hexadecimal, the whole text, not out of range
 * except a gradual underflow, finite) and held to its range; the status
 * must be the model's, the place kept its values bit for bit (a height
 * not given: 0) and the answer's numbers read back to them; a refused
 * place leaves the one before.
 * A failing input replays with build-fuzz/fuzz/view_place_fuzz FILE.
 */
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "view/view_place.h"

using namespace tavri_run;

namespace
{

[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "view_place_fuzzer: %s\n", what.c_str());
    std::abort();
}

/* The model's reading of one value: false when it must be refused. */
bool model_number(const std::string &text, double low, double high, double &value)
{
    if (text.empty() || text[0] == ' ' || text[0] == '\t' || text[0] == '\n' || text[0] == '\v' ||
        text[0] == '\f' || text[0] == '\r' || text[0] == '+' ||
        text.find_first_of("xX") != std::string::npos || text.find('\0') != std::string::npos)
        return false;
    errno = 0;
    char *end = nullptr;
    value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size())
        return false;
    if (errno == ERANGE && (value == 0.0 || !std::isfinite(value)))
        return false;
    return std::isfinite(value) && value >= low && value <= high;
}

bool same_bits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const bool in_body = (data[0] & 1) != 0;
    const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    ViewRequest r;
    r.method = "POST";
    r.path = "/control/observer";
    (in_body ? r.body : r.query) = text;

    const char *names[3] = {"lat", "lon", "height"};
    const double low[3] = {-90.0, -180.0, -500.0}, high[3] = {90.0, 360.0, 20000.0};
    double expected[3] = {0.0, 0.0, 0.0};
    bool ok = true;
    for (int k = 0; k < 3 && ok; ++k) {
        std::string value;
        const bool given =
            form_value(r.query, names[k], value) || form_value(r.body, names[k], value);
        if (!given && k == 2)
            break;
        ok = given && model_number(value, low[k], high[k], expected[k]);
    }

    ViewPlace place;
    const ObserverSite before{1.5, 2.5, 3.5};
    place.set(before);
    const ViewResponse answer = place_control(r, place);
    if (answer.status != (ok ? 200 : 400))
        fail("status " + std::to_string(answer.status) + " where the model gives " +
             (ok ? "200" : "400") + " for '" + text + "'");
    ObserverSite kept;
    place.get(kept);
    const double got[3] = {kept.latitude_deg, kept.longitude_deg, kept.height_m};
    const double was[3] = {before.latitude_deg, before.longitude_deg, before.height_m};
    for (int k = 0; k < 3; ++k)
        if (!same_bits(got[k], ok ? expected[k] : was[k]))
            fail(std::string(names[k]) + " kept as " + std::to_string(got[k]) + " for '" + text +
                 "'");
    if (ok) {
        double said[3];
        if (std::sscanf(answer.body.c_str(), "{\"lat\":%lf,\"lon\":%lf,\"height\":%lf}", &said[0],
                        &said[1], &said[2]) != 3)
            fail("answer '" + answer.body + "' does not read");
        for (int k = 0; k < 3; ++k)
            if (!same_bits(said[k] + 0.0, expected[k] + 0.0))
                fail("answer '" + answer.body + "' does not say the place kept");
    }
    return 0;
}
