/*
 * aem_builder.h - an attitude ephemeris message built up part by part, as
 * its KVN lines (aem_reader.cpp) or its XML elements (aem_xml.cpp) come:
 * one set of checks and one AemAttitude for either notation.  Every
 * refusal is "line L, column C: what" at the place the reader gives.
 */
#ifndef TAVRI_RUN_AEM_BUILDER_H
#define TAVRI_RUN_AEM_BUILDER_H

#include <cstddef>
#include <string>
#include <vector>

#include "aem_attitude.h"
#include "text_place.h"

namespace tavri_run
{

/* A place in the message: line and column from 1. */
using AemPlace = TextPlace;

/* A value as written, with its place. */
struct AemField {
    std::string text;
    AemPlace at;
};

class AemBuilder
{
  public:
    explicit AemBuilder(AemAttitude &out) : out_(out) {}

    /* A header keyword (CCSDS_AEM_VERS first). */
    bool header_value(const std::string &key, const std::string &value, AemPlace at,
                      std::string &error);
    /* A segment's metadata begin: the header must be whole. */
    bool begin_segment(AemPlace at, std::string &error);
    /* key_at is the keyword's place, value_at its value's. */
    bool metadata_value(const std::string &key, const std::string &value, AemPlace key_at,
                        AemPlace value_at, std::string &error);
    bool end_metadata(AemPlace at, std::string &error);
    /* One attitude: the epoch, the quaternion scalar first, the numbers
     * after it (rates) as written; first_at is where the quaternion's
     * first written component is. */
    bool state(const AemField &epoch, const AemField q[4], const std::vector<AemField> &rates,
               AemPlace first_at, std::string &error);
    bool end_segment(AemPlace at, std::string &error);
    /* The message ends: at is its end. */
    bool finish(AemPlace at, std::string &error);

    /* Of the metadata just ended: the ATTITUDE_TYPE, the numbers after
     * the quaternion, and whether the scalar comes first (QUATERNION_TYPE
     * FIRST) and whether QUATERNION_TYPE was given. */
    const std::string &attitude_type() const { return type_; }
    std::size_t rates() const { return values_ - 4; }
    bool scalar_first() const { return scalar_first_; }
    bool order_given() const { return order_given_; }

  private:
    struct Entry {
        std::string key, value;
        AemPlace key_at, at;
    };
    bool fail(AemPlace at, const std::string &what, std::string &error) const;
    bool epoch(const Entry &e, double &tt, std::string &error) const;
    const Entry *find(const std::string &key) const;

    AemAttitude &out_;
    std::vector<std::string> header_seen_;
    std::vector<Entry> meta_;
    TimeScale scale_ = TimeScale::utc;
    bool scalar_first_ = false, order_given_ = false, b2a_ = false;
    std::string type_;
    std::size_t values_ = 4; /* numbers of one attitude */
    double start_ = 0.0, stop_ = 0.0;
};

/* Given: text.  Returned: whether the number reads whole (decimal,
 * finite), in value. */
bool aem_number(const std::string &text, double &value);

} // namespace tavri_run

#endif
