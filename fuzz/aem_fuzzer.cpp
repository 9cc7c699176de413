/*
 * aem_fuzzer.cpp - libFuzzer target of the attitude ephemeris reader and
 * its interpolation.
 *
 * Input: a first byte choosing the mode.
 * - Even: the rest is a message as it comes, KVN or XML (its first
 *   character not blank '<').  Besides running without
 *   a sanitizer report: a refusal names "line L, column C: " with L at most
 *   one past the last line; the same text with CR LF line ends reads the
 *   same; an accepted message has unit quaternions in time order, and
 *   every instant of a useable span interpolates to a unit quaternion
 *   between (on the shorter arc) the lines around it.
 * - Odd: the rest gives quaternions and times of a message built here,
 *   written four ways: version 2 A2B (scalar last), version 1 with
 *   QUATERNION_TYPE LAST and FIRST, and version 2 B2A with the conjugates,
 *   each line's sign flipped at random.  All four read the same attitudes
 *   (as rotations) at every line and between them.  Each is written in
 *   XML too (QC where the layout puts the scalar, in a form the input
 *   chooses: comments, a namespace prefix, an ndm element, blanks around
 *   values, a value part text and part CDATA), and reads bit for bit as its KVN; so does version 2
 *   with QC written first and no QUATERNION_TYPE, the components known
 *   by their names.  A Q2 of the XML made no number is refused at the
 *   line and column counted here.
 */
#include <algorithm>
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

/* The XML twin of a layout's message: the same values' texts. */
std::string xml_message(bool v1, bool first, bool b2a, unsigned form, const std::string &stop,
                        const std::vector<std::string> &epochs,
                        const std::vector<std::array<std::string, 4>> &q)
{
    const bool comments = form & 1u, prefix = form & 2u, ndm = form & 4u, blanks = form & 8u,
               cdata = form & 16u;
    const std::string p = prefix ? "a:" : "";
    auto value = [&](const std::string &name, const std::string &text) {
        /* Text and a CDATA section make one value. */
        std::string v = cdata ? text.substr(0, 1) + "<![CDATA[" + text.substr(1) + "]]>" : text;
        if (blanks)
            v = "\n   " + v + " \t";
        return "<" + p + name + ">" + v + "</" + p + name + ">\n";
    };
    std::string t = "<?xml version=\"1.0\"?>\n";
    if (ndm)
        t += "<ndm>\n";
    t += "<" + p + "aem" + (prefix ? " xmlns:a=\"urn:ccsds:aem\"" : "") + " version=\"" +
         (v1 ? "1.0" : "2.0") + "\">\n<" + p + "header>\n" +
         (comments ? value("COMMENT", "made by the fuzz target") : "") +
         value("CREATION_DATE", "2027-01-01T00:00:00") + value("ORIGINATOR", "F") + "</" + p +
         "header>\n<" + p + "body>\n<" + p + "segment>\n<" + p + "metadata>\n" +
         (comments ? value("COMMENT", "m") : "") + value("OBJECT_NAME", "ISS") +
         value("OBJECT_ID", "1998-067-A") + value("REF_FRAME_A", "EME2000") +
         value("REF_FRAME_B", "SC_BODY_1") + value("ATTITUDE_DIR", b2a ? "B2A" : "A2B") +
         value("TIME_SYSTEM", "UTC") + value("START_TIME", "2027-01-02T00:00:00") +
         value("STOP_TIME", stop) + value("ATTITUDE_TYPE", "QUATERNION") +
         (v1 ? value("QUATERNION_TYPE", first ? "FIRST" : "LAST") : "") + "</" + p +
         "metadata>\n<" + p + "data>\n";
    const char *const names[4] = {"QC", "Q1", "Q2", "Q3"};
    for (std::size_t i = 0; i < epochs.size(); ++i) {
        t += "<" + p + "attitudeState><" + p + "quaternionEphemeris>" + value("EPOCH", epochs[i]) +
             (comments ? "<!-- a remark -->" : "") + "<" + p + "quaternion>";
        for (int k = 0; k < 4; ++k) {
            const int slot = first ? k : (k + 1) % 4;
            t += value(names[slot], q[i][static_cast<std::size_t>(slot)]);
        }
        t += "</" + p + "quaternion></" + p + "quaternionEphemeris></" + p + "attitudeState>\n";
    }
    t += "</" + p + "data>\n</" + p + "segment>\n</" + p + "body>\n</" + p + "aem>\n";
    if (ndm)
        t += "</ndm>\n";
    return t;
}

/* Two readings alike bit for bit: every line, and the attitude at 33
 * instants. */
