#include "Panels/PageInspector.hpp"

#include "Desktop/Dialogs.hpp"
#include "Desktop/Layouts.hpp"
#include "Desktop/PanelLook.hpp"
#include "Desktop/QtText.hpp"
#include "Panels/BlockEditor.hpp"
#include "Panels/ElidedLabel.hpp"
#include "Panels/IssueRow.hpp"
#include "Panels/PictureDescription.hpp"
#include "Panels/TwoPagePicture.hpp"
#include "Store/BookStore.hpp"

#include "Base/Unicode.hpp"
#include "Model/LanguageNames.hpp"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace plumet {

// Removes a part whose identity has gone. It may be the sender of the change
// that removes it (a button that ran a command): it goes once the event
// loop is back.
static void discard(QWidget *widget) {
    if (!widget)
        return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

void PageInspector::dropDescription() {
    discard(description_);
    description_ = nullptr;
    descriptionKey_.reset();
}

PageInspector::PageInspector(BookStore &store, QWidget *parent) : QWidget(parent), store_(store) {
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);

    placeholder_ = PanelLook::label("Select a page", PanelLook::Style::body, this);
    placeholder_->setAlignment(Qt::AlignCenter);
    placeholder_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    PanelLook::secondary(placeholder_);
    root->addWidget(placeholder_);

    content_ = new QWidget(this);
    contentLayout_ = new QVBoxLayout(content_);
    contentLayout_->setContentsMargins(12, 12, 12, 12);
    contentLayout_->setSpacing(14);
    root->addWidget(content_);

    contentLayout_->addLayout(makeHeader());
    contentLayout_->addLayout(makeLayoutRow());
    twoPage_ = new TwoPagePicture(store_, content_);
    contentLayout_->addWidget(twoPage_);
    contentLayout_->addWidget(makePictureGroup());
    // What the picture shows and the blocks, filled in as the page is shown.
    descriptionSlot_ = new QVBoxLayout;
    descriptionSlot_->setContentsMargins(0, 0, 0, 0);
    contentLayout_->addLayout(descriptionSlot_);
    blocksLayout_ = new QVBoxLayout;
    blocksLayout_->setContentsMargins(0, 0, 0, 0);
    blocksLayout_->setSpacing(14);
    contentLayout_->addLayout(blocksLayout_);

    contentLayout_->addLayout(makePageButtons());
    contentLayout_->addWidget(makeIssuesGroup());
    contentLayout_->addStretch(1);

    connect(layoutPicker_, &QComboBox::activated, this, &PageInspector::chooseTemplate);
    connect(replace_, &QPushButton::clicked, this, [this] { choosePicture(false); });
    connect(ownPicture_, &QPushButton::clicked, this, [this] { choosePicture(true); });
    connect(prompt_, &QPushButton::clicked, this, [this] { store_.setSheet(BookSheet::picture); });
    connect(addBlock_, &QPushButton::clicked, this, [this] {
        if (auto page = store_.page())
            store_.addBlock(page->id);
    });
    connect(split_, &QPushButton::clicked, this, [this] {
        if (auto page = store_.page())
            store_.splitPage(page->id);
    });

    using Change = BookStore::Change;
    store_.onChange(Change::book | Change::draft | Change::selection | Change::lang |
                        Change::revision | Change::report,
                    this, &PageInspector::follow);
    store_.setLeaveCheck(this, [this] { return mayLeavePage(); });
    follow();
}

