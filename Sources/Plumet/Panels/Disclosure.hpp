#pragma once

#include <QWidget>

class QToolButton;
class QVBoxLayout;

namespace plumet {

// A titled group that shows its content only when opened: a small arrow and
// the title, which open and close it by mouse or keyboard, over the content.
// It starts closed.
class Disclosure : public QWidget {
    Q_OBJECT

  public:
    Disclosure(const QString &title, QWidget *parent = nullptr);

    // Takes `content` as what the group shows when open.
    void setContent(QWidget *content);
    QWidget *content() const { return content_; }
    QToolButton *toggle() const { return toggle_; }

    bool isOpen() const;
    void setOpen(bool open);

  private:
    QToolButton *toggle_ = nullptr;
    QVBoxLayout *layout_ = nullptr;
    QWidget *content_ = nullptr;
};

} // namespace plumet
