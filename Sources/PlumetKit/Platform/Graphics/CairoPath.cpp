/*
 * Replays a Path into a cairo context: the current path is cleared, then each element becomes the
 * matching cairo call, in order.
 */
#include "Platform/Graphics/CairoPath.hpp"

namespace plumet {

void appendPath(cairo_t *cr, const Path &path) {
    // Without this, the elements would extend the context's existing path.
    cairo_new_path(cr);
    for (const Path::Element &e : path.elements) {
        switch (e.verb) {
        case Path::Verb::moveTo:
            cairo_move_to(cr, e.points[0].x, e.points[0].y);
            break;
        case Path::Verb::lineTo:
            cairo_line_to(cr, e.points[0].x, e.points[0].y);
            break;
        case Path::Verb::curveTo:
            // Two control points, then the curve's end.
            cairo_curve_to(cr, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y,
                           e.points[2].x, e.points[2].y);
            break;
        case Path::Verb::close:
            cairo_close_path(cr);
            break;
        }
    }
}

} // namespace plumet
