/*
 * ground_position.cpp - Earth-fixed position of the station, its geodetic
 * latitude, longitude and altitude, and the nodes that place the Earth model
 * under it.
 *
 * The geodetic conversion solves a quartic in the scale parameter B of the
 * ellipsoid normal by Newton's method, in single precision, on the reference
 * ellipsoid a = 6378.14 km, f = 1/298.3 (compare ERFA eraGc2gde, which
 * solves the same problem in closed form).
 */
#include <math.h>
#include <stdio.h>

#include "plugin_log.h"
#include "tavri_vendra.h"

/* Reference ellipsoid and iteration settings, single precision.  The radius
 * a enters the conversion only through the product e^2 a. */
[[maybe_unused]] static const float EARTHS_RADIUS_KM = 6378.14f; /* a, km */
static const float FLATTENING_CONSTANT = 0.0033523298f;          /* f = 1/298.3 */
static const float INCLINATION_OF_ORBIT = 42.691582f;            /* e^2 * a, km */
static const float TOLERANCE = 1e-6f;                            /* km on x, km^2 on x^2 + y^2 */
static const float EPSI = 0.001f;                                /* bound on |F(b)| */
static const float EPSILON = 0.02f;                              /* smallest admissible F'(b) */

/* Bound on the Newton passes: ordinary positions out to 1e8 km need at most
 * 18, so reaching it means the iteration does not settle. */
static const int32_t MAX_NEWTON_PASSES = 100;

static const float HALF_PI_F = 1.5707964f;
static const double PI_D = 3.141592653589793;
static const float MEAN_EARTH_RADIUS_KM = 6371.0f; /* horizon node height offset */

/* Node field mask for rotations and z. */
static const int32_t ROTATION_MASK = 512;

/* Given: inertial_pos, J2000 position (m).  Returned: ecef_pos, the
 * Earth-fixed position (m), RNP * inertial_pos with the current J2000 to
 * Earth-fixed matrix of the Earth-orientation record (precession, IAU 1980
 * nutation, apparent sidereal rotation). */
void Get_ECEF_Frame(double ecef_pos[3], const double inertial_pos[3])
{
    for (int i = 0; i < 3; i++) {
        ecef_pos[i] = 0.0;
        for (int j = 0; j < 3; j++)
            ecef_pos[i] += rnp.out.RNP[i][j] * inertial_pos[j];
    }
    if (debug_state) {
        VENDRA_STATUSF("Inertial %lf %lf %lf\n", inertial_pos[0], inertial_pos[1], inertial_pos[2]);
        VENDRA_STATUSF("Ecef     %lf %lf %lf\n", ecef_pos[0], ecef_pos[1], ecef_pos[2]);
    }
}

/* Longitude in degrees of the Earth-fixed point (X, Y) in km; on the polar
 * axis (|X| within 1 mm of 0) it is -90 for Y < 0 and +90 otherwise. */
static float geodetic_longitude(double X, double Y)
{
    float fPhi;
    if (X < -(double)TOLERANCE || X > (double)TOLERANCE)
        fPhi = (float)atan2(Y, X);
    else
        fPhi = (Y < 0) ? -HALF_PI_F : HALF_PI_F;
    return (float)((double)fPhi * 180.0 / PI_D);
}

/* Derived constants: Q = (e^2 a)^2 in single precision; 2Q and e^2 = 2f - f^2
 * in double; k1 = 1 - e^2 rounded to single; k2 = (1 - f)(1 - f) with the
 * first factor rounded to single. */
static const float Q = INCLINATION_OF_ORBIT * INCLINATION_OF_ORBIT;
static const double TWO_Q = 2.0 * (double)INCLINATION_OF_ORBIT * (double)INCLINATION_OF_ORBIT;
static const double E_SQ =
    2.0 * (double)FLATTENING_CONSTANT - (double)FLATTENING_CONSTANT * (double)FLATTENING_CONSTANT;
static const float K1 = (float)(1.0 - E_SQ);
static const double K2 =
    (double)(float)(1.0 - (double)FLATTENING_CONSTANT) * (1.0 - (double)FLATTENING_CONSTANT);

/* Given: K = k1 z^2 and L = (x^2 + y^2 + K) - Q (km^2, single).  Solves
 *   F(B) = K B^4 + 2K B^3 + L B^2 - 2Q B - Q = 0
 * by Newton's method from B = 0.0065 until |F| <= 0.001.  Returned: *b, the
 * last iterate, and *dek, the last correction.  Returns the number of
 * passes, or -1 when F' falls to 0.02 or below (points near the Earth's
 * centre) or the passes run out. */
