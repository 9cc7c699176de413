/*
 * view_place.h - the observer's place the page asks the passes for:
 *   POST /control/observer?lat=LAT&lon=LON[&height=H]
 *        degrees north (-90 to 90), degrees east (-180 to 360), metres
 *        above the WGS 84 ellipsoid (-500 to 20000, 0 when not given)
 * answered {"lat":..,"lon":..,"height":..}; a bad value gets 400 with the
 * reason and changes nothing.  --observer gives the place at the start.
 */
#ifndef TAVRI_RUN_VIEW_PLACE_H
#define TAVRI_RUN_VIEW_PLACE_H

#include <cstdint>
#include <mutex>
#include <string_view>

#include "model/observer_site.h"
#include "view_http.h"

namespace tavri_run
{

/* The place, shared by the server's threads (which set it) and the pump
 * (which finds the passes over it). */
class ViewPlace
{
  public:
    void set(const ObserverSite &site);
    /* The place and how often it was set (0: never; no place). */
    std::uint64_t get(ObserverSite &site) const;

  private:
    mutable std::mutex mutex_;
    ObserverSite site_;
    std::uint64_t changes_ = 0;
};

/* Reads the place from the request's query or form body and sets it. */
ViewResponse place_control(const ViewRequest &request, ViewPlace &place);

} // namespace tavri_run

#endif
