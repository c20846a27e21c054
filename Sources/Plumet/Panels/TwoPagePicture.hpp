#pragma once

#include "Model/Page.hpp"

#include <QWidget>

#include <cstddef>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;

namespace plumet {

class BookStore;

// Makes the selected page the first half of a picture across two facing
// pages, or separate pages again, and offers the check's suggestion to do
// so. It keeps no state: `show` sets it after the page each time the store
// changes.
class TwoPagePicture : public QWidget {
    Q_OBJECT

  public:
    explicit TwoPagePicture(BookStore &store, QWidget *parent = nullptr);

    // Shows the page, page `number` of `pageCount` in the reading order (0
    // when it is not in it).
    void show(const Page &page, std::size_t number, std::size_t pageCount);

    QCheckBox *toggle() const { return toggle_; }
    QFrame *suggestion() const { return suggestion_; }
    QPushButton *makeButton() const { return make_; }
    QPushButton *keepSeparateButton() const { return keepSeparate_; }

  private:
    BookStore &store_;
    std::string pageID_;

    QFrame *suggestion_ = nullptr;
    QLabel *question_ = nullptr;
    QPushButton *make_ = nullptr;
    QPushButton *keepSeparate_ = nullptr;
    QCheckBox *toggle_ = nullptr;
    QLabel *explanation_ = nullptr;
};

} // namespace plumet
