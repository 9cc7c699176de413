/*
 * oem_fuzzer.cpp - libFuzzer target of the orbit ephemeris reader (KVN
 * and XML) and its interpolation.
 *
 * Input: a first byte choosing the mode.
 * - Even: the rest is a KVN or XML message as it comes.  Besides running
 *   without a sanitizer report: a refusal names "line L, column C: " with
 *   L at most one past the last line; the same text with CR LF line ends
 *   reads the same (KVN); an accepted message has its states in order
 *   within each segment's span and finite, its useable spans within the
 *   states, and every instant of a useable span interpolates to a finite
 *   state.
 * - Odd: the rest drives a message built here (frames, time systems,
 *   methods, segments, states, an event summary), written both as KVN and
 *   as XML (tests/support/oem_text_writer.h): both are accepted or both
 *   refused, and when accepted give the same segments, states, events and
 *   interpolated states bit for bit; an EME2000 state holds the numbers
 *   written (km to m).
 */
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "feeds/oem_reader.h"
#include "oem_text_writer.h"

using namespace tavri_run;

namespace
{

[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "oem_fuzz: %s\n", what.c_str());
    std::abort();
}

int line_count(std::string_view text)
{
    int n = 1;
    for (char c : text)
        n += c == '\n';
    return n;
}

void check_refusal(const std::string &error, int lines)
{
    int line = 0, column = 0;
    if (std::sscanf(error.c_str(), "line %d, column %d: ", &line, &column) != 2 || line < 1 ||
        column < 1 || line > lines + 1)
        fail("a refusal without its place: " + error);
}

void check_accepted(const OemEphemeris &e)
{
    for (const OemSegment &s : e.segments) {
        if (s.states.empty())
            fail("a segment without states");
        for (std::size_t k = 0; k < s.states.size(); ++k) {
            const OemState &x = s.states[k];
            if (k > 0 && x.tt < s.states[k - 1].tt)
                fail("states out of order");
            if (x.tt < s.start - 1e-3 || x.tt > s.stop + 1e-3)
                fail("a state outside its segment's span");
            for (int c = 0; c < 3; ++c)
                if (!std::isfinite(x.r[c]) || !std::isfinite(x.v[c]))
                    fail("a state that is not finite");
        }
        if (s.useable_start < s.states.front().tt || s.useable_stop > s.states.back().tt ||
            s.useable_stop < s.useable_start)
            fail("a useable span beyond the states");
        for (int k = 0; k <= 8; ++k) {
            const double t = s.useable_start + (s.useable_stop - s.useable_start) * k / 8.0;
            OrbitState state;
            if (!e.state_at(t, state))
                fail("no state inside a useable span");
        }
    }
}

/* A complaint with its places ("line L", "column C") taken out. */
std::string without_places(const std::string &error)
{
    std::string out;
    for (std::size_t i = 0; i < error.size();) {
        bool place = false;
        for (const char *word : {"line ", "column "}) {
            const std::size_t n = std::strlen(word);
            if (error.compare(i, n, word) == 0 && i + n < error.size() &&
                std::isdigit(static_cast<unsigned char>(error[i + n]))) {
                out += word;
                out += '#';
                i += n;
                while (i < error.size() && std::isdigit(static_cast<unsigned char>(error[i])))
                    ++i;
                place = true;
            }
        }
        if (!place)
            out += error[i++];
    }
    return out;
}

