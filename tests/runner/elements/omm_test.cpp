/*
 * omm_test.cpp - orbit mean-elements messages in JSON (numbers as strings
 * and as numbers), CSV, XML and KVN, written by the tests from the columns
 * of the published SGP4 verification sets: each encoding gives the set the
 * two-line reader gives and SGP4 states identical to the set's, and the
 * published states; more digits than the two-line format holds are kept;
 * the encoding is told from the content; a table of refused messages with
 * the place and field each names; the choice rules of catalogues.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "astro/sgp4.h"
#include "element_set_text.h"
#include "elements/omm_catalogue.h"
#include "elements/omm_readers.h"
#include "elements/tle_parse.h"
#include "iss_element_set.h"
#include "omm_text.h"
#include "sgp4_verification_data.h"

using namespace tavri_run;

namespace
{

using omm_text::Record;

std::vector<ElementSet> omm_sets(const std::string &text)
{
    std::vector<ElementSet> sets;
    std::string error;
    EXPECT_TRUE(parse_omm_element_sets(text, element_set_encoding(text), "t.omm", sets, error))
        << error << "\n"
        << text;
    return sets;
}

/* Every field the two formats share, compared exactly. */
void expect_same_elements(const ElementSet &omm, const ElementSet &tle, const std::string &what)
{
    EXPECT_EQ(omm.catalog_number, tle.catalog_number) << what;
    EXPECT_EQ(omm.classification, tle.classification) << what;
    EXPECT_EQ(omm.epoch_us, tle.epoch_us) << what;
    EXPECT_EQ(omm.epoch_unix, tle.epoch_unix) << what;
    EXPECT_EQ(omm.epoch_year, tle.epoch_year) << what;
    EXPECT_NEAR(omm.epoch_day, tle.epoch_day, 1e-11) << what; /* a day's double, two routes */
    EXPECT_EQ(omm.mean_motion, tle.mean_motion) << what;
    EXPECT_EQ(omm.eccentricity, tle.eccentricity) << what;
    EXPECT_EQ(omm.inclination, tle.inclination) << what;
    EXPECT_EQ(omm.raan, tle.raan) << what;
    EXPECT_EQ(omm.argp, tle.argp) << what;
    EXPECT_EQ(omm.mean_anomaly, tle.mean_anomaly) << what;
    EXPECT_EQ(omm.bstar, tle.bstar) << what;
    EXPECT_EQ(omm.ndot, tle.ndot) << what;
    EXPECT_EQ(omm.nddot, tle.nddot) << what;
    EXPECT_EQ(omm.ephemeris_type, tle.ephemeris_type) << what;
    EXPECT_EQ(omm.element_number, tle.element_number) << what;
    EXPECT_EQ(omm.revolution, tle.revolution) << what;
}

} // namespace

/* Each near-Earth verification set as an OMM in every encoding: the same
 * elements, SGP4 states identical to the two-line set's at every published
 * time, and those within the published states' own agreement (the
 * tolerances of sgp4_verification_test). */
