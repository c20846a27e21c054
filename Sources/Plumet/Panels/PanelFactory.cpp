#include "Panels/PanelFactory.hpp"

#include <QLabel>

namespace plumet {

// Until the panels exist, each shows its name where it will be.
static const char *panelName(SidePanel panel) {
    switch (panel) {
    case SidePanel::page:
        return "Page";
    case SidePanel::assistant:
        return "Assistant";
    case SidePanel::check:
        return "Check";
    case SidePanel::history:
        return "History";
    }
    return "";
}

QWidget *makePanel(SidePanel panel, BookStore &, QWidget *parent) {
    auto *label = new QLabel(panelName(panel), parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace plumet
