#include "Sheets/SheetFrame.hpp"

#include "Desktop/PanelLook.hpp"
#include "Desktop/TypedWords.hpp"
#include "Sheets/SheetText.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace plumet {

SheetFrame::SheetFrame(const QString &title, QWidget *parent) : QDialog(parent) {
    setWindowTitle(title);
    setSizeGripEnabled(false);

    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 16, 16, 16);
    title_ = SheetText::label(title, SheetText::Style::title, this);
    header->addWidget(title_);
    header->addStretch(1);
    done_ = new QPushButton(QString("Done"), this);
    // Return closes the sheet from anywhere but a multi-line editor.
    done_->setDefault(true);
    done_->setAutoDefault(true);
    connect(done_, &QPushButton::clicked, this, &QDialog::accept);
    header->addWidget(done_);
    layout_->addLayout(header);

    layout_->addWidget(PanelLook::divider(this));
}

void SheetFrame::setContent(QWidget *content) { layout_->addWidget(content, 1); }

void SheetFrame::done(int result) {
    if (auto *words = dynamic_cast<TypedWords *>(this); words && !TypedWords::mayGo(*words, this))
        return;
    QDialog::done(result);
}

bool SheetFrame::holdsTypedWords() const {
    auto *words = dynamic_cast<const TypedWords *>(this);
    return words && words->typedWordsQuestion();
}

// Return in a text field goes to the dialog's default button. An author who
// presses it after typing a name means the name, not the end of the sheet:
// while words are unsaved "Done" is no default button (nor becomes one with
// the focus), and Return does nothing; "Done" is clicked or pressed with the
// space bar, and asks.
void SheetFrame::typedWordsChanged() {
    bool plain = !holdsTypedWords();
    done_->setAutoDefault(plain);
    done_->setDefault(plain);
}

void SheetFrame::keyPressEvent(QKeyEvent *event) {
    bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isReturn && holdsTypedWords()) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace plumet
