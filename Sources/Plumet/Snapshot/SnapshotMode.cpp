#include "Snapshot/SnapshotMode.hpp"

#include "Desktop/QtText.hpp"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace plumet {

std::optional<std::filesystem::path> SnapshotMode::folder(const QStringList &arguments) {
    qsizetype flag = arguments.indexOf(QStringLiteral("--snapshot-windows"), 1);
    if (flag < 0 || flag + 1 >= arguments.size())
        return std::nullopt;
    return std::filesystem::absolute(Desktop::toPath(arguments[flag + 1]));
}

void SnapshotMode::run(const std::filesystem::path &folder) {
    // The run itself is not built yet: say so and end with a failure rather
    // than start as if nothing had been asked.
    std::fprintf(stderr,
                 "Plumet snapshot: the window snapshot mode is not available in this "
                 "build (output folder %s)\n",
                 folder.c_str());
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(1); });
}

} // namespace plumet
