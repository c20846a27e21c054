#pragma once

#include <QWidget>

#include <functional>

namespace plumet {

// The content of the What's New window: the application's icon, the
// version, what it brings item by item, and "Got it", which calls `done`.
class WhatsNewView : public QWidget {
    Q_OBJECT

  public:
    explicit WhatsNewView(std::function<void()> done, QWidget *parent = nullptr);

    static constexpr QSize size{560, 640};
};

} // namespace plumet
