/*
 * Turns a side panel choice into a new panel widget over the store, set inside a frameless scroll
 * area that sizes it to the column's width and never scrolls sideways.
 */
#include "Panels/PanelFactory.hpp"

#include "Panels/AssistantPanel.hpp"
#include "Panels/CheckPanel.hpp"
#include "Panels/HistoryPanel.hpp"
#include "Panels/PageInspector.hpp"

#include <QScrollArea>

namespace plumet {

static QWidget *panelView(SidePanel panel, BookStore &store) {
    switch (panel) {
    case SidePanel::page:
        return new PageInspector(store);
    case SidePanel::assistant:
        return new AssistantPanel(store);
    case SidePanel::check:
        return new CheckPanel(store);
    case SidePanel::history:
        return new HistoryPanel(store);
    }
    // Reached only for a value that no case names, which the switch lets fall through; the page
    // panel is made then.
    return new PageInspector(store);
}

// Each panel fills the column's height; one taller than the column scrolls.
QWidget *makePanel(SidePanel panel, BookStore &store, QWidget *parent) {
    auto *frame = new QScrollArea(parent);
    frame->setFrameShape(QFrame::NoFrame);
    frame->setWidgetResizable(true);
    frame->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frame->setWidget(panelView(panel, store));
    return frame;
}

} // namespace plumet
