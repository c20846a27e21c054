#pragma once

#include <QObject>
#include <QStringList>

#include <filesystem>
#include <vector>

namespace plumet {

class PlumetApp;

// The launch and the documents the desktop hands the application: it
// chooses between the normal start and the window snapshot mode, and sends
// every path it is given to the router, in order.
class AppDelegate : public QObject {
    Q_OBJECT

  public:
    explicit AppDelegate(PlumetApp &app, QObject *parent = nullptr);

    // Once, with the launch arguments (the program's path first). With
    // "--snapshot-windows FOLDER" it starts the window snapshot mode and
    // nothing else; otherwise it opens the paths among the arguments (they
    // wait for a window until the welcome window is on screen), shows the
    // welcome window, and then starts the update checker and the release
    // notes of a new version. True for the snapshot mode.
    bool didFinishLaunching(const QStringList &arguments);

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