// The page's number, its side and whether it is half of a two-page picture.
QHBoxLayout *PageInspector::makeHeader() {
    auto *row = new QHBoxLayout;
    title_ = PanelLook::label(QString(), PanelLook::Style::title, content_);
    row->addWidget(title_);
    side_ = PanelLook::label(QString(), PanelLook::Style::body, content_);
    PanelLook::secondary(side_);
    row->addWidget(side_);
    row->addStretch(1);
    twoPageMark_ = new QWidget(content_);
    auto *mark = new QHBoxLayout(twoPageMark_);
    mark->setContentsMargins(0, 0, 0, 0);
    mark->setSpacing(4);
    auto *markSign = new QLabel(twoPageMark_);
    markSign->setPixmap(PanelLook::sign(PanelLook::Sign::twoPages, 14, this));
    mark->addWidget(markSign);
    QLabel *markText =
        PanelLook::label("Two-page picture", PanelLook::Style::caption, twoPageMark_);
    PanelLook::secondary(markText);
    mark->addWidget(markText);
    row->addWidget(twoPageMark_);
    return row;
}

// The page's template.
QHBoxLayout *PageInspector::makeLayoutRow() {
    auto *row = new QHBoxLayout;
    QLabel *layoutTitle = PanelLook::label("Layout", PanelLook::Style::body, content_);
    row->addWidget(layoutTitle);
    layoutPicker_ = new QComboBox(content_);
    for (Template each : allTemplates)
        layoutPicker_->addItem(Desktop::toQString(plumet::title(each)));
    layoutTitle->setBuddy(layoutPicker_);
    row->addWidget(layoutPicker_, 1);
    return row;
}

// The picture's file and resolution, and the ways to another one.
QGroupBox *PageInspector::makePictureGroup() {
    auto *picture = new QGroupBox("Picture", content_);
    auto *pictureColumn = new QVBoxLayout(picture);
    pictureColumn->setSpacing(6);
    picturePath_ = new ElidedLabel(picture);
    picturePath_->setFont(PanelLook::font(PanelLook::Style::caption));
    PanelLook::secondary(picturePath_);
    pictureColumn->addWidget(picturePath_);
    resolution_ = PanelLook::label(QString(), PanelLook::Style::caption, picture);
    pictureColumn->addWidget(resolution_);
    auto *pictureButtons = new QHBoxLayout;
    replace_ = new QPushButton("Replace\u2026", picture);
    prompt_ = new QPushButton(PanelLook::buttonText("Picture Prompt & ChatGPT\u2026"), picture);
    pictureButtons->addWidget(replace_);
    pictureButtons->addWidget(prompt_);
    pictureButtons->addStretch(1);
    pictureColumn->addLayout(pictureButtons);
    ownPicture_ = new QPushButton(picture);
    ownPicture_->setToolTip("For a picture with words in it (a sign, the cover title)");
    pictureColumn->addWidget(ownPicture_, 0, Qt::AlignLeft);
    QLabel *dropHint =
        PanelLook::label("Or drop a picture file on the page.", PanelLook::Style::caption, picture);
    PanelLook::secondary(dropHint);
    pictureColumn->addWidget(dropHint);
    return picture;
}

// A new block, a split.
QHBoxLayout *PageInspector::makePageButtons() {
    auto *row = new QHBoxLayout;
    addBlock_ = new QPushButton("Add Text Block", content_);
    split_ = new QPushButton("Split Page", content_);
    split_->setToolTip("What does not fit (or the second half) moves to a new page");
    row->addWidget(addBlock_);
    row->addWidget(split_);
    row->addStretch(1);
    return row;
}

// The page's issues.
QGroupBox *PageInspector::makeIssuesGroup() {
    issuesBox_ = new QGroupBox("On this page", content_);
    issuesLayout_ = new QVBoxLayout(issuesBox_);
    issuesLayout_->setSpacing(6);
    return issuesBox_;
}

PictureDescription *PageInspector::pictureDescription() const { return description_; }

std::vector<BlockEditor *> PageInspector::blockEditors() const {
    std::vector<BlockEditor *> editors;
    for (int i = 0; i < blocksLayout_->count(); ++i) {
        if (auto *editor = qobject_cast<BlockEditor *>(blocksLayout_->itemAt(i)->widget()))
            editors.push_back(editor);
    }
    return editors;
}

