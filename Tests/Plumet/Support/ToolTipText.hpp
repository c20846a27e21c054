#pragma once

#include <QString>
#include <QTextDocument>

namespace plumet::testing {

// The text a tooltip shows: Qt takes a tooltip that looks like markup as
// markup, any other as plain text.
inline QString shownAsToolTip(const QString &toolTip) {
    QTextDocument shown;
    if (Qt::mightBeRichText(toolTip))
        shown.setHtml(toolTip);
    else
        shown.setPlainText(toolTip);
    return shown.toPlainText();
}

} // namespace plumet::testing
