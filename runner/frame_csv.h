/*
 * frame_csv.h - the per-frame node values the runner records, and their CSV
 * file: one header line, then one row per frame, every value as %.17g.
 */
#ifndef TAVRI_RUN_FRAME_CSV_H
#define TAVRI_RUN_FRAME_CSV_H

#include <cstdint>
#include <string>

#include "number_format.h"
#include "output_file.h"
#include "tavri.h"

/* The node fields of a row, in column order after frame and time. */
enum NodeValue : int {
    EARTH_P,
    EARTH_Y,
    EARTH_DIR_P,
    EARTH_DIR_Y,
    EARTH_DIR_R,
    HORIZON_Z,
    ISS_STATE_X,
    ISS_STATE_ATTRIB,
    ISS_INERTIAL_ATT_P,
    ISS_INERTIAL_ATT_Y,
    ISS_INERTIAL_ATT_R,
    J2000_ATT_P,
    J2000_ATT_Y,
    J2000_ATT_R,
    SOLAR_LOS_ATT_P,
    SOLAR_LOS_ATT_Y,
    SOLAR_LOS_ATT_R,
    ISS_INERTIAL_POS_X,
    ISS_INERTIAL_POS_Y,
    ISS_INERTIAL_POS_Z,
    NODE_VALUE_COUNT
};

/* The header line, without its newline. */
extern const char *const FRAME_CSV_HEADER;

/* The eight scene nodes of the plug-in, in the order of its lookups. */
extern const char *const PLUGIN_NODE_NAMES[8];

/* The nodes a row is read from. */
struct SceneNodes {
    const TVS_NODE *earth, *earth_dir, *horizon, *iss_state, *iss_inertial_att, *j2000_att,
        *solar_los_att, *iss_inertial_pos;
};

/* The twenty node values of a row, in column order. */
void read_node_values(const SceneNodes &nodes, double values[NODE_VALUE_COUNT]);

class FrameCsvWriter
{
  public:
    /* Creates the file and writes the header. */
    bool open(const std::string &path, std::string &error);
    bool is_open() const { return file_.is_open(); }
    void write_row(std::int64_t frame, double time, const double values[NODE_VALUE_COUNT]);
    bool close() { return file_.close(); }

  private:
    OutputFile file_;
    CachedNumber columns_[NODE_VALUE_COUNT];
};

#endif