void PageInspector::follow() {
    if (asking_) {
        missed_ = true;
        return;
    }
    if (!settleDescription())
        return;
    std::optional<Page> page = store_.page();
    placeholder_->setVisible(!page);
    content_->setVisible(page.has_value());
    if (!page) {
        // Nothing of a page that is gone is kept.
        dropDescription();
        for (auto &[key, editor] : editors_)
            discard(editor);
        editors_.clear();
        return;
    }
    std::size_t n = store_.pageNumber();
    title_->setText(Desktop::toQString("Page " + std::to_string(n)));
    side_->setText(n % 2 == 1 ? "right-hand page" : "left-hand page");
    twoPageMark_->setVisible(page->spread.has_value());
    auto chosen = std::find(allTemplates.begin(), allTemplates.end(), page->pageTemplate);
    layoutPicker_->setCurrentIndex(static_cast<int>(chosen - allTemplates.begin()));
    twoPage_->show(*page, n, store_.shown().order.size());
    showPicture(*page);
    showDescription(*page);
    showBlocks(*page);
    showIssues(*page);
}

std::optional<PageInspector::ResolutionLine>
PageInspector::resolutionLine(std::optional<double> ppi) {
    if (!ppi || !std::isfinite(*ppi) || *ppi < 0 || *ppi >= 1e9)
        return std::nullopt;
    // Soft from below 290: a picture a little under 300 still prints well.
    bool soft = *ppi < 290;
    std::string text = std::to_string(static_cast<long long>(std::trunc(*ppi))) +
                       " pixels per inch in print" +
                       (soft ? " \u2014 below 300, may print soft" : "");
    return ResolutionLine{text, soft};
}

void PageInspector::showPicture(const Page &page) {
    const std::string &lang = store_.lang();
    std::optional<std::string> path = page.imagePath(lang);
    picturePath_->setText(path ? Desktop::toQString(*path) : QString("No picture yet"));

    // The resolution the last check found.
    const PageLayout *layout = store_.report().layout(page.id, lang);
    std::optional<ResolutionLine> line = resolutionLine(layout ? layout->ppi : std::nullopt);
    resolution_->setVisible(line.has_value());
    if (line) {
        resolution_->setText(Desktop::toQString(line->text));
        if (line->soft)
            PanelLook::tint(resolution_, PanelLook::orange());
        else
            PanelLook::secondary(resolution_);
    }

    bool otherEdition = lang != store_.book().mainLanguage();
    ownPicture_->setVisible(otherEdition);
    if (otherEdition)
        ownPicture_->setText(
            PanelLook::buttonText("Own picture for " + LanguageNames::name(lang) + "\u2026"));
}

// The author is about to go to another page, or to another panel: words
// typed into the description are saved or let go, as the author answers, or
// the author stays.
bool PageInspector::mayLeavePage() {
    if (asking_ || !description_)
        return true;
    bool go = false;
    {
        QScopedValueRollback<bool> asking(asking_, true);
        go = TypedWords::mayGo(*description_, this);
        if (go)
            dropDescription();
    }
    if (std::exchange(missed_, false))
        follow();
    return go;
}

// The selection left a page whose description holds typed words without a
// view asking first (an answer that selected the page it changed, a page
// gone): the author is asked now. False when this has shown the store's
// state itself, the author having chosen to stay on that page.
bool PageInspector::settleDescription() {
    if (!description_ || store_.selection() == description_->pageID())
        return true;
    if (!description_->typed())
        return true;
    const Page *described = store_.shown().pages.get(description_->pageID());
    if (described)
        description_->follow(*described);
    if (!description_->typed())
        return true;
    if (!described) {
        // Nowhere to save them: the words are told, to be copied.
        std::string words = Desktop::toUTF8(description_->editor()->toPlainText());
        dropDescription();
        store_.setLastError("The page you were describing is no longer in the book, so what you "
                            "typed in \u201cWhat the picture shows\u201d was not saved:\n\n" +
                            words);
        return true;
    }
    std::string pageID = described->id;
    {
        QScopedValueRollback<bool> asking(asking_, true);
        if (TypedWords::mayGo(*description_, this)) {
            dropDescription();
        } else {
            store_.setSelection(pageID);
        }
    }
    missed_ = false;
    follow();
    return false;
}

