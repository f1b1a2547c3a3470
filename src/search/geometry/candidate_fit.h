#pragma once

#include "group_projection.h"
#include "pattern/marker_table.h"
#include "starmap/sky_geometry.h"
#include "starmap/star.h"

#include <complex>
#include <optional>
#include <span>
#include <vector>

namespace orvane {

// How well a candidate's stars fit its markers: the least-squares
// similarity (scale, rotation, translation; never a reflection) from the
// stars, seen from the ground, to the markers, and what is left over.
struct CandidateFit {
    // Root mean square of the residuals, in canvas pixels.
    double rms_px = 0;
    // rms_px over the markers' RMS radius about their centroid: 0 is a
    // perfect fit, about 1 is no better than putting every star on the
    // markers' centroid. Comparable across patterns of any size.
    double rms_fraction = 0;
    // Degrees of sky (in the tangent plane at the stars' centroid) per 100
    // canvas pixels.
    double deg_per_100px = 0;
    // Position angle of the canvas's "up" direction on the sky: degrees
    // from the north of the stars' frame through east, in (-180, 180].
    double rotation_deg = 0;
    // Distance in canvas pixels from each marker to its star drawn through
    // the similarity, in marker order.
    std::vector<double> residual_px;
};

// Fits the stars (positions at the map's epoch, degrees) to the markers
// (canvas pixels), star i to marker i.
//
// The stars are projected gnomonically onto the plane tangent to the sky at
// their centroid (the normalised mean of their unit vectors, so a group
// across 0h of right ascension is handled like any other), north up and east
// to the left: the sky seen from the ground, as a painting on a wall or a
// ceiling shows it. The similarity taking those points to the markers is
// the closed-form least-squares solution with the reflection excluded
// (Umeyama 1991, which in the plane reduces to one complex quotient).
//
// No fit (empty) when there is no meaningful one: fewer than three markers,
// all markers on one point, all stars on one point, a star 90 degrees or
// more from the centroid (no tangent-plane image), or a best similarity of
// scale 0. Every value of a returned fit is finite. Throws Error when the
// two lists differ in length.
std::optional<CandidateFit> fit_candidate(std::span<const SkyPosition> stars, std::span<const CanvasPoint> markers);

// The similarity of a fit as a map from the sky to the canvas: any position
// goes through the group's projection, then the fitted scale, rotation and
// translation, exactly as fit_candidate takes the fitted stars onto their
// markers.
class SkyToCanvas {
public:
    SkyToCanvas(GroupProjection projection, std::complex<double> similarity, std::complex<double> plane_centre,
                std::complex<double> canvas_centre, bool mirrored = false);

    const GroupProjection& projection() const { return projection_; }
    // Canvas pixels per tangent-plane unit (radian near the centre).
    double scale() const { return std::abs(similarity_); }
    // The canvas point of a sky position (degrees at the epoch); nothing
    // when it is 90 degrees or more from the group's centroid.
    std::optional<CanvasPoint> operator()(const SkyPosition& position) const;

private:
    GroupProjection projection_;
    std::complex<double> similarity_;     // a in z -> a (z - plane_centre) + canvas_centre
    std::complex<double> plane_centre_;   // mean of the fitted stars' plane points
    std::complex<double> canvas_centre_;  // mean of their markers
    bool mirrored_;                       // x -> -x after the similarity
};

// The fitted similarity of the stars to the markers, star i to marker i: the
// transform whose numbers fit_candidate reports, or nothing exactly when
// fit_candidate gives no fit. Throws Error when the lists differ in length.
//
// `mirrored` draws a candidate found in the mirror image: the similarity is
// then fitted to the markers reflected left to right (x -> -x), and each
// point it gives is reflected back the same way, so the stars land near
// the markers' own positions, with the residuals of the fit to the
// reflected markers. The axis of the reflection does not matter: another
// one moves only the fitted translation, which the reflection back
// cancels.
std::optional<SkyToCanvas> fitted_sky_to_canvas(std::span<const SkyPosition> stars,
                                                std::span<const CanvasPoint> markers, bool mirrored = false);

// The same for a candidate as the search holds it: the stars' cal_ra and
// cal_de against the markers' canvas positions.
std::optional<CandidateFit> fit_candidate(std::span<const Star> stars, const MarkerTable& markers);

}  // namespace orvane
