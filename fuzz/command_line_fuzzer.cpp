/*
 * command_line_fuzzer.cpp - libFuzzer target of the numbers and the epoch
 * the command line of tavri-run takes, against independent references:
 * the C library's strtoull, strtod and timegm.
 *
 * The first byte chooses the case, the rest is the text (up to a zero
 * byte).  A case is either one of the runner's readers called directly
 * (whole numbers within bounds taken from the input, real numbers, the
 * epoch) or one numeric option (or --epoch) given as "--option=TEXT" to
 * the whole command line, with what it needs beside it (--view, live
 * telemetry).  Each answer must be the reference's:
 * - a whole number is decimal digits only, read by strtoull; beyond 64
 *   bits (ERANGE) or the bounds it is out of range, anything else is not
 *   a number;
 * - a real number is one sign at most, then what strtod reads whole out
 *   of the characters 0-9 . e E + -; infinite or rounded to zero from a
 *   text that is not zero (ERANGE) it is out of range, else its value is
 *   strtod's, bit for bit (a subnormal included);
 * - an epoch is YYYY-MM-DDTHH:MM:SS[.f[f[f]]]Z whose fields timegm and
 *   gmtime give back unchanged (no 30 February, no 24:00, no leap second),
 *   in the years 1980 to 9999 and not before 1980-01-06; its milliseconds
 *   are timegm's seconds times 1000 plus the fraction, and written back
 *   (format_utc_epoch) they give the text with three decimals.
 * Through the command line a refusal must say the option, the text and
 * which of the two it is ("--rate: '+-5' is not a number: ..."), and an
 * accepted value must be the reference's within the option's range.
 */
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "astro/utc_epoch.h"
#include "cli/command_line.h"
#include "cli/option_numbers.h"
#include "view/view_speed.h"

using namespace tavri_run;

namespace
{

[[noreturn]] void fail(const std::string &what, const std::string &text)
{
    std::fprintf(stderr, "command_line_fuzz: %s, for the text \"%s\"\n", what.c_str(),
                 text.c_str());
    std::abort();
}

const char *name_of(NumberText t)
{
    return t == NumberText::ok             ? "ok"
           : t == NumberText::out_of_range ? "out of range"
                                           : "not a number";
}

/* The reference reading of a whole number within [low, high]. */
NumberText reference_whole(const std::string &text, std::uint64_t low, std::uint64_t high,
                           std::uint64_t &value)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return NumberText::not_a_number;
    errno = 0;
    char *end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    if (end != text.c_str() + text.size())
        return NumberText::not_a_number;
    if (errno == ERANGE || v < low || v > high)
        return NumberText::out_of_range;
    value = v;
    return NumberText::ok;
}

/* The reference reading of a real number. */
NumberText reference_real(const std::string &text, double &value)
{
    const std::size_t body = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    if (text.size() == body || text[body] == '+' || text[body] == '-' ||
        text.find_first_not_of("0123456789.eE+-") != std::string::npos)
        return NumberText::not_a_number;
    errno = 0;
    char *end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size())
        return NumberText::not_a_number;
    if (std::isinf(v) || (errno == ERANGE && v == 0.0))
        return NumberText::out_of_range;
    value = v;
    return NumberText::ok;
}

/* The reference reading of an epoch: true with its milliseconds. */
bool reference_epoch(const std::string &text, std::int64_t &ms)
{
    static const std::regex layout(
        "([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})(\\.([0-9]{1,3}))?Z");
    std::smatch m;
    if (!std::regex_match(text, m, layout))
        return false;
    std::tm fields{};
    fields.tm_year = std::stoi(m[1]) - 1900;
    fields.tm_mon = std::stoi(m[2]) - 1;
    fields.tm_mday = std::stoi(m[3]);
    fields.tm_hour = std::stoi(m[4]);
    fields.tm_min = std::stoi(m[5]);
    fields.tm_sec = std::stoi(m[6]);
    const std::tm given = fields;
    if (given.tm_year + 1900 < 1980 || given.tm_mon < 0 || given.tm_mday < 1)
        return false;
    const std::time_t t = timegm(&fields);
    std::tm back{};
    if (gmtime_r(&t, &back) == nullptr || back.tm_year != given.tm_year ||
        back.tm_mon != given.tm_mon || back.tm_mday != given.tm_mday ||
        back.tm_hour != given.tm_hour || back.tm_min != given.tm_min || back.tm_sec != given.tm_sec)
        return false;
    std::int64_t millis = 0;
    if (m[8].matched) {
        const std::string f = m[8].str() + std::string(3 - m[8].length(), '0');
        millis = std::stoi(f);
    }
    std::tm gps{};
    gps.tm_year = 80, gps.tm_mon = 0, gps.tm_mday = 6;
    ms = static_cast<std::int64_t>(t) * 1000 + millis;
    return ms >= static_cast<std::int64_t>(timegm(&gps)) * 1000;
}

