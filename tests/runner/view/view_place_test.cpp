/*
 * view_place_test.cpp - the observer's place the page sends: each value
 * read whole and within its range, from the query or a form body, the
 * place kept only when all of it reads.
 */
#include <gtest/gtest.h>

#include <string>

#include "view/view_place.h"

using namespace tavri_run;

namespace
{

// One request and its outcome. A 200 row is checked against lat, lon and height and leaves said
// unread; a 400 row is checked against said and leaves the three numbers unread.
struct PlaceCase {
    const char *query, *body;
    int status;
    double lat, lon, height; /* the place kept, when 200 */
    const char *said;        /* part of a refusal's text */
};

// Accepted rows sit on or near the limits (lat 90 and -90, lon -180 and 359.5, height -500 and
// 20000), refused ones just past them. A height left out gives 0, but one sent empty is refused.
// Refusals quote the value after decoding, so %2B10 is expected back as '+10'.
const PlaceCase CASES[] = {
    {"lat=48.85&lon=2.35", "", 200, 48.85, 2.35, 0.0, ""},
    {"lat=-33.87&lon=151.21&height=58", "", 200, -33.87, 151.21, 58.0, ""},
    {"", "lat=90&lon=359.5&height=-500", 200, 90.0, 359.5, -500.0, ""},
    {"lat=-90&lon=-180&height=20000", "", 200, -90.0, -180.0, 20000.0, ""},
    {"lat=1e1&lon=%2D2.5", "", 200, 10.0, -2.5, 0.0, ""},
    {"lat=90.0001&lon=0", "", 400, 0, 0, 0, "lat '90.0001' refused"},
    {"lat=10&lon=360.5", "", 400, 0, 0, 0, "lon '360.5' refused"},
    {"lat=10&lon=20&height=20001", "", 400, 0, 0, 0, "height '20001' refused"},
    {"lat=10", "", 400, 0, 0, 0, "lon '' refused"},
    {"lon=10", "", 400, 0, 0, 0, "lat '' refused"},
    {"lat=10abc&lon=1", "", 400, 0, 0, 0, "lat '10abc' refused"},
    {"lat=%2B10&lon=1", "", 400, 0, 0, 0, "lat '+10' refused"},
    {"lat=+10&lon=1", "", 400, 0, 0, 0, "lat ' 10' refused"}, /* a form's + is a blank */
    {"lat=%2010&lon=1", "", 400, 0, 0, 0, "lat ' 10' refused"},
    {"lat=0x10&lon=1", "", 400, 0, 0, 0, "lat '0x10' refused"},
    {"lat=nan&lon=1", "", 400, 0, 0, 0, "lat 'nan' refused"},
    {"lat=inf&lon=1", "", 400, 0, 0, 0, "lat 'inf' refused"},
    {"lat=1e999&lon=1", "", 400, 0, 0, 0, "lat '1e999' refused"},
    {"lat=10&lon=1&height=", "", 400, 0, 0, 0, "height '' refused"},
};

TEST(ViewPlaceControl, EachValueReadWholeAndInRangeOrNothingKept)
{
    for (const PlaceCase &c : CASES) {
        SCOPED_TRACE(std::string(c.query) + " | " + c.body);
        // A fresh place for each row, so the change counts below don't depend on the rows before.
        ViewPlace place;
        // Three different values, none of them in an accepted row: a field left over or swapped
        // would show. With height left out, the first row must give 0, not the 3 set here.
        const ObserverSite before{1.0, 2.0, 3.0};
        place.set(before);
        ViewRequest r;
        r.method = "POST";
        r.path = "/control/observer";
        r.query = c.query;
        r.body = c.body;
        const ViewResponse answer = place_control(r, place);
        EXPECT_EQ(answer.status, c.status) << answer.body;
        ObserverSite kept;
        // get fills kept and returns the count of changes: 1 from the set above, 2 once the
        // request is accepted as well.
        const std::uint64_t changes = place.get(kept);
        if (c.status == 200) {
            EXPECT_EQ(changes, 2u);
            // Compared exactly, so the text must read to the same double as the literal in the
            // table.
            EXPECT_EQ(kept.latitude_deg, c.lat);
            EXPECT_EQ(kept.longitude_deg, c.lon);
            EXPECT_EQ(kept.height_m, c.height);
        } else {
            // A refusal must leave the count alone too, even where one value was good, as lat=10
            // is beside lon=360.5.
            EXPECT_EQ(changes, 1u);
            EXPECT_EQ(kept.latitude_deg, before.latitude_deg);
            EXPECT_EQ(kept.longitude_deg, before.longitude_deg);
            EXPECT_EQ(kept.height_m, before.height_m);
            EXPECT_NE(answer.body.find(c.said), std::string::npos) << answer.body;
        }
    }
}

TEST(ViewPlaceControl, NoPlaceUntilOneIsSet)
{
    ViewPlace place;
    ObserverSite site;
    // A count of 0 tells that no place is set; what site then holds is not checked.
    EXPECT_EQ(place.get(site), 0u);
}

} // namespace
