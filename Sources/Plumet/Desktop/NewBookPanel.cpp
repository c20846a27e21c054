#include "Desktop/NewBookPanel.hpp"

#include "Desktop/QtText.hpp"

namespace plumet {

NewBookPanel::NewBookPanel(QWidget *parent, const QString &title,
                           const std::filesystem::path &folder, const QString &proposedName,
                           Refusal refusal, Tell tell)
    : QFileDialog(parent, title, Desktop::fromPath(folder)), refusal_(std::move(refusal)),
      tell_(std::move(tell)) {
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setNameFilter(QString("Talewick books (*.twik)"));
    setOption(QFileDialog::DontConfirmOverwrite);
    // A desktop's own panel closes without asking `accept`: the name would
    // be taken unchecked.
    setOption(QFileDialog::DontUseNativeDialog);
    selectFile(proposedName);
}

std::optional<std::filesystem::path> NewBookPanel::typed() const {
    const QStringList files = selectedFiles();
    if (files.isEmpty() || files.front().isEmpty())
        return std::nullopt;
    return Desktop::toPath(files.front());
}

void NewBookPanel::accept() {
    // Asked before the panel's own step into a folder of the typed name,
    // which for a book's name would put the next name inside it.
    if (auto path = typed(); path && refusal_) {
        if (auto why = refusal_(*path)) {
            if (tell_)
                tell_(*why);
            return;
        }
    }
    QFileDialog::accept();
}

} // namespace plumet
