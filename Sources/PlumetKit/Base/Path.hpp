#pragma once

#include <vector>

namespace plumet {

// A closed outline made of straight and cubic segments, in the coordinates of
// whoever fills it. Plain data, so geometry code can build it without any
// drawing library.
struct Path {
    struct Point {
        double x = 0;
        double y = 0;
        bool operator==(const Point &) const = default;
    };
    enum class Verb { moveTo, lineTo, curveTo, close };
    struct Element {
        Verb verb = Verb::moveTo;
        // moveTo and lineTo use points[0]; curveTo uses all three (two control
        // points, then the end point); close uses none.
        Point points[3] = {};
        bool operator==(const Element &) const = default;
    };

    std::vector<Element> elements;

    void moveTo(Point p) { elements.push_back({Verb::moveTo, {p, {}, {}}}); }
    void lineTo(Point p) { elements.push_back({Verb::lineTo, {p, {}, {}}}); }
    void curveTo(Point c1, Point c2, Point end) {
        elements.push_back({Verb::curveTo, {c1, c2, end}});
    }
    void close() { elements.push_back({Verb::close, {}}); }

    bool operator==(const Path &) const = default;
};

} // namespace plumet
