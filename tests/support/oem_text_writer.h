/*
 * oem_text_writer.h - orbit ephemeris messages written by the tests, the
 * fuzz target and the sample generator: the same content as KVN (CCSDS
 * 502.0-B-3 section 5) or as NDM/XML, from states already in the file's
 * frame and time scale.  Plain formatting only; nothing of the reader.
 */
#ifndef TAVRI_TEST_OEM_TEXT_WRITER_H
#define TAVRI_TEST_OEM_TEXT_WRITER_H

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

/* Turns one in-memory ephemeris message into text in two forms. A caller fills a message with
   segments, each holding metadata pairs, comments and states, and passes it to the KVN or the XML
   writer, which walk it in the same order and leave it unchanged. Both print state values through
   the same number formatter, so the two texts carry identical digits. Nothing is checked or
   converted: epochs, units and metadata keys must already be right. */
struct OemTextState {
    std::string epoch; /* as the file writes it */
    double r[3];       /* km */
    double v[3];       /* km/s */
};

struct OemTextSegment {
    /* Pairs rather than a map, so order and repeated keys reach the text unchanged. */
    std::vector<std::pair<std::string, std::string>> metadata; /* in the file's order */
    std::vector<std::string> comments;                         /* at the data's start */
    std::vector<OemTextState> states;
};

struct OemTextMessage {
    std::string version = "2.0";
    std::string creation_date = "2027-01-02T00:00:00.000";
    std::string originator = "TAVRI TESTS";
    std::vector<std::string> header_comments;
    std::vector<OemTextSegment> segments;
};

/* Fixed point with nine decimals, never an exponent: 6778.14 becomes "6778.140000000". In km that
   resolves a micrometre, and anything smaller is rounded away. */
inline std::string oem_number(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.9f", value);
    return text;
}

/* Values go in unescaped, so a line break inside a comment or value would start a new KVN line.
   With no segments the result is the header alone. */
inline std::string oem_kvn_text(const OemTextMessage &m)
{
    std::string t = "CCSDS_OEM_VERS = " + m.version + "\n";
    for (const std::string &c : m.header_comments)
        t += "COMMENT " + c + "\n";
    t += "CREATION_DATE = " + m.creation_date + "\nORIGINATOR = " + m.originator + "\n";
    for (const OemTextSegment &s : m.segments) {
        t += "\nMETA_START\n";
        for (const auto &[key, value] : s.metadata)
            t += key + " = " + value + "\n";
        t += "META_STOP\n\n";
        for (const std::string &c : s.comments)
            t += "COMMENT " + c + "\n";
        for (const OemTextState &x : s.states) {
            t += x.epoch;
            /* Position before velocity: the line has no labels, so order alone tells the six
               numbers apart. */
            for (double value : {x.r[0], x.r[1], x.r[2], x.v[0], x.v[1], x.v[2]})
                t += " " + oem_number(value);
            t += "\n";
        }
    }
    return t;
}

/* Works in one pass over the input, so the ampersand of an entity just added is not escaped again:
   "a<b&c" gives "a&lt;b&amp;c". Quotes stay as they are, which suits element text but not
   attribute values. */
inline std::string oem_xml_escaped(const std::string &text)
{
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

/* Comments, originator and metadata values are escaped; version, creation date, keys and epochs
   are written raw and must hold no markup characters. */
inline std::string oem_xml_text(const OemTextMessage &m)
{
    std::string t = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<oem id=\"CCSDS_OEM_VERS\" "
                    "version=\"" +
                    m.version + "\">\n  <header>\n";
    for (const std::string &c : m.header_comments)
        t += "    <COMMENT>" + oem_xml_escaped(c) + "</COMMENT>\n";
    t += "    <CREATION_DATE>" + m.creation_date + "</CREATION_DATE>\n    <ORIGINATOR>" +
         oem_xml_escaped(m.originator) + "</ORIGINATOR>\n  </header>\n  <body>\n";
    for (const OemTextSegment &s : m.segments) {
        t += "    <segment>\n      <metadata>\n";
        for (const auto &[key, value] : s.metadata)
            t += "        <" + key + ">" + oem_xml_escaped(value) + "</" + key + ">\n";
        t += "      </metadata>\n      <data>\n";
        for (const std::string &c : s.comments)
            t += "        <COMMENT>" + oem_xml_escaped(c) + "</COMMENT>\n";
        /* Same order as the values array below; indexes 0 to 2 take km, 3 to 5 km/s. */
        static const char *const NAMES[6] = {"X", "Y", "Z", "X_DOT", "Y_DOT", "Z_DOT"};
        for (const OemTextState &x : s.states) {
            t += "        <stateVector>\n          <EPOCH>" + x.epoch + "</EPOCH>\n";
            const double values[6] = {x.r[0], x.r[1], x.r[2], x.v[0], x.v[1], x.v[2]};
            for (int k = 0; k < 6; ++k)
                t += std::string("          <") + NAMES[k] + " units=\"" + (k < 3 ? "km" : "km/s") +
                     "\">" + oem_number(values[k]) + "</" + NAMES[k] + ">\n";
            t += "        </stateVector>\n";
        }
        t += "      </data>\n    </segment>\n";
    }
    return t + "  </body>\n</oem>\n";
}

#endif
