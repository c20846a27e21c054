/*
 * Empties a layout item by item, always taking index 0 until takeAt reports that no items are
 * left.
 */
#include "Desktop/Layouts.hpp"

#include <QLayout>
#include <QWidget>

namespace plumet {

void Desktop::emptyLayout(QLayout *layout) {
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

} // namespace plumet
