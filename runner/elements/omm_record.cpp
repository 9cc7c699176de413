/*
 * omm_record.cpp - an orbit mean-elements message's fields made into an
 * element set, each field checked.
 */
#include "omm_record.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "astro/utc_epoch.h"

namespace tavri_run
{

namespace
{

// Microseconds in a day, 86 400 000 000: more than 32 bits hold, hence the LL factors. Every day
// counts the same length, without leap seconds.
constexpr std::int64_t DAY_US = 86400LL * 1000000LL;

// Empty text is refused, so a missing part of a date or a number never passes as 0.
bool all_digits(std::string_view s)
{
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// Checks nothing: callers pass text that all_digits accepted, of at most 9 digits, since 999999999
// still fits a 32-bit int.
int digits_value(std::string_view s)
{
    int value = 0;
    for (const char c : s)
        value = value * 10 + (c - '0');
    return value;
}

std::string upper_trimmed(std::string_view s)
{
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return "";
    s = s.substr(first, s.find_last_not_of(" \t") - first + 1);
    std::string out(s);
    // The cast matters for bytes above 127: toupper is undefined for a negative char.
    for (char &c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

/* A value for messages: quoted, cut at 40 characters. */
std::string shown(std::string_view value)
{
    return "'" + std::string(value.substr(0, 40)) + (value.size() > 40 ? "...'" : "'");
}

/* The fields of a record by name, and the fault of the first one refused. */
class RecordFields
{
  public:
    RecordFields(const OmmRecord &record, TleFault &fault) : record_(record), fault_(fault) {}

    /* Every field by name; false at one given twice. */
    bool index()
    {
        // emplace keeps the first field of a name and refuses the second, so the fault points at
        // the repetition. This must run before any lookup, as find sees only what is indexed here.
        for (const OmmField &f : record_.fields)
            if (!by_name_.emplace(f.name, &f).second)
                return fail(&f, "given twice in the record");
        return true;
    }

    const OmmField *find(const char *name) const
    {
        const auto it = by_name_.find(name);
        return it == by_name_.end() ? nullptr : it->second;
    }

    /* The field's value, checked to be of a scalar kind; false when it is
     * missing and required, or of the wrong kind. */
    bool text(const char *name, bool required, const OmmField *&field)
    {
        field = find(name);
        if (field == nullptr)
            return !required || fail_missing(name);
        if (!field->wrong_kind.empty())
            return fail(field, "expected a number or a string, found " + field->wrong_kind);
        return true;
    }

    bool decimal(const char *name, bool required, double &value)
    {
        const OmmField *f = nullptr;
        // Two cases leave f null: an optional field that is absent, which succeeds and leaves
        // value as it was, and a required one that is missing, which has set fault_set_ and fails.
        // The flag is not cleared again, so a caller must stop at the first failure.
        if (!text(name, required, f) || f == nullptr)
            return f == nullptr && !fault_set_;
        if (!read_omm_decimal(f->value, value))
            return fail(f, "expected a decimal number, found " + shown(f->value));
        return true;
    }

    bool in_range(const char *name, double &value, double low, double high, bool high_included)
    {
        if (!decimal(name, true, value))
            return false;
        // With high_included false the upper end is refused: 360 fails for RA_OF_ASC_NODE, whose
        // turn begins again at 0, while 180 passes for INCLINATION.
        if (value >= low && (high_included ? value <= high : value < high))
            return true;
        char what[160];
        // 17 significant digits tell a value just past a limit from the limit itself.
        std::snprintf(what, sizeof what, "%.17g is outside %g to %g%s", value, low, high,
                      high_included ? "" : " (exclusive)");
        // find cannot give null here, because decimal was called with the field required.
        return fail(find(name), what);
    }

    /* A whole number of 1 to 9 digits, no sign. */
    bool whole(const char *name, bool required, int &value)
    {
        const OmmField *f = nullptr;
        if (!text(name, required, f) || f == nullptr)
            return f == nullptr && !fault_set_;
        // Leading zeros count towards the length, so "0000000005" is refused; the limit keeps
        // digits_value within an int.
        if (!all_digits(f->value) || f->value.size() > 9)
            return fail(f, "expected a whole number of 1 to 9 digits, found " + shown(f->value));
        value = digits_value(f->value);
        return true;
    }

    /* A field that, where present, must hold the one value given. */
    bool only(const char *name, const char *wanted, const char *why)
    {
        const OmmField *f = nullptr;
        if (!text(name, false, f) || f == nullptr)
            return f == nullptr && !fault_set_;
        // The comparison ignores case and outer spaces, so " teme" matches; wanted must therefore
        // be given in capitals.
        if (upper_trimmed(f->value) == wanted)
            return true;
        return fail(f, shown(f->value) + " is not " + wanted + ": " + why);
    }

    bool fail(const OmmField *f, const std::string &what)
    {
        fault_set_ = true;
        fault_.line = f->line;
        fault_.column = f->column;
        // index counts from 0, the record number in a fault from 1.
        fault_.record = record_.index + 1;
        fault_.what = f->name + ": " + what;
        return false;
    }

    bool fail_missing(const char *name)
    {
        fault_set_ = true;
        fault_.line = record_.line;
        fault_.column = record_.line > 0 ? 1 : 0;
        fault_.record = record_.index + 1;
        fault_.what =
            std::string(name) + ": missing from record " + std::to_string(record_.index + 1);
        return false;
    }

  private:
    const OmmRecord &record_;
    TleFault &fault_;
    bool fault_set_ = false;
    // Points into record_.fields, so the record must outlive this object and its fields must not
    // be changed meanwhile.
    std::map<std::string, const OmmField *> by_name_;
};

// 2000 is a leap year, 1900 is not. Years outside the accepted range do get here, since
// read_omm_epoch tests the range last.
bool leap_year(std::int64_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

} // namespace

// The grammar is checked by hand first because strtod alone would also take "nan", "inf",
// hexadecimal, leading spaces or a number followed by other text. value stays untouched when that
// check fails.
bool read_omm_decimal(std::string_view text, double &value)
{
    std::size_t k = 0;
    if (k < text.size() && (text[k] == '+' || text[k] == '-'))
        ++k;
    std::size_t digits = 0;
    while (k < text.size() && std::isdigit(static_cast<unsigned char>(text[k])))
        ++k, ++digits;
    if (k < text.size() && text[k] == '.') {
        ++k;
        while (k < text.size() && std::isdigit(static_cast<unsigned char>(text[k])))
            ++k, ++digits;
    }
    // Digits on both sides of the point are counted together: "5." and ".5" pass, "." and "-" do
    // not.
    if (digits == 0)
        return false;
    if (k < text.size() && (text[k] == 'e' || text[k] == 'E')) {
        ++k;
        if (k < text.size() && (text[k] == '+' || text[k] == '-'))
            ++k;
        std::size_t exponent_digits = 0;
        while (k < text.size() && std::isdigit(static_cast<unsigned char>(text[k])))
            ++k, ++exponent_digits;
        if (exponent_digits == 0)
            return false;
    }
    if (k != text.size())
        return false;
    // The copy gives strtod the terminating null that a view need not have. strtod follows the C
    // locale, so the decimal point there has to be '.'.
    value = std::strtod(std::string(text).c_str(), nullptr);
    // "1e999" has the right form but overflows to infinity and is refused here, after value was
    // written.
    return std::isfinite(value);
}

bool read_omm_epoch(std::string_view text, std::int64_t &us, std::string &why)
{
    /* YYYY-MM-DDThh:mm:ss or YYYY-DDDThh:mm:ss, then .f... and Z. */
    if (!text.empty() && text.back() == 'Z')
        text.remove_suffix(1);
    const std::size_t t = text.find('T');
    why = "expected YYYY-MM-DDThh:mm:ss[.ffffff] or YYYY-DDDThh:mm:ss[.ffffff] (UTC)";
    // The place of the T tells the form: 10 for month and day, 8 for day of the year. The length
    // test guarantees eight characters of time, so the fixed positions read below exist.
    if (t == std::string_view::npos || (t != 10 && t != 8) || text.size() < t + 9)
        return false;
    const std::string_view date = text.substr(0, t), time = text.substr(t + 1);
    if (!all_digits(date.substr(0, 4)) || date[4] != '-' || time[2] != ':' || time[5] != ':' ||
        !all_digits(time.substr(0, 2)) || !all_digits(time.substr(3, 2)) ||
        !all_digits(time.substr(6, 2)))
        return false;
    const int year = digits_value(date.substr(0, 4));
    std::int64_t day = 0;
    if (t == 10) {
        if (date[7] != '-' || !all_digits(date.substr(5, 2)) || !all_digits(date.substr(8, 2)))
            return false;
        const int month = digits_value(date.substr(5, 2)), mday = digits_value(date.substr(8, 2));
        static const int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        // The month is tested before it indexes DAYS; the order of these conditions must stay.
        if (month < 1 || month > 12 || mday < 1 ||
            mday > DAYS[month - 1] + (month == 2 && leap_year(year) ? 1 : 0)) {
            why = "no such date: " + std::string(date);
            return false;
        }
        day = days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(mday));
    } else {
        if (!all_digits(date.substr(5, 3)))
            return false;
        const int yday = digits_value(date.substr(5, 3));
        if (yday < 1 || yday > (leap_year(year) ? 366 : 365)) {
            why = "no such day of the year: " + std::string(date);
            return false;
        }
        // Days of the year count from 1: 2024-060 is 59 days after 1 January, 29 February.
        day = days_from_civil(year, 1, 1) + yday - 1;
    }
    const int hour = digits_value(time.substr(0, 2)), minute = digits_value(time.substr(3, 2)),
              second = digits_value(time.substr(6, 2));
    // A leap second, written as second 60, is refused.
    if (hour > 23 || minute > 59 || second > 59) {
        why = "no such time of the day: " + std::string(time.substr(0, 8));
        return false;
    }
    std::int64_t fraction_us = 0;
    if (time.size() > 8) {
        const std::string_view digits = time.substr(9);
        // A point without digits fails too, since all_digits refuses empty text.
        if (time[8] != '.' || !all_digits(digits) || digits.size() > 18)
            return false;
        /* The first six digits, then the seventh rounds (half up). */
        for (std::size_t k = 0; k < 6; ++k)
            fraction_us = fraction_us * 10 + (k < digits.size() ? digits[k] - '0' : 0);
        // ".9999995" becomes 1000000 microseconds; the sum below carries it into the next second,
        // and further if need be.
        if (digits.size() > 6 && digits[6] >= '5')
            ++fraction_us;
    }
    if (year < 1957 || year > 2099) {
        why = "the year " + std::to_string(year) + " is outside 1957 to 2099";
        return false;
    }
    // The LL factors make the sum 64-bit before it outgrows an int. us is written only on success.
    us = day * DAY_US + ((hour * 60LL + minute) * 60LL + second) * 1000000LL + fraction_us;
    return true;
}

// Checks run in a fixed order and the first refusal ends them, so one fault is reported per
// record. When false is returned set may be partly filled and is not to be used.
bool omm_element_set(const OmmRecord &record, ElementSet &set, TleFault &fault)
{
    fault = TleFault{};
    if (record.malformed) {
        fault = record.fault;
        fault.set_index = record.index;
        fault.record = record.index + 1;
        return false;
    }
    fault.set_index = record.index;
    set = ElementSet{};
    set.record = record.index + 1;
    set.file_line = record.line;
    RecordFields f(record, fault);
    if (!f.index())
        return false;
    /* What is known of the set for a fault: its name and number. */
    if (const OmmField *name = f.find("OBJECT_NAME"); name != nullptr && name->wrong_kind.empty())
        fault.name = upper_trimmed(name->value).empty() ? "" : name->value;
    // The kind is not tested here: the JSON reader leaves the value of a wrong kind empty, which
    // all_digits refuses. The NORAD_CAT_ID check proper comes later; this one only labels faults
    // raised before it.
    if (const OmmField *id = f.find("NORAD_CAT_ID");
        id != nullptr && all_digits(id->value) && id->value.size() <= 9)
        fault.catalog_number = digits_value(id->value);

    const OmmField *name = nullptr, *object_id = nullptr, *epoch = nullptr,
                   *classification = nullptr;
    if (!f.text("OBJECT_NAME", false, name) || !f.text("OBJECT_ID", false, object_id) ||
        !f.only("CENTER_NAME", "EARTH", "only orbits about the Earth are propagated") ||
        !f.only("REF_FRAME", "TEME", "SGP4's mean elements are in TEME") ||
        !f.only("TIME_SYSTEM", "UTC", "the epoch must be UTC"))
        return false;
    if (const OmmField *theory = f.find("MEAN_ELEMENT_THEORY"); theory != nullptr) {
        // A wrong kind gives an empty t, which passes by the special case and is then reported by
        // only().
        const std::string t = theory->wrong_kind.empty() ? upper_trimmed(theory->value) : "";
        if (t == "SGP" || t == "SGP4-XP")
            return f.fail(theory, t + " mean elements are not SGP4's; only SGP4 is propagated");
        if (!f.only("MEAN_ELEMENT_THEORY", "SGP4", "only SGP4 mean elements are propagated"))
            return false;
    }
    if (name != nullptr) {
        const auto first = name->value.find_first_not_of(' ');
        set.name = first == std::string::npos
                       ? ""
                       : name->value.substr(first, name->value.find_last_not_of(' ') - first + 1);
    }
    if (object_id != nullptr)
        set.designator = object_id->value;
    if (!f.text("EPOCH", true, epoch))
        return false;
    std::string why;
    if (!read_omm_epoch(epoch->value, set.epoch_us, why))
        return f.fail(epoch, why + ", found " + shown(epoch->value));
    set.epoch_unix = static_cast<double>(set.epoch_us) / 1e6;
    /* Whole days from 1970, rounded down (epochs before 1970 are negative). */
    const std::int64_t civil_days = set.epoch_us / DAY_US - (set.epoch_us % DAY_US < 0 ? 1 : 0);
    // The year is taken from epoch_us, not from the text, because rounding can carry it over:
    // 2023-12-31T23:59:59.9999996 becomes day 1.0 of 2024. The search may start at 1957 because
    // read_omm_epoch accepts no earlier year.
    std::int64_t year = 1957;
    while (days_from_civil(year + 1, 1, 1) <= civil_days)
        ++year;
    set.epoch_year = static_cast<int>(year);
    // Noon on 1 January is 1.5. The start of the year is subtracted in whole microseconds before
    // the division, which keeps precision.
    set.epoch_day =
        1.0 + static_cast<double>(set.epoch_us - days_from_civil(year, 1, 1) * DAY_US) / DAY_US;

    if (!f.decimal("MEAN_MOTION", true, set.mean_motion))
        return false;
    // Zero itself is refused and there is no upper limit, which in_range cannot express.
    if (!(set.mean_motion > 0.0))
        return f.fail(f.find("MEAN_MOTION"), "must be above 0 rev/day");
    // An eccentricity of 0 is a circle and passes; 1 is no longer a closed orbit and is refused.
    if (!f.in_range("ECCENTRICITY", set.eccentricity, 0.0, 1.0, false) ||
        !f.in_range("INCLINATION", set.inclination, 0.0, 180.0, true) ||
        !f.in_range("RA_OF_ASC_NODE", set.raan, 0.0, 360.0, false) ||
        !f.in_range("ARG_OF_PERICENTER", set.argp, 0.0, 360.0, false) ||
        !f.in_range("MEAN_ANOMALY", set.mean_anomaly, 0.0, 360.0, false))
        return false;
    // Optional fields that are absent keep the values ElementSet{} gave them; BSTAR and
    // NORAD_CAT_ID must be there.
    if (!f.whole("NORAD_CAT_ID", true, set.catalog_number) ||
        !f.whole("EPHEMERIS_TYPE", false, set.ephemeris_type) ||
        !f.whole("ELEMENT_SET_NO", false, set.element_number) ||
        !f.whole("REV_AT_EPOCH", false, set.revolution) || !f.decimal("BSTAR", true, set.bstar) ||
        !f.decimal("MEAN_MOTION_DOT", false, set.ndot) ||
        !f.decimal("MEAN_MOTION_DDOT", false, set.nddot))
        return false;
    if (!f.text("CLASSIFICATION_TYPE", false, classification))
        return false;
    if (classification != nullptr) {
        const std::string c = upper_trimmed(classification->value);
        // Once this passes, c is exactly one letter and c[0] is all of it. A lower-case "u" is
        // stored as 'U', while a field present but empty is refused.
        if (c != "U" && c != "C" && c != "S")
            return f.fail(classification,
                          "expected U, C or S, found " + shown(classification->value));
        set.classification = c[0];
    }
    return true;
}

} // namespace tavri_run