std::string crlf(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

void raw_message(std::string_view text)
{
    OemEphemeris e;
    std::string error;
    const bool ok = read_oem_text(text, e, error);
    if (!ok) {
        check_refusal(error, line_count(text));
    } else {
        check_accepted(e);
    }
    if (!text.empty() && text.find('<') == std::string_view::npos &&
        text.find('\r') == std::string_view::npos) {
        OemEphemeris again;
        std::string again_error;
        const bool same = read_oem_text(crlf(text), again, again_error);
        if (same != ok || (!ok && again_error != error) ||
            (ok && again.state_count() != e.state_count()))
            fail("CR LF line ends read otherwise: " + error + " / " + again_error);
    }
}

/* Bytes taken in turn, zero after the end. */
struct Bytes {
    const std::uint8_t *data;
    std::size_t size, at = 0;
    unsigned next() { return at < size ? data[at++] : 0u; }
};

std::string two(unsigned v)
{
    char t[4];
    std::snprintf(t, sizeof t, "%02u", v);
    return t;
}

void built_message(Bytes in)
{
    static const char *const FRAMES[] = {"EME2000", "GCRF", "ICRF", "TEME", "ITRF"};
    static const char *const SCALES[] = {"UTC", "TAI", "TT", "GPS", "TDB", "UT1"};
    static const char *const METHODS[] = {"", "HERMITE", "LAGRANGE", "LINEAR", "SPLINE"};
    OemTextMessage m;
    m.version = (in.next() % 8 == 0) ? "1.0" : (in.next() % 2 ? "2.0" : "3.0");
    const unsigned flags = in.next();
    if (flags & 1)
        m.header_comments = {"TRAJECTORY EVENT SUMMARY:",
                             "GMT 002 ISS Reboost   002:0" + std::to_string(in.next() % 10) + ":" +
                                 two(in.next() % 60) + ":00.000  1.0  420.0  400.0"};
    const int segments = 1 + static_cast<int>(in.next() % 3);
    unsigned minute = 0;
    for (int g = 0; g < segments; ++g) {
        OemTextSegment s;
        const std::string frame = FRAMES[in.next() % 5];
        const std::string scale = SCALES[in.next() % 6];
        const std::string method = METHODS[in.next() % 5];
        const int states = 2 + static_cast<int>(in.next() % 12);
        const unsigned step = 1 + in.next() % 5; /* minutes */
        auto epoch = [](unsigned minutes) {
            return "2027-01-02T" + two(minutes / 60 % 24) + ":" + two(minutes % 60) + ":00.000";
        };
        s.metadata = {{"OBJECT_NAME", "ISS"},
                      {"OBJECT_ID", "1998-067-A"},
                      {"CENTER_NAME", "EARTH"},
                      {"REF_FRAME", frame},
                      {"TIME_SYSTEM", scale},
                      {"START_TIME", epoch(minute)},
                      {"STOP_TIME", epoch(minute + step * static_cast<unsigned>(states - 1))}};
        if (!method.empty())
            s.metadata.push_back({"INTERPOLATION", method});
        if (!method.empty() && (flags & 2))
            s.metadata.push_back({"INTERPOLATION_DEGREE", std::to_string(in.next() % 9)});
        for (int k = 0; k < states; ++k) {
            OemTextState x;
            /* A repeated epoch now and then. */
            if (k > 0 && (in.next() % 16 == 0))
                minute -= step;
            x.epoch = epoch(minute);
            minute += step;
            const double angle = minute * 0.066;
            x.r[0] = 6778.0 * std::cos(angle) + (in.next() % 100) * 0.001;
            x.r[1] = 6778.0 * std::sin(angle);
            x.r[2] = (static_cast<int>(in.next()) - 128) * 10.0;
            x.v[0] = -7.67 * std::sin(angle);
            x.v[1] = 7.67 * std::cos(angle);
            x.v[2] = (static_cast<int>(in.next()) - 128) * 0.001;
            s.states.push_back(x);
        }
        m.segments.push_back(s);
    }
    OemEphemeris kvn, xml;
    std::string kvn_error, xml_error;
    const std::string kvn_text = oem_kvn_text(m), xml_text = oem_xml_text(m);
    const bool k = read_oem_kvn(kvn_text, kvn, kvn_error);
    const bool x = read_oem_xml(xml_text, xml, xml_error);
    if (k != x)
        fail("KVN and XML of the same content differ: " + kvn_error + " / " + xml_error);
    if (!k) {
        check_refusal(kvn_error, line_count(kvn_text));
        check_refusal(xml_error, line_count(xml_text));
        /* The same complaint, its place aside. */
        if (without_places(kvn_error) != without_places(xml_error))
            fail("KVN and XML refused for different reasons: " + kvn_error + " / " + xml_error);
        return;
    }
    check_accepted(kvn);
    if (kvn.segments.size() != xml.segments.size() || kvn.events.size() != xml.events.size())
        fail("KVN and XML give different segments or events");
    for (std::size_t e = 0; e < kvn.events.size(); ++e)
        if (kvn.events[e].tt != xml.events[e].tt)
            fail("KVN and XML give different events");
    for (std::size_t g = 0; g < kvn.segments.size(); ++g) {
        const OemSegment &a = kvn.segments[g], &b = xml.segments[g];
        if (a.states.size() != b.states.size() || a.useable_start != b.useable_start ||
            a.useable_stop != b.useable_stop || a.stretches != b.stretches)
            fail("KVN and XML give different segments");
        for (std::size_t i = 0; i < a.states.size(); ++i) {
            for (int c = 0; c < 3; ++c)
                if (a.states[i].r[c] != b.states[i].r[c] || a.states[i].v[c] != b.states[i].v[c] ||
                    a.states[i].tt != b.states[i].tt)
                    fail("KVN and XML give different states");
            if (a.frame == EphemerisFrame::eme2000) {
                const OemTextState &w = m.segments[g].states[i];
                for (int c = 0; c < 3; ++c)
                    if (std::fabs(a.states[i].r[c] -
                                  1000.0 * std::strtod(oem_number(w.r[c]).c_str(), nullptr)) > 1e-6)
                        fail("an EME2000 state is not the number written");
            }
        }
        for (int k2 = 0; k2 <= 16; ++k2) {
            const double t = a.useable_start + (a.useable_stop - a.useable_start) * k2 / 16.0;
            OrbitState sa, sb;
            if (!kvn.state_at(t, sa) || !xml.state_at(t, sb))
                fail("no state inside a useable span");
            for (int c = 0; c < 3; ++c)
                if (sa.r[c] != sb.r[c] || sa.v[c] != sb.v[c])
                    fail("KVN and XML interpolate differently");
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
        built_message(Bytes{data + 1, size - 1});
    return 0;
}