TEST(OmmElementSets, EachEncodingGivesTheTwoLineSetsStatesExactly)
{
    const std::vector<sgp4_verification::Case> cases = sgp4_verification::read_cases();
    ASSERT_EQ(cases.size(), 33u);
    std::vector<Record> records;
    std::vector<ElementSet> tle_sets;
    std::vector<const sgp4_verification::Case *> near_earth;
    for (const auto &c : cases) {
        std::vector<ElementSet> sets;
        std::string error;
        ASSERT_TRUE(
            parse_element_sets(c.line1 + "\n" + c.line2 + "\n", "v.tle", sets, error, false))
            << error;
        Sgp4Model model;
        if (sgp4_init(sgp4_mean_elements(sets[0]), model) != Sgp4Error::none)
            continue;
        records.push_back(
            omm_text::record_of_set("SAT " + std::to_string(c.catalog), c.line1, c.line2));
        tle_sets.push_back(sets[0]);
        near_earth.push_back(&c);
    }
    ASSERT_EQ(records.size(), 9u);
    int compared = 0;
    for (const auto &[encoding, text] : omm_text::encodings(records)) {
        const std::vector<ElementSet> sets = omm_sets(text);
        ASSERT_EQ(sets.size(), records.size()) << encoding;
        for (std::size_t k = 0; k < sets.size(); ++k) {
            const std::string what = encoding + " " + std::to_string(near_earth[k]->catalog);
            expect_same_elements(sets[k], tle_sets[k], what);
            EXPECT_EQ(sets[k].name, "SAT " + std::to_string(near_earth[k]->catalog)) << what;
            EXPECT_EQ(sets[k].record, static_cast<int>(k) + 1) << what;
            Sgp4Model from_omm, from_tle;
            ASSERT_EQ(sgp4_init(sgp4_mean_elements(sets[k]), from_omm), Sgp4Error::none) << what;
            ASSERT_EQ(sgp4_init(sgp4_mean_elements(tle_sets[k]), from_tle), Sgp4Error::none);
            for (const auto &e : near_earth[k]->states) {
                double r1[3], v1[3], r2[3], v2[3];
                const Sgp4Error a = sgp4_propagate(from_omm, e.t, r1, v1);
                ASSERT_EQ(a, sgp4_propagate(from_tle, e.t, r2, v2)) << what;
                ASSERT_EQ(a, Sgp4Error::none) << what;
                for (int i = 0; i < 3; ++i) {
                    EXPECT_EQ(r1[i], r2[i]) << what << " at " << e.t << " min";
                    EXPECT_EQ(v1[i], v2[i]) << what << " at " << e.t << " min";
                    EXPECT_NEAR(r1[i], e.r[i], 3.5e-8) << what << " at " << e.t << " min";
                    EXPECT_NEAR(v1[i], e.v[i], 2e-9) << what << " at " << e.t << " min";
                }
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 5 * 9 * 10);
}

/* An OMM with more digits than two-line columns hold is used as written:
 * the values are the doubles nearest the decimal texts (the compiler's
 * own reading of the same literals), the epoch kept to the microsecond. */
TEST(OmmElementSets, MoreDigitsThanATwoLineSetAreKept)
{
    Record r =
        omm_text::record_of_set("ISS (ZARYA)", iss_element_set::ISS_1, iss_element_set::ISS_2);
    for (auto &[name, value] : r) {
        if (name == "MEAN_MOTION")
            value = "15.7212539112345678";
        if (name == "ECCENTRICITY")
            value = "0.000670312345";
        if (name == "INCLINATION")
            value = "51.641612345";
        if (name == "BSTAR")
            value = "-1.160612345E-05";
        if (name == "EPOCH")
            value = "2008-09-20T12:25:40.104193";
        if (name == "NORAD_CAT_ID")
            value = "123456789";
    }
    for (const auto &[encoding, text] : omm_text::encodings({r})) {
        const std::vector<ElementSet> sets = omm_sets(text);
        ASSERT_EQ(sets.size(), 1u) << encoding;
        EXPECT_EQ(sets[0].mean_motion, 15.7212539112345678) << encoding;
        EXPECT_EQ(sets[0].eccentricity, 0.000670312345) << encoding;
        EXPECT_EQ(sets[0].inclination, 51.641612345) << encoding;
        EXPECT_EQ(sets[0].bstar, -1.160612345E-05) << encoding;
        EXPECT_EQ(sets[0].catalog_number, 123456789) << encoding;
        /* 2008-09-20T12:25:40.104193Z: 1221913540 s of Unix time
         * (date -u -d @1221913540), plus 104193 microseconds. */
        EXPECT_EQ(sets[0].epoch_us, 1221913540104193LL) << encoding;
    }
}

/* Epochs: calendar dates and days of the year, microseconds kept, more
 * digits rounded to the nearest, the calendar's leap years. */
TEST(OmmElementSets, EpochsToTheMicrosecond)
{
    const struct {
        const char *text;
        long long us; /* by date -u -d ... +%s, times 1e6, plus the fraction */
    } good[] = {
        {"2008-09-20T12:25:40.104192", 1221913540104192LL},
        {"2008-264T12:25:40.104192", 1221913540104192LL},
        {"2008-09-20T12:25:40.104192Z", 1221913540104192LL},
        {"2024-02-29T00:00:00", 1709164800000000LL},
        {"2024-366T23:59:59.9999995", 1735689600000000LL},
        {"2000-01-01T00:00:00.0000004", 946684800000000LL},
        {"1999-12-31T23:59:59.999999", 946684799999999LL},
        {"1959-12-31T12:00:00", -315662400000000LL},
        {"1957-01-01T00:00:00", -410227200000000LL},
    };
    for (const auto &c : good) {
        std::int64_t us = 0;
        std::string why;
        EXPECT_TRUE(read_omm_epoch(c.text, us, why)) << c.text << ": " << why;
        EXPECT_EQ(us, c.us) << c.text;
    }
    /* The year and day of the year of an epoch before 1970 too. */
    std::vector<ElementSet> sets;
    std::string error;
    omm_text::Record r =
        omm_text::record_of_set("OLD", iss_element_set::ISS_1, iss_element_set::ISS_2);
    for (auto &[name, value] : r)
        if (name == "EPOCH")
            value = "1959-12-31T12:00:00";
    const std::string text = omm_text::json({r}, true);
    ASSERT_TRUE(parse_omm_element_sets(text, ElementSetEncoding::omm_json, "t", sets, error))
        << error;
    EXPECT_EQ(sets[0].epoch_year, 1959);
    EXPECT_EQ(sets[0].epoch_day, 365.5);
    for (const char *bad :
         {"2023-02-29T00:00:00", "2023-366T00:00:00", "2024-13-01T00:00:00", "2024-01-01T24:00:00",
          "2024-01-01T23:60:00", "2024-01-01T23:59:60", "2024-01-01 00:00:00", "2024-01-01T00:00",
          "2024-1-01T00:00:00", "2024-01-01T00:00:00.", "2024-01-01T00:00:00.5x",
          "1956-12-31T00:00:00", "2100-01-01T00:00:00", ""}) {
        std::int64_t us = 0;
        std::string why;
        EXPECT_FALSE(read_omm_epoch(bad, us, why)) << bad;
    }
}

/* The encoding is told from the content, whatever the file's name. */
TEST(OmmElementSets, EncodingToldFromTheContent)
{
    const struct {
        const char *head;
        ElementSetEncoding encoding;
    } cases[] = {
        {"[{\"OBJECT_NAME\":\"ISS\"}]", ElementSetEncoding::omm_json},
        {"\xEF\xBB\xBF  \n{\"A\":1}", ElementSetEncoding::omm_json},
        {"<?xml version=\"1.0\"?><ndm/>", ElementSetEncoding::omm_xml},
        {"COMMENT made by hand\n\nCCSDS_OMM_VERS = 2.0\n", ElementSetEncoding::omm_kvn},
        {"OBJECT_NAME,OBJECT_ID,EPOCH,MEAN_MOTION\r\n", ElementSetEncoding::omm_csv},
        {"\"NORAD_CAT_ID\",\"EPOCH\"\n", ElementSetEncoding::omm_csv},
        {"ISS (ZARYA)\n1 25544U", ElementSetEncoding::two_line},
        {"SAT, THE FIRST\n1 25544U", ElementSetEncoding::two_line},
        {"", ElementSetEncoding::two_line},
        /* Names of three-line sets that begin as the messages do. */
        {"<b>ISS</b>\n1 25544U", ElementSetEncoding::two_line},
        {"[ISS] deb\n1 25544U", ElementSetEncoding::two_line},
        {"{ISS}\n1 25544U", ElementSetEncoding::two_line},
        {"<omm2>\n1 25544U", ElementSetEncoding::two_line},
        {"  <omm id=\"CCSDS_OMM_VERS\">", ElementSetEncoding::omm_xml},
        {"<!-- made by hand -->\n<ndm>", ElementSetEncoding::omm_xml},
        {"[\n  {\"OBJECT_NAME\": \"ISS\"}]", ElementSetEncoding::omm_json},
        {"[ ]", ElementSetEncoding::omm_json},
    };
    for (const auto &c : cases)
        EXPECT_EQ(element_set_encoding(c.head), c.encoding) << c.head;
}

namespace
{

struct RefusedCase {
    const char *name;
    std::string text;
    const char *message;           /* what the refusal begins with */
    bool first_set_refused = true; /* the fault is of the set taken without --satellite */
};

void PrintTo(const RefusedCase &c, std::ostream *os)
{
    *os << c.name;
}

/* The ISS record with one field's value changed (or the field removed,
 * with value null). */
Record iss_with(const char *field, const char *value)
{
    Record r =
        omm_text::record_of_set("ISS (ZARYA)", iss_element_set::ISS_1, iss_element_set::ISS_2);
    for (auto it = r.begin(); it != r.end(); ++it)
        if (it->first == field) {
            if (value == nullptr)
                r.erase(it);
            else
                it->second = value;
            break;
        }
    return r;
}

/* The ISS message in XML with an element inside BSTAR. */
std::string xml_with_nested_bstar()
{
    std::string text = omm_text::xml({iss_with("", "")});
    const std::size_t at = text.find("<BSTAR>") + 7;
    return text.replace(at, text.find("</BSTAR>") - at, "<x>1</x>");
}

/* The ISS record in a JSON array, then a number. */
std::string json_then_a_number()
{
    const std::string text = omm_text::json({iss_with("", "")}, true);
    return text.substr(0, text.rfind(']')) + ",1]";
}

const RefusedCase REFUSED[] = {
    /* Fields, in the place each encoding gives: record and field in JSON,
     * line and column of the value elsewhere. */
    {"json_theory_sgp4_xp", omm_text::json({iss_with("MEAN_ELEMENT_THEORY", "SGP4-XP")}, true),
     "t.omm: record 1: MEAN_ELEMENT_THEORY: SGP4-XP mean elements are not SGP4's"},
    {"json_theory_sgp", omm_text::json({iss_with("MEAN_ELEMENT_THEORY", "SGP")}, false),
     "t.omm: record 1: MEAN_ELEMENT_THEORY: SGP mean elements are not SGP4's"},
    {"json_theory_other", omm_text::json({iss_with("MEAN_ELEMENT_THEORY", "DSST")}, false),
     "t.omm: record 1: MEAN_ELEMENT_THEORY: 'DSST' is not SGP4"},
    {"json_frame", omm_text::json({iss_with("REF_FRAME", "GCRF")}, true),
     "t.omm: record 1: REF_FRAME: 'GCRF' is not TEME"},
    {"json_time_system", omm_text::json({iss_with("TIME_SYSTEM", "TAI")}, true),
     "t.omm: record 1: TIME_SYSTEM: 'TAI' is not UTC"},
    {"json_centre", omm_text::json({iss_with("CENTER_NAME", "MOON")}, true),
     "t.omm: record 1: CENTER_NAME: 'MOON' is not EARTH"},
    {"json_missing_mean_motion", omm_text::json({iss_with("MEAN_MOTION", nullptr)}, true),
     "t.omm: record 1: MEAN_MOTION: missing from record 1"},
    {"json_missing_bstar", omm_text::json({iss_with("BSTAR", nullptr)}, true),
     "t.omm: record 1: BSTAR: missing from record 1"},
    {"json_true", omm_text::json({iss_with("ECCENTRICITY", "true")}, true),
     "t.omm: record 1: ECCENTRICITY: expected a number or a string, found true"},
    {"json_object", omm_text::json({iss_with("INCLINATION", "{\"a\":1}")}, true),
     "t.omm: record 1: INCLINATION: expected a number or a string, found an object"},
    {"json_string_not_a_number", omm_text::json({iss_with("BSTAR", "1.2.3")}, false),
     "t.omm: record 1: BSTAR: expected a decimal number, found '1.2.3'"},
    {"json_sign_twice", omm_text::json({iss_with("MEAN_MOTION_DOT", "+-0.1")}, false),
     "t.omm: record 1: MEAN_MOTION_DOT: expected a decimal number, found '+-0.1'"},
    {"json_infinite", omm_text::json({iss_with("MEAN_MOTION_DDOT", "1e999")}, false),
     "t.omm: record 1: MEAN_MOTION_DDOT: expected a decimal number, found '1e999'"},
    {"json_eccentricity_one", omm_text::json({iss_with("ECCENTRICITY", "1.0")}, true),
     "t.omm: record 1: ECCENTRICITY: 1 is outside 0 to 1 (exclusive)"},
    {"json_inclination", omm_text::json({iss_with("INCLINATION", "180.5")}, true),
     "t.omm: record 1: INCLINATION: 180.5 is outside 0 to 180"},
    {"json_node", omm_text::json({iss_with("RA_OF_ASC_NODE", "360")}, true),
     "t.omm: record 1: RA_OF_ASC_NODE: 360 is outside 0 to 360 (exclusive)"},
    {"json_perigee", omm_text::json({iss_with("ARG_OF_PERICENTER", "-1")}, true),
     "t.omm: record 1: ARG_OF_PERICENTER: -1 is outside 0 to 360 (exclusive)"},
    {"json_anomaly", omm_text::json({iss_with("MEAN_ANOMALY", "400")}, true),
     "t.omm: record 1: MEAN_ANOMALY: 400 is outside 0 to 360 (exclusive)"},
    {"json_mean_motion_zero", omm_text::json({iss_with("MEAN_MOTION", "0")}, true),
     "t.omm: record 1: MEAN_MOTION: must be above 0 rev/day"},
    {"json_catalog_ten_digits", omm_text::json({iss_with("NORAD_CAT_ID", "1234567890")}, true),
     "t.omm: record 1: NORAD_CAT_ID: expected a whole number of 1 to 9 digits, found "
     "'1234567890'"},
    {"json_catalog_fraction", omm_text::json({iss_with("NORAD_CAT_ID", "25544.0")}, true),
     "t.omm: record 1: NORAD_CAT_ID: expected a whole number of 1 to 9 digits"},
    {"json_epoch", omm_text::json({iss_with("EPOCH", "2008-02-30T00:00:00")}, true),
     "t.omm: record 1: EPOCH: no such date: 2008-02-30"},
    {"json_classification", omm_text::json({iss_with("CLASSIFICATION_TYPE", "X")}, true),
     "t.omm: record 1: CLASSIFICATION_TYPE: expected U, C or S, found 'X'"},
    {"json_field_twice", "[{\"NORAD_CAT_ID\":1,\"NORAD_CAT_ID\":2}]",
     "t.omm: record 1: NORAD_CAT_ID: given twice in the record"},
    {"json_syntax", "[{\"NORAD_CAT_ID\":1,\n \"BSTAR\": x}]", "t.omm: line 2, column 11: JSON: "},
    {"json_empty_array", "[]", "t.omm: line 1, column 1: JSON: no record (an empty array)"},
    {"json_not_a_record", json_then_a_number(),
     "t.omm: record 2: expected an object (a record), found", false},
    {"csv_field", omm_text::csv({iss_with("ECCENTRICITY", "0.5x")}),
     "t.omm: line 2, column 82: ECCENTRICITY: expected a decimal number, found '0.5x'"},
    {"csv_row_too_short", "NORAD_CAT_ID,EPOCH,MEAN_MOTION\n25544,2008-01-01T00:00:00\n",
     "t.omm: line 2, column 26: a row of 2 cells, the header names 3"},
    {"csv_row_too_short_after_a_quoted_line_end", "NORAD_CAT_ID,OBJECT_NAME,EPOCH\n1,\"A\nB\"\n",
     "t.omm: line 3, column 3: a row of 2 cells, the header names 3"},
    {"csv_row_too_long", "NORAD_CAT_ID,EPOCH\n25544,2008-01-01T00:00:00,7\n",
     "t.omm: line 2, column 27: a row of 3 cells, the header names 2"},
    {"csv_header_twice", "NORAD_CAT_ID,EPOCH,NORAD_CAT_ID\n1,2,3\n",
     "t.omm: line 1, column 20: CSV header: NORAD_CAT_ID named twice"},
    {"csv_quote_open", "NORAD_CAT_ID,OBJECT_NAME\n1,\"ISS\n",
     "t.omm: line 2, column 3: a quote opened here is not closed"},
    {"csv_missing", "NORAD_CAT_ID,EPOCH\n25544,2008-01-01T00:00:00\n",
     "t.omm: line 2, column 1: MEAN_MOTION: missing from record 1"},
    {"xml_field", omm_text::xml({iss_with("REF_FRAME", "ITRF")}),
     "t.omm: line 10, column 16: REF_FRAME: 'ITRF' is not TEME"},
    {"xml_syntax", "<ndm>\n <omm>\n  <body></bdy>\n</ndm>\n",
     "t.omm: line 3, column 11: XML: Start-end tags mismatch"},
    {"xml_other_root", "<?xml version=\"1.0\"?>\n<oem/>",
     "t.omm: line 2, column 2: XML: expected an ndm or omm element"},
    /* pugixml places an error at the end of the text one past it. */
    {"xml_cut_in_an_attribute",
     "  <omm id=\"CCSDS_OMM_VE\x12S\" versio\x98\xc2\xdd\xcc\xd1\xcf\xdd\xc3O",
     "t.omm: line 1, column 43: XML: Error parsing element attribute"},
    {"xml_no_segment", "<ndm><omm><header/></omm></ndm>",
     "t.omm: line 1, column 7: omm: no body/segment element"},
    {"xml_nested", xml_with_nested_bstar(),
     "t.omm: line 30, column 6: BSTAR: expected a number or a string, found an element"},
    {"kvn_field", omm_text::kvn({iss_with("INCLINATION", "51.6416.")}),
     "t.omm: line 13, column 15: INCLINATION: expected a decimal number, found '51.6416. [deg]'"},
    {"kvn_no_equals", "CCSDS_OMM_VERS = 3.0\nOBJECT_NAME ISS\n",
     "t.omm: line 2, column 1: KVN: expected KEY = value"},
    {"kvn_small_key", "CCSDS_OMM_VERS = 3.0\nObject_Name = ISS\n",
     "t.omm: line 2, column 1: KVN: a key is capital letters, digits and '_'"},
    {"kvn_nul", std::string("CCSDS_OMM_VERS = 3.0\nOBJECT_NAME = IS") + '\0' + "S\n",
     "t.omm: line 2, column 17: KVN: a NUL character"},
    {"kvn_comment_glued", "CCSDS_OMM_VERS = 3.0\nCOMMENTS\n",
     "t.omm: line 2, column 1: KVN: expected KEY = value"},
};

class OmmRefused : public ::testing::TestWithParam<RefusedCase>
{
};

} // namespace

TEST_P(OmmRefused, WithThePlaceAndTheField)
{
    const RefusedCase &c = GetParam();
    std::vector<ElementSet> sets;
    std::string error;
    const ElementSetEncoding encoding = element_set_encoding(c.text);
    ASSERT_NE(encoding, ElementSetEncoding::two_line) << c.text;
    EXPECT_FALSE(parse_omm_element_sets(c.text, encoding, "t.omm", sets, error));
    EXPECT_EQ(error.find(c.message), 0u) << error;
    /* The run's own choice refuses alike (a malformed record is the first
     * set, the one taken without --satellite). */
    if (!c.first_set_refused)
        return;
    ElementSetChoice choice;
    std::string why;
    EXPECT_FALSE(choose_element_set_in_any_text(c.text, "t.omm", "", 0.0, choice, why));
    EXPECT_EQ(why.find(c.message), 0u) << why;
}

INSTANTIATE_TEST_SUITE_P(Table, OmmRefused, ::testing::ValuesIn(REFUSED),
                         [](const auto &info) { return std::string(info.param.name); });

/* A catalogue's rules in every encoding: of one satellite the epoch
 * nearest the run's start, a malformed record elsewhere passed over with
 * one warning, a name of two satellites refused, a number before a name
 * that reads as it. */
TEST(OmmElementSets, CatalogueChoiceInEveryEncoding)
{
    const auto at_day = [](const char *name, const char *number, const char *day) {
        std::string l1 = iss_element_set::edited(iss_element_set::ISS_1, 21, day);
        l1 = iss_element_set::edited(l1, 3, number);
        return omm_text::record_of_set(name, l1,
                                       iss_element_set::edited(iss_element_set::ISS_2, 3, number));
    };
    Record broken = at_day("BROKEN", "33333", "265.00000000");
    for (auto &[name, value] : broken)
        if (name == "CLASSIFICATION_TYPE")
            value = "X";
    const std::vector<Record> records = {
        at_day("ISS", "25544", "263.50000000"), broken,
        at_day("ISS", "25544", "265.50000000"), at_day("DEB", "11111", "265.00000000"),
        at_day("deb", "22222", "265.00000000"), at_day("25544", "44444", "265.00000000")};
    /* 2008-09-21T12:00:00Z. */
    const double run_start = 1221998400.0;
    for (const auto &[encoding, text] : omm_text::encodings(records)) {
        ElementSetChoice choice;
        std::string error;
        ASSERT_TRUE(choose_element_set_in_any_text(text, "t.omm", "iss", run_start, choice, error))
            << encoding << ": " << error;
        EXPECT_EQ(choice.set.record, 3) << encoding;
        EXPECT_EQ(choice.note.find("of 2 sets of catalog number 25544, the one of epoch "
                                   "2008-09-21T12:00:00.000Z (record 3)"),
                  0u)
            << choice.note;
        EXPECT_EQ(choice.warning.find("t.omm: 1 malformed element set passed over, the first at "),
                  0u)
            << choice.warning;
        EXPECT_NE(choice.warning.find("CLASSIFICATION_TYPE: expected U, C or S, found 'X'"),
                  std::string::npos)
            << choice.warning;
        EXPECT_FALSE(
            choose_element_set_in_any_text(text, "t.omm", "DEB", run_start, choice, error));
        EXPECT_EQ(error, "t.omm: 'DEB' names 2 different satellites (catalog numbers 11111, "
                         "22222); choose one by its number with --satellite")
            << encoding;
        ASSERT_TRUE(
            choose_element_set_in_any_text(text, "t.omm", "25544", run_start, choice, error))
            << encoding << ": " << error;
        EXPECT_EQ(choice.set.record, 3) << encoding;
        ASSERT_TRUE(
            choose_element_set_in_any_text(text, "t.omm", "\"25544\"", run_start, choice, error));
        EXPECT_EQ(choice.set.catalog_number, 44444) << encoding;
        EXPECT_FALSE(
            choose_element_set_in_any_text(text, "t.omm", "33333", run_start, choice, error));
        EXPECT_NE(error.find("CLASSIFICATION_TYPE: expected U, C or S"), std::string::npos)
            << error;
    }
}

/* Forms the services write that the writer of these tests does not: one
 * object instead of an array, a lone omm root, unknown members and
 * columns (of any kind), a quoted CSV name with a comma and a quote, an
 * empty cell for an optional field, COMMENT and blank lines in KVN. */
TEST(OmmElementSets, OtherFormsOfTheSameRecord)
{
    const std::string json = omm_text::json({iss_with("", "")}, true);
    const std::string one_object = json.substr(1, json.rfind(']') - 1);
    const std::string with_extra =
        "[{\"EXTRA\":{\"a\":[1,{\"b\":null}]},\"DECAY_DATE\":null," + json.substr(2);
    std::string xml = omm_text::xml({iss_with("", "")});
    xml = xml.substr(0, xml.find("<ndm>")) + xml.substr(xml.find("<omm"));
    xml = xml.substr(0, xml.rfind("</ndm>"));
    std::string csv = omm_text::csv({iss_with("OBJECT_NAME", "ISS, \"ZARYA\"")});
    csv.replace(csv.find("\r\n"), 2, ",RCS_SIZE,DECAY_DATE\r\n");
    csv.replace(csv.rfind("\r\n"), 2, ",LARGE,\r\n");
    const std::string kvn =
        "COMMENT first\n\n" + omm_text::kvn({iss_with("", "")}) + "COMMENT last\n\n";
    const std::string empty_optional = omm_text::csv({iss_with("ELEMENT_SET_NO", "")});
    const std::vector<ElementSet> reference = omm_sets(json);
    ASSERT_EQ(reference.size(), 1u);
    for (const std::string &text : {one_object, with_extra, xml, csv, kvn, empty_optional}) {
        const std::vector<ElementSet> sets = omm_sets(text);
        ASSERT_EQ(sets.size(), 1u) << text;
        EXPECT_EQ(sets[0].epoch_us, reference[0].epoch_us) << text;
        EXPECT_EQ(sets[0].mean_motion, reference[0].mean_motion) << text;
        EXPECT_EQ(sets[0].bstar, reference[0].bstar) << text;
        EXPECT_EQ(sets[0].catalog_number, 25544) << text;
    }
    EXPECT_EQ(omm_sets(csv)[0].name, "ISS, \"ZARYA\"");
    EXPECT_EQ(omm_sets(empty_optional)[0].element_number, 0);
    EXPECT_EQ(omm_sets(json)[0].element_number, 292);
}