void check_whole(const std::string &text, std::uint64_t low, std::uint64_t high)
{
    std::uint64_t got = 0, expected = 0;
    const NumberText g = read_whole_number(text, low, high, got);
    const NumberText e = reference_whole(text, low, high, expected);
    if (g != e)
        fail(std::string("read_whole_number says ") + name_of(g) + ", strtoull " + name_of(e),
             text);
    if (g == NumberText::ok && got != expected)
        fail("read_whole_number gives " + std::to_string(got) + ", strtoull " +
                 std::to_string(expected),
             text);
}

void check_real(const std::string &text)
{
    double got = 0.0, expected = 0.0;
    const NumberText g = read_real_number(text, got);
    const NumberText e = reference_real(text, expected);
    if (g != e)
        fail(std::string("read_real_number says ") + name_of(g) + ", strtod " + name_of(e), text);
    if (g == NumberText::ok && std::memcmp(&got, &expected, sizeof got) != 0)
        fail("read_real_number gives another double than strtod", text);
}

void check_epoch(const std::string &text)
{
    std::int64_t got = 0, expected = 0;
    std::string why;
    const bool g = parse_utc_epoch(text, got, why);
    const bool e = reference_epoch(text, expected);
    if (g != e)
        fail(std::string("parse_utc_epoch ") + (g ? "accepts" : "refuses (" + why + ")") +
                 ", timegm " + (e ? "accepts" : "refuses"),
             text);
    if (!g)
        return;
    if (got != expected)
        fail("parse_utc_epoch gives " + std::to_string(got) + " ms, timegm " +
                 std::to_string(expected),
             text);
    const std::string written = format_utc_epoch(got);
    const std::size_t point = text.find('.');
    const std::string decimals =
        point == std::string::npos ? "000" : text.substr(point + 1, text.size() - point - 2);
    if (written !=
        text.substr(0, 19) + "." + decimals + std::string(3 - decimals.size(), '0') + "Z")
        fail("format_utc_epoch writes \"" + written + "\"", text);
}

/* One numeric option of the command line and the range it takes. */
enum class Kind { whole, real, epoch };
struct OptionCase {
    const char *option;
    Kind kind;
    double low, high; /* inclusive, for whole numbers as well */
    bool low_open;    /* the lower bound itself is outside */
    bool high_open;   /* the upper bound itself is outside */
    std::vector<const char *> beside;
};

const OptionCase OPTIONS[] = {
    {"--frames", Kind::whole, 1, 1e15, false, false, {}},
    {"--seed", Kind::whole, 0, 18446744073709551615.0, false, false, {}},
    {"--port", Kind::whole, 0, 65535, false, false, {"--view"}},
    {"--double-on", Kind::whole, 0, 1, false, false, {}},
    {"--lvlh-gate", Kind::whole, 0, 1, false, false, {}},
    {"--rate", Kind::real, 0.001, 100000, false, false, {}},
    {"--sample-rate", Kind::real, 0.001, 1000, false, false, {}},
    {"--duration", Kind::real, 0, INFINITY, false, true, {}},
    {"--live-lead", Kind::real, 0, 1e9, true, false, {"--telemetry", "-"}},
    {"--speed", Kind::real, 0, 1e6, false, false, {"--view"}},
    {"--pause-at", Kind::real, 0, INFINITY, false, true, {"--view"}},
    {"--dut1", Kind::real, -0.9, 0.9, true, true, {}},
    {"--epoch", Kind::epoch, 0, 0, false, false, {}},
};
constexpr int OPTION_COUNT = sizeof OPTIONS / sizeof OPTIONS[0];

