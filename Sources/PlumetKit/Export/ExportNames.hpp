#pragma once

#include "Export/ExportKind.hpp"
#include "Model/Book.hpp"

#include <string>
#include <string_view>

namespace plumet::Exporter {

// The proposed file or folder name (no path) for an edition's export: the
// title in plain Latin letters and digits joined by "-", at most 44
// characters, then "-", the language code and the kind's suffix. Bytes of the
// code other than ASCII letters, digits, "-" and "_" become "_".
std::string defaultName(const Book &book, std::string_view lang, Kind kind);

// Points as inches with at most three decimals and no trailing zeros:
// 621 gives "8.625", 612 gives "8.5", 648 gives "9".
std::string fmtIn(double points);

} // namespace plumet::Exporter
