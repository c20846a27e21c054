#pragma once

#include <functional>

class QObject;
class QWidget;

namespace plumet::Desktop {

// The window the author is answering now that holds `window` from input: a
// question or panel modal to the whole application, or a sheet or question
// modal to `window`'s own window; none when nothing holds it (or `window` is
// none and nothing modal to the whole application is up). An alert that
// comes meanwhile waits for it, so that nothing comes in front of the
// buttons the author is about to press.
QWidget *questionHolding(const QWidget *window);

// Calls `then` from the event loop, while `context` lives, once `question`
// is hidden or gone.
void afterQuestion(QWidget *question, QObject *context, std::function<void()> then);

} // namespace plumet::Desktop