/* The value the options hold for the case's option, as a double (a
 * whole number of 64 bits compared exactly separately). */
double held(const OptionCase &c, const Options &o)
{
    const std::string name = c.option;
    if (name == "--frames")
        return static_cast<double>(o.frames);
    if (name == "--port")
        return o.port;
    if (name == "--double-on")
        return o.double_on;
    if (name == "--lvlh-gate")
        return o.lvlh_gate;
    if (name == "--rate")
        return o.rate;
    if (name == "--sample-rate")
        return o.sample_rate;
    if (name == "--duration")
        return o.duration;
    if (name == "--live-lead")
        return o.live_lead;
    if (name == "--speed")
        return o.speed;
    if (name == "--pause-at")
        return o.pause_at;
    return o.dut1;
}

void check_option(const OptionCase &c, const std::string &text)
{
    if (text.empty())
        return;
    std::vector<std::string> words = {"tavri-run"};
    for (const char *b : c.beside)
        words.emplace_back(b);
    words.push_back(std::string(c.option) + "=" + text);
    std::vector<const char *> argv;
    for (const std::string &w : words)
        argv.push_back(w.c_str());
    Options o;
    std::string message;
    const CommandLine answer =
        parse_command_line(static_cast<int>(argv.size()), argv.data(), o, message);

    if (c.kind == Kind::epoch) {
        std::int64_t expected = 0;
        const bool e = reference_epoch(text, expected);
        if ((answer == CommandLine::run) != e)
            fail(std::string("--epoch ") + (e ? "refused: " + message : "accepted"), text);
        if (e && (!o.epoch_given || o.epoch_ms != expected))
            fail("--epoch holds " + std::to_string(o.epoch_ms) + " ms", text);
        return;
    }
    NumberText e;
    double expected = 0.0;
    std::uint64_t whole = 0;
    if (c.kind == Kind::whole) {
        e = reference_whole(text, 0, UINT64_MAX, whole);
        expected = static_cast<double>(whole);
        if (e == NumberText::ok &&
            (whole < static_cast<std::uint64_t>(c.low) ||
             (c.high < 1.8e19 && whole > static_cast<std::uint64_t>(c.high))))
            e = NumberText::out_of_range;
    } else {
        e = reference_real(text, expected);
        if (e == NumberText::ok && !((c.low_open ? expected > c.low : expected >= c.low) &&
                                     (c.high_open ? expected < c.high : expected <= c.high)))
            e = NumberText::out_of_range;
    }
    if (e != NumberText::ok) {
        const std::string said = std::string(c.option) + ": '" + text + "' is " + name_of(e);
        if (answer != CommandLine::usage_error || message.rfind(said, 0) != 0)
            fail("expected \"" + said + "...\", got \"" + message + "\"", text);
        return;
    }
    if (answer != CommandLine::run)
        fail("refused: " + message, text);
    if (std::string(c.option) == "--seed") {
        if (o.seed != whole)
            fail("--seed holds " + std::to_string(o.seed), text);
    } else if (held(c, o) != expected) {
        fail(std::string(c.option) + " holds another value than the reference's", text);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const int selector = data[0];
    ++data, --size;
    /* Direct calls: three readers; then the options. */
    const int direct = 3;
    const int choice = selector % (direct + OPTION_COUNT);
    if (choice == 0) {
        if (size < 16)
            return 0;
        std::uint64_t low, high;
        std::memcpy(&low, data, 8);
        std::memcpy(&high, data + 8, 8);
        const std::string text(reinterpret_cast<const char *>(data + 16), size - 16);
        check_whole(text.substr(0, text.find('\0')), low, high);
        return 0;
    }
    const std::string given(reinterpret_cast<const char *>(data), size);
    const std::string text = given.substr(0, given.find('\0'));
    if (choice == 1)
        check_real(text);
    else if (choice == 2)
        check_epoch(text);
    else
        check_option(OPTIONS[choice - direct], text);
    return 0;
}
