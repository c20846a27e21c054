#pragma once

#include <QTextDocument>
#include <QWidget>

#include <string>

namespace plumet {

// Two versions of a text as one wrapped paragraph of words: words both share
// plain, words only the old text has struck through in red, words only the
// new one has in bold green, each followed by a space. A line break shows as
// " ⏎ ". The words come from the library's word diff; the document is built
// word by word, never parsed, so a text holding markup shows as typed.
class WordDiffText : public QWidget {
    Q_OBJECT

  public:
    WordDiffText(const std::string &before, const std::string &after, QWidget *parent);

    const QTextDocument &document() const { return document_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

  private:
    mutable QTextDocument document_;
};

} // namespace plumet
