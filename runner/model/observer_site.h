/*
 * observer_site.h - a place on the Earth from which the station is
 * watched (--observer, or the viewer's place): what the options, the
 * passes and the viewer share.
 */
#ifndef TAVRI_RUN_OBSERVER_SITE_H
#define TAVRI_RUN_OBSERVER_SITE_H

namespace tavri_run
{

/* A place of an observer: WGS 84 geodetic latitude and east longitude
 * (degrees) and height above the ellipsoid (m). */
struct ObserverSite {
    double latitude_deg = 0.0;
    double longitude_deg = 0.0;
    double height_m = 0.0;
};

} // namespace tavri_run

#endif
