#include "Snapshot/SnapshotMode.hpp"

#include "Desktop/QtText.hpp"
#include "Shell/PlumetApp.hpp"

#include <QCoreApplication>
#include <QSaveFile>

#include <cstdio>
#include <exception>

namespace plumet {

namespace fs = std::filesystem;

namespace {

// The mode's state; the GUI thread alone touches it.
struct State {
    std::optional<fs::path> folder;
    std::vector<std::string> report;
    int passed = 0;
    int failed = 0;
};

State &state() {
    static State theState;
    return theState;
}

// The path after the first `flag`, made absolute; none when the flag is
// absent or last.
std::optional<fs::path> argumentAfter(const QStringList &arguments, const QString &flag) {
    qsizetype at = arguments.indexOf(flag, 1);
    if (at < 0 || at + 1 >= arguments.size())
        return std::nullopt;
    return fs::absolute(Desktop::toPath(arguments[at + 1]));
}

// The lines joined by line feeds, none after the last, written whole or not
// at all (a temporary file moved into place); a failure is ignored.
void writeReport() {
    const State &run = state();
    if (!run.folder)
        return;
    QByteArray text;
    for (std::size_t i = 0; i < run.report.size(); ++i) {
        if (i > 0)
            text += '\n';
        text += QByteArray::fromStdString(run.report[i]);
    }
    QSaveFile file(Desktop::fromPath(*run.folder / "report.txt"));
    if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size())
        file.commit();
}

DetachedSnapshotRun runToTheEnd(PlumetApp &app) {
    try {
        co_await SnapshotMode::runAll(app);
    } catch (const std::exception &error) {
        // Not a line of the report: the count line below still ends it.
        std::fprintf(stderr, "Plumet snapshot: the tour stopped: %s\n", error.what());
    }
    SnapshotMode::note("passed " + std::to_string(state().passed) + ", failed " +
                       std::to_string(state().failed));
    writeReport();
    QCoreApplication::quit();
}

} // namespace

std::optional<fs::path> SnapshotMode::folder(const QStringList &arguments) {
    return argumentAfter(arguments, QStringLiteral("--snapshot-windows"));
}

std::optional<fs::path> SnapshotMode::bookArgument() {
    return argumentAfter(QCoreApplication::arguments(), QStringLiteral("--book"));
}

void SnapshotMode::useFolder(const fs::path &folder) {
    state().folder = folder;
    std::error_code ignored;
    fs::create_directories(folder, ignored);
}

void SnapshotMode::run(const fs::path &folder, PlumetApp &app) {
    useFolder(folder);
    app.setWindowRulesHeld(true);
    runToTheEnd(app);
}

void SnapshotMode::note(const std::string &line) {
    state().report.push_back(line);
    std::string logged = "Plumet snapshot: " + line + "\n";
    std::fwrite(logged.data(), 1, logged.size(), stderr);
    std::fflush(stderr);
}

void SnapshotMode::check(const std::string &label, bool passed, const std::string &detail) {
    ++(passed ? state().passed : state().failed);
    std::string line = (passed ? "PASS  " : "FAIL  ") + label;
    if (!detail.empty())
        line += " — " + detail;
    note(line);
}

const std::optional<fs::path> &SnapshotMode::outputFolder() { return state().folder; }
const std::vector<std::string> &SnapshotMode::report() { return state().report; }
int SnapshotMode::passed() { return state().passed; }
int SnapshotMode::failed() { return state().failed; }

} // namespace plumet