// A new description for every revision of the book, closed again, unless
// the author has typed words into the one shown: it stays, over the page as
// the book has it now.
void PageInspector::showDescription(const Page &page) {
    DescriptionKey key{page.id, store_.revision()};
    if (key == descriptionKey_ && description_)
        return;
    // Words are typed when they differ from the page the view was showing,
    // and still from the page now (once saved, they are the page's): judged
    // against the new page alone, a description changed elsewhere (an undo,
    // a script, another program) would count as typed, and its older words
    // would be offered to be saved over the newer ones. The view the author
    // has come to type in stays too, showing the page as it is now.
    if (description_ && description_->pageID() == page.id) {
        bool typing = description_->typed() || description_->editor()->hasFocus();
        if (typing) {
            description_->follow(page);
            if (description_->typed() || description_->editor()->hasFocus()) {
                descriptionKey_ = key;
                return;
            }
        }
    }
    discard(description_);
    descriptionKey_ = key;
    description_ = new PictureDescription(store_, page, content_);
    descriptionSlot_->addWidget(description_);
}

// One editor per block, kept while its page, block and edition stay the
// same, so that typing into it goes on undisturbed.
void PageInspector::showBlocks(const Page &page) {
    std::map<EditorKey, QPointer<BlockEditor>> kept;
    std::vector<BlockEditor *> ordered;
    for (const TextBlock &block : page.blocks) {
        EditorKey key{page.id, block.id, store_.lang()};
        if (kept.contains(key))
            continue; // a second block of the same id: the first one is edited
        BlockEditor *editor = nullptr;
        if (auto found = editors_.find(key); found != editors_.end() && found->second) {
            editor = found->second;
            editors_.erase(found);
            editor->follow();
        } else {
            editor = new BlockEditor(store_, page.id, block.id, content_);
        }
        kept[key] = editor;
        ordered.push_back(editor);
    }
    for (auto &[key, editor] : editors_)
        discard(editor);
    editors_ = std::move(kept);
    for (BlockEditor *editor : ordered)
        blocksLayout_->removeWidget(editor);
    for (BlockEditor *editor : ordered)
        blocksLayout_->addWidget(editor);
}

void PageInspector::showIssues(const Page &page) {
    std::vector<Issue> issues;
    for (Issue &issue : store_.report().issuesOf(page.id)) {
        if (!issue.lang || *issue.lang == store_.lang())
            issues.push_back(std::move(issue));
    }
    issuesBox_->setVisible(!issues.empty());
    if (issues == issues_ && issuesLayout_->count() == static_cast<int>(issues.size()))
        return;
    Desktop::emptyLayout(issuesLayout_);
    for (const Issue &issue : issues)
        issuesLayout_->addWidget(new IssueRow(store_, issue, issuesBox_));
    issues_ = std::move(issues);
}

void PageInspector::chooseTemplate(int index) {
    std::optional<Page> page = store_.page();
    if (!page || index < 0 || index >= static_cast<int>(allTemplates.size()))
        return;
    Template chosen = allTemplates[static_cast<std::size_t>(index)];
    if (chosen == page->pageTemplate)
        return;
    store_.setTemplate(page->id, chosen);
}

void PageInspector::choosePicture(bool perLanguage) {
    std::optional<std::filesystem::path> file = Desktop::service<Dialogs>().choosePicture();
    std::optional<Page> page = store_.page();
    if (!file || !page)
        return;
    store_.dropImage(QUrl::fromLocalFile(Desktop::fromPath(*file)), page->id, perLanguage);
}

} // namespace plumet
