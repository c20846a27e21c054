#pragma once

#include <QObject>
#include <QStringList>

#include <filesystem>
#include <vector>

namespace plumet {

class PlumetApp;

// The normal launch and the documents the desktop hands the application:
// it sends every path it is given to the router, in order. (The window
// snapshot mode is a launch of its own, which main starts instead.)
class AppDelegate : public QObject {
    Q_OBJECT

  public:
    explicit AppDelegate(PlumetApp &app, QObject *parent = nullptr);

    // Once, with the launch arguments (the program's path first): shows the
    // welcome window, opens the paths among the arguments in front of it
    // once it is on screen, and then starts the update checker and the
    // release notes of a new version.
    void didFinishLaunching(const QStringList &arguments);

    // Opens each path through the router, in the given order, once the
    // event loop is free; a PDF leads into the import and the paths after
    // it wait until its panels are answered.
    void open(const std::vector<std::filesystem::path> &paths);

    // The document paths among launch arguments: every argument after the
    // program's path but the options ("--snapshot-windows", "--book" and
    // the values they take, and anything else starting with "--").
    static std::vector<std::filesystem::path> documentPaths(const QStringList &arguments);

  private:
    PlumetApp &app_;
};

} // namespace plumet
