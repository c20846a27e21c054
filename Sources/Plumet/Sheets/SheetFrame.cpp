#include "Sheets/SheetFrame.hpp"

#include "Desktop/PanelLook.hpp"
#include "Sheets/SheetText.hpp"

#include <QHBoxLayout>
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

} // namespace plumet
