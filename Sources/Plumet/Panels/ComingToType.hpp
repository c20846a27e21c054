#pragma once

#include <QEvent>

namespace plumet {

// Whether an event on a text field is the author coming to type in it: the
// field takes the focus (a click, Tab), or a key or an input method's text
// reaches it.
inline bool isComingToType(QEvent::Type type) {
    return type == QEvent::FocusIn || type == QEvent::KeyPress || type == QEvent::InputMethod;
}

} // namespace plumet