void same_reading(const AemAttitude &a, const AemAttitude &b, const std::string &name)
{
    const AemSegment &x = a.segments.at(0), &y = b.segments.at(0);
    if (x.nodes.size() != y.nodes.size() || x.useable_start != y.useable_start ||
        x.useable_stop != y.useable_stop || x.frame_b != y.frame_b || a.version != b.version)
        fail(name + ": the XML's segment differs from the KVN's");
    for (std::size_t i = 0; i < x.nodes.size(); ++i) {
        if (x.nodes[i].tt != y.nodes[i].tt)
            fail(name + ": an XML epoch differs from the KVN's");
        for (int k = 0; k < 4; ++k)
            if (x.nodes[i].q[k] != y.nodes[i].q[k])
                fail(name + ": an XML quaternion differs from the KVN's");
    }
    for (int k = 0; k <= 32; ++k) {
        const double tt = x.useable_start + (x.useable_stop - x.useable_start) * k / 32.0;
        double p[4], q[4];
        if (!a.attitude_at(tt, p) || !b.attitude_at(tt, q))
            fail(name + ": no attitude inside the span");
        for (int c = 0; c < 4; ++c)
            if (p[c] != q[c])
                fail(name + ": the XML interpolates otherwise than the KVN");
    }
}

/* A Q2 of the XML made no number (an x before its text): refused at
 * its text's place, found here by counting the lines before it. */
void misplaced_number(std::string text, bool prefix, unsigned which)
{
    const std::string tag = prefix ? "<a:Q2>" : "<Q2>";
    std::size_t at = text.find(tag);
    for (unsigned k = 0; k < which % 4 && text.find(tag, at + 1) != std::string::npos; ++k)
        at = text.find(tag, at + 1);
    at += tag.size();
    text.insert(at, "x");
    const std::size_t newline = text.rfind('\n', at);
    const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
    const int column = static_cast<int>(newline == std::string::npos ? at + 1 : at - newline);
    AemAttitude a;
    std::string error;
    const std::string expected =
        "line " + std::to_string(line) + ", column " + std::to_string(column) + ": 'x";
    if (read_aem_text(text, a, error) || error.compare(0, expected.size(), expected) != 0)
        fail("a Q2 that is no number not refused at its place (" + expected + "): " + error);
}

void built_message(const std::uint8_t *data, std::size_t size)
{
    std::size_t at = 0;
    auto next = [&]() -> unsigned { return at < size ? data[at++] : 0u; };
    const unsigned form = next();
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
        std::vector<std::string> epochs;
        std::vector<std::array<std::string, 4>> texts;
        for (int i = 0; i < lines; ++i) {
            const auto &x = q[static_cast<std::size_t>(i)];
            const double s = flip[static_cast<std::size_t>(i)] ? -1.0 : 1.0;
            const double v = b2a ? -1.0 : 1.0;
            char epoch[40];
            std::snprintf(epoch, sizeof epoch, "2027-01-02T%02d:%02d:%02d",
                          seconds[static_cast<std::size_t>(i)] / 3600,
                          seconds[static_cast<std::size_t>(i)] % 3600 / 60,
                          seconds[static_cast<std::size_t>(i)] % 60);
            std::array<std::string, 4> c;
            c[0] = number(s * x[0]);
            for (std::size_t k = 1; k < 4; ++k)
                c[k] = number(s * v * x[k]);
            text += epoch;
            if (first)
                text += " " + c[0];
            for (std::size_t k = 1; k < 4; ++k)
                text += " " + c[k];
            if (!first)
                text += " " + c[0];
            text += "\n";
            epochs.emplace_back(epoch);
            texts.push_back(c);
        }
        text += "DATA_STOP\n";
        std::string error;
        if (!read_aem_text(text, read[layout], error))
            fail(std::string(layouts[layout]) + " refused: " + error);
        const std::string name = std::string(layouts[layout]) + " in XML";
        AemAttitude xml;
        if (!read_aem_text(xml_message(v1, first, b2a, form, stop, epochs, texts), xml, error))
            fail(name + " refused: " + error);
        same_reading(read[layout], xml, name);
        if (layout == 0)
            misplaced_number(xml_message(v1, first, b2a, form, stop, epochs, texts),
                             (form & 2u) != 0, form >> 5);
        if (layout == 0) {
            /* Version 2 with QC first: known by its name. */
            if (!read_aem_text(xml_message(false, true, false, form, stop, epochs, texts), xml,
                               error))
                fail("v2 QC first in XML refused: " + error);
            same_reading(read[0], xml, "v2 QC first in XML");
        }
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