static int32_t solve_geodetic_quartic(float K, float L, float *b, float *dek)
{
    float fBinit = 0.0065f;
    float fTest = 1.0f;
    float fDek = 0.0f;
    int32_t passes = 0;
    const double dK = (double)K, dL = (double)L;
    while (fTest > EPSI) {
        if (passes == MAX_NEWTON_PASSES)
            return -1;
        const float bb = fBinit;
        const double db = (double)bb;
        const float fDmk = (float)((double)(K * bb * bb * bb * bb) + (dK + dK) * db * db * db +
                                   (double)((bb * bb) * L) - db * TWO_Q - (double)Q);
        const float fDmdb =
            (float)((4.0 * dK) * db * db * db + (dK * 6.0) * db * db + (db + db) * dL - TWO_Q);
        if (fDmdb <= EPSILON)
            return -1;
        fDek = (float)(-(double)fDmk / (double)fDmdb);
        fBinit = bb + fDek;
        fTest = fabsf(fDmk);
        passes++;
    }
    *b = fBinit;
    *dek = fDek;
    return passes;
}

/* Given: pos, Earth-fixed position (m).  Returned: lat, lon (degrees) and alt
 * (km above the ellipsoid), single precision.  Returns the number of Newton
 * passes, or -1 with latitude -1 and altitude -1 (the longitude stands). */
int32_t geodetic_lat_long_alt(const double pos[3], float *lat, float *lon, float *alt)
{
    const double fInputX = pos[0] / 1000.0;
    const double fInputY = pos[1] / 1000.0;
    const double fInputZ = pos[2] / 1000.0;
    const double X = fInputX, Y = fInputY, Z = fInputZ;

    const float STATE_VECTOR_M = (float)(X * X + Y * Y);
    const float STATE_VECTOR_K = (float)(((double)K1 * Z) * Z);
    const float M = STATE_VECTOR_M, K = STATE_VECTOR_K;

    *lon = geodetic_longitude(X, Y);

    const float L = (M + K) - Q;
    float b = 0.0f, fDek = 0.0f;
    const int32_t passes = solve_geodetic_quartic(K, L, &b, &fDek);
    if (passes < 0) {
        *lat = -1.0f;
        *alt = -1.0f;
        return -1;
    }

    /* The last correction counts twice. */
    const float STATE_VECTOR_B = b + fDek;
    const float STATE_VECTOR_A = 1.0f + STATE_VECTOR_B;
    const float B = STATE_VECTOR_B, A = STATE_VECTOR_A;

    float fLambda = (float)atan2(Z, sqrt((double)M) / (double)A);
    if (M < TOLERANCE)
        fLambda = (Z < 0) ? -HALF_PI_F : HALF_PI_F;

    const float M_over_AA = M / (A * A);
    const float fH = (float)((1.0 - (double)B * K2 / E_SQ) * sqrt((double)M_over_AA + Z * Z));

    *lat = (float)((double)fLambda * 180.0 / PI_D);
    *alt = fH;
    return passes;
}

/* Writes the Earth (latitude on P, longitude on Y), heading (roll) and
 * horizon (height) nodes in one modify bracket, with their notices.  A value
 * that is not finite leaves its field as it was. */
static void write_ground_nodes(float lat, float lon, float alt, double heading)
{
    TVF_BgnModifyScene(TVV_scene);
    TVS_NODE *earth = scene_node(earth_node);
    if (earth != nullptr) {
        set_node_field(&earth->P, (double)lat);
        set_node_field(&earth->Y, (double)lon);
    }
    TVS_NODE *earth_dir = scene_node(earth_dir_node);
    if (earth_dir != nullptr) {
        set_node_field(&earth_dir->R, heading);
        set_node_field(&earth_dir->P, 0.0);
        set_node_field(&earth_dir->Y, 0.0);
    }
    TVS_NODE *horizon = scene_node(horizon_node);
    if (horizon != nullptr)
        set_node_field(&horizon->z, (double)(alt + MEAN_EARTH_RADIUS_KM));
    notice_node(earth_node, ROTATION_MASK);
    notice_node(earth_dir_node, ROTATION_MASK);
    notice_node(horizon_node, ROTATION_MASK);
    TVF_EndModifyScene(TVV_scene);
}

/* Given: pos, Earth-fixed position (m).  Converts it to geodetic latitude,
 * longitude and altitude, passes them to the ground-track heading smoothing
 * and places the Earth, heading and horizon nodes. */
void CalcLatLong_PCS(const double pos[3])
{
    float lat, lon, alt;
    geodetic_lat_long_alt(pos, &lat, &lon, &alt);

    if (debug_state) {
        VENDRA_STATUS("****************************************************\n");
        VENDRA_STATUSF("CalcLatLong_PCS :: Lat is %lf , Lon is %lf Altitude is %lf\n", lat, lon,
                       alt);
        VENDRA_STATUS("****************************************************\n");
    }

    const double heading = avg_orb_dir(calculate_orb_dir((double)lat, (double)lon));
    write_ground_nodes(lat, lon, alt, heading);
}
