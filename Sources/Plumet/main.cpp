// The desktop application's entry point. Everything it runs lives in the
// PlumetApp library, which the tests link too.
#include "Desktop/QuitSignals.hpp"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Plumet");
    QApplication::setApplicationDisplayName("Talewick");
    QApplication::setApplicationVersion(PLUMET_VERSION);
    plumet::Desktop::quitOnTerminationSignals();

    // A bare window until the application's shell opens its own.
    QMainWindow window;
    window.setWindowTitle("Talewick");
    window.resize(640, 400);
    window.show();
    return QApplication::exec();
}
