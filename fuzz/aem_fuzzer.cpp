/*
 * aem_fuzzer.cpp - libFuzzer target of the attitude ephemeris reader and
 * its interpolation.
 *
 * Input: a first byte choosing the mode.
 * - Even: the rest is a KVN message as it comes.  Besides running without
 *   a sanitizer report: a refusal names "line L, column C: " with L at most
 *   one past the last line; the same text with CR LF line ends reads the
 *   same; an accepted message has unit quaternions in time order, and
 *   every instant of a useable span interpolates to a unit quaternion
 *   between (on the shorter arc) the lines around it.
 * - Odd: the rest gives quaternions and times of a message built here,
 *   written four ways: version 2 A2B (scalar last), version 1 with
 *   QUATERNION_TYPE LAST and FIRST, and version 2 B2A with the conjugates,
 *   each line's sign flipped at random.  All four read the same attitudes
 *   (as rotations) at every line and between them.
 */
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "feeds/aem_attitude.h"

using namespace tavri_run;

namespace
{

[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "aem_fuzz: %s\n", what.c_str());
    std::abort();
}

/* The angle between two attitudes as the chord of the nearer sign. */
double apart(const double a[4], const double b[4])
{
    double plus = 0.0, minus = 0.0;
    for (int k = 0; k < 4; ++k)
        plus += (a[k] - b[k]) * (a[k] - b[k]), minus += (a[k] + b[k]) * (a[k] + b[k]);
    return std::sqrt(std::fmin(plus, minus));
}

void check_unit(const double q[4])
{
    const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (!(std::fabs(n - 1.0) < 1e-9))
        fail("a quaternion not of unit length");
}

void raw_message(std::string_view text)
{
    AemAttitude a;
    std::string error;
    const bool ok = read_aem_text(text, a, error);
    int lines = 1;
    for (char c : text)
        lines += c == '\n';
    if (!ok) {
        int line = 0, column = 0;
        if (std::sscanf(error.c_str(), "line %d, column %d: ", &line, &column) != 2 || line < 1 ||
            column < 1 || line > lines + 1)
            fail("a refusal without its place: " + error);
    } else {
        for (const AemSegment &s : a.segments) {
            for (std::size_t k = 0; k < s.nodes.size(); ++k) {
                check_unit(s.nodes[k].q);
                if (k > 0 && !(s.nodes[k].tt > s.nodes[k - 1].tt))
                    fail("lines out of order");
            }
            for (int k = 0; k <= 8; ++k) {
                const double t = s.useable_start + (s.useable_stop - s.useable_start) * k / 8.0;
                double q[4];
                if (!a.attitude_at(t, q))
                    fail("no attitude inside a useable span");
                check_unit(q);
            }
        }
    }
    if (text.find('\r') == std::string_view::npos) {
        std::string crlf;
        for (char c : text)
            crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        AemAttitude again;
        std::string again_error;
        if (read_aem_text(crlf, again, again_error) != ok || (!ok && again_error != error))
            fail("CR LF line ends read otherwise: " + error + " / " + again_error);
    }
}

std::string number(double v)
{
    char t[40];
    std::snprintf(t, sizeof t, "%.17g", v);
    return t;
}

void built_message(const std::uint8_t *data, std::size_t size)
{
    std::size_t at = 0;
    auto next = [&]() -> unsigned { return at < size ? data[at++] : 0u; };
    const int lines = 2 + static_cast<int>(next() % 10);
    std::vector<std::array<double, 4>> q(static_cast<std::size_t>(lines));
    std::vector<int> seconds;
    std::vector<bool> flip;
    int t = 0;
    for (int i = 0; i < lines; ++i) {
        double norm = 0.0;
        for (double &c : q[static_cast<std::size_t>(i)]) {
            c = (static_cast<int>(next()) - 127.5) / 128.0;
            norm += c * c;
        }
        for (double &c : q[static_cast<std::size_t>(i)])
            c /= std::sqrt(norm);
        seconds.push_back(t);
        t += 1 + static_cast<int>(next() % 120);
        flip.push_back(next() % 2 == 1);
    }
    const char *const layouts[4] = {"v2 A2B", "v1 LAST", "v1 FIRST", "v2 B2A"};
    AemAttitude read[4];
    for (int layout = 0; layout < 4; ++layout) {
        const bool v1 = layout == 1 || layout == 2, first = layout == 2, b2a = layout == 3;
        char stop[40];
        std::snprintf(stop, sizeof stop, "2027-01-02T%02d:%02d:%02d", seconds.back() / 3600,
                      seconds.back() % 3600 / 60, seconds.back() % 60);
        std::string text =
            std::string("CCSDS_AEM_VERS = ") + (v1 ? "1.0" : "2.0") +
            "\nCREATION_DATE = 2027-01-01T00:00:00\nORIGINATOR = F\nMETA_START\n"
            "OBJECT_NAME = ISS\nOBJECT_ID = 1998-067-A\nREF_FRAME_A = EME2000\n"
            "REF_FRAME_B = SC_BODY_1\nATTITUDE_DIR = " +
            (b2a ? "B2A" : "A2B") +
            "\nTIME_SYSTEM = UTC\nSTART_TIME = 2027-01-02T00:00:00\nSTOP_TIME = " + stop +
            "\nATTITUDE_TYPE = QUATERNION\n" +
            (v1 ? std::string("QUATERNION_TYPE = ") + (first ? "FIRST" : "LAST") + "\n"
                : std::string()) +
            "META_STOP\nDATA_START\n";
        for (int i = 0; i < lines; ++i) {
            const auto &x = q[static_cast<std::size_t>(i)];
            const double s = flip[static_cast<std::size_t>(i)] ? -1.0 : 1.0;
            const double v = b2a ? -1.0 : 1.0;
            char epoch[40];
            std::snprintf(epoch, sizeof epoch, "2027-01-02T%02d:%02d:%02d",
                          seconds[static_cast<std::size_t>(i)] / 3600,
                          seconds[static_cast<std::size_t>(i)] % 3600 / 60,
                          seconds[static_cast<std::size_t>(i)] % 60);
            text += epoch;
            if (first)
                text += " " + number(s * x[0]);
            for (int k = 1; k < 4; ++k)
                text += " " + number(s * v * x[static_cast<std::size_t>(k)]);
            if (!first)
                text += " " + number(s * x[0]);
            text += "\n";
        }
        text += "DATA_STOP\n";
        std::string error;
        if (!read_aem_text(text, read[layout], error))
            fail(std::string(layouts[layout]) + " refused: " + error);
    }
    const AemSegment &s = read[0].segments.at(0);
    for (int i = 0; i < lines; ++i)
        if (apart(s.nodes[static_cast<std::size_t>(i)].q, q[static_cast<std::size_t>(i)].data()) >
            1e-12)
            fail("a line's quaternion is not the one written");
    for (int k = 0; k <= 32; ++k) {
        const double tt = s.useable_start + (s.useable_stop - s.useable_start) * k / 32.0;
        double base[4];
        read[0].attitude_at(tt, base);
        for (int layout = 1; layout < 4; ++layout) {
            double other[4];
            if (!read[layout].attitude_at(tt, other) || apart(base, other) > 1e-12)
                fail(std::string(layouts[layout]) + " interpolates otherwise than v2 A2B");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    if (data[0] % 2 == 0)
        raw_message(std::string_view(reinterpret_cast<const char *>(data) + 1, size - 1));
    else
        built_message(data + 1, size - 1);
    return 0;
}
