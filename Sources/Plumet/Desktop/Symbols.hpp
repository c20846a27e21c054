#pragma once

#include <QIcon>

// Symbols are freedesktop icon names from the Breeze theme that Debian
// installs, chosen explicitly so that every desktop shows the same ones.
namespace plumet::Desktop {

// Makes Breeze the application's icon theme. Call once, after the
// application object exists.
void useIconTheme();

// The themed icon of that name; an empty icon when the theme lacks it.
QIcon symbol(const char *name);

// The application's own icon.
QIcon applicationIcon();

} // namespace plumet::Desktop
