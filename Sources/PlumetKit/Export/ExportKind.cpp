#include "Export/ExportKind.hpp"

namespace plumet::Exporter {

std::string toString(Kind kind) {
    switch (kind) {
    case Kind::amazonInterior:
        return "amazon-interior";
    case Kind::amazonCover:
        return "amazon-cover";
    case Kind::home:
        return "home";
    case Kind::images:
        return "images";
    }
    return {};
}

std::optional<Kind> kindFromString(std::string_view text) {
    for (Kind kind : allKinds)
        if (toString(kind) == text)
            return kind;
    return std::nullopt;
}

std::string nameSuffix(Kind kind) {
    switch (kind) {
    case Kind::amazonInterior:
        return "-amazon-interior.pdf";
    case Kind::amazonCover:
        return "-amazon-cover.pdf";
    case Kind::home:
        return "-home-print.pdf";
    case Kind::images:
        return "-pages";
    }
    return {};
}

} // namespace plumet::Exporter
