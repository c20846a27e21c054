/*
 * Converts text and file paths between UTF-8 std::string and QString, passing explicit lengths so
 * embedded NULs survive. It also escapes tooltips that Qt would read as markup.
 */
#include "Desktop/QtText.hpp"

#include <QFile>
#include <QTextDocument>

namespace plumet {

QString Desktop::toQString(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string Desktop::toUTF8(const QString &text) {
    QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString Desktop::fromPath(const std::filesystem::path &path) {
    const std::string &native = path.native();
    return QFile::decodeName(QByteArray(native.data(), static_cast<qsizetype>(native.size())));
}

std::filesystem::path Desktop::toPath(const QString &path) {
    QByteArray bytes = QFile::encodeName(path);
    return std::filesystem::path(
        std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

QString Desktop::plainToolTip(const QString &text) {
    if (!Qt::mightBeRichText(text))
        return text;
    // pre-wrap keeps the spaces and line breaks that HTML would collapse; "a <b>" shows as typed.
    return "<p style=\"white-space:pre-wrap\">" + text.toHtmlEscaped() + "</p>";
}

} // namespace plumet
