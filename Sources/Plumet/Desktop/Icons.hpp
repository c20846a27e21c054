#pragma once

#include <QColor>
#include <QIcon>

// The symbols of the application's windows: freedesktop icon names drawn
// from the Breeze theme, which is chosen explicitly so that every desktop
// (and the offscreen platform) shows the same symbols; and the few marks
// whose colours carry meaning (the check's triangle and tick, the
// thumbnails' badges), drawn here in those colours.
namespace plumet::Icons {

// Makes Breeze the icon theme, once; `themed` calls it. The application
// calls it at start so that its menus draw the same symbols.
void useBreeze();

// The theme's icon of that freedesktop name.
QIcon themed(const char *name);

// The coloured marks.
enum class Mark {
    errorTriangle,   // a red triangle with "!": the check found errors
    successCheck,    // a green disc with a tick: nothing to fix
    errorCircle,     // a red disc with "!": a page with errors
    warningTriangle, // an orange triangle with "!": a page to look at
};

// The mark drawn `size` device-independent pixels wide and high for a
// device pixel ratio of `ratio`, on transparent ground.
QPixmap mark(Mark mark, int size, qreal ratio);

inline const QColor red{0xE0, 0x30, 0x2C};
inline const QColor green{0x2E, 0xA0, 0x43};
inline const QColor orange{0xF0, 0x8A, 0x1C};

} // namespace plumet::Icons
