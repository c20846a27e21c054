#pragma once

#include <QFileDialog>
#include <QString>

#include <filesystem>
#include <functional>
#include <optional>

namespace plumet {

// The save panel that names a new book's folder. A book is a folder: the
// panel only names it, so it never asks to replace a file of that name nor
// adds a suffix of its own. Before it closes it asks whether the name typed
// may be the new book; when it may not (an existing book's name, a place
// inside a book), it tells why and stays open where it was, with the name
// as typed, so that a second Enter is refused again rather than stepping
// into the book and making the new book inside it.
class NewBookPanel : public QFileDialog {
  public:
    // Why a path typed in the panel cannot be the new book; none when it can.
    using Refusal = std::function<std::optional<QString>(const std::filesystem::path &)>;
    // Shows a refusal to the author, over the panel.
    using Tell = std::function<void(const QString &)>;

    NewBookPanel(QWidget *parent, const QString &title, const std::filesystem::path &folder,
                 const QString &proposedName, Refusal refusal, Tell tell);

    // The path as the author typed it, in the panel's folder; none without a
    // name.
    std::optional<std::filesystem::path> typed() const;

    void accept() override;

  private:
    Refusal refusal_;
    Tell tell_;
};

} // namespace plumet
