#include "Panels/BlockEditor.hpp"

#include "Desktop/PanelLook.hpp"
#include "Desktop/QtText.hpp"
#include "Panels/ComingToType.hpp"
#include "Panels/Disclosure.hpp"
#include "Store/BookStore.hpp"

#include "Base/Unicode.hpp"
#include "Model/LanguageNames.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace plumet {

namespace {

// The fit picker's entries, in the order of the fits.
constexpr const char *fitLabels[] = {"Auto", "App's cloud", "Plain"};
static_assert(std::size(fitLabels) == allFits.size());

const TextBlock *blockOf(const Book &book, const std::string &pageID, const std::string &blockID) {
    const Page *page = book.pages.get(pageID);
    return page ? page->block(blockID) : nullptr;
}

std::string textOf(const TextBlock &block, const std::string &lang) {
    const std::string *text = block.text.get(lang);
    return text ? *text : std::string();
}

} // namespace

BlockEditor::BlockEditor(BookStore &store, std::string pageID, std::string blockID, QWidget *parent)
    : QGroupBox(parent), store_(store), pageID_(std::move(pageID)), blockID_(std::move(blockID)) {
    auto *column = new QVBoxLayout(this);
    column->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->addWidget(PanelLook::label(blockID_, PanelLook::Style::headline, this));
    header->addStretch(1);
    fitPicker_ = new QComboBox(this);
    for (const char *label : fitLabels)
        fitPicker_->addItem(label);
    fitPicker_->setFixedWidth(130);
    fitPicker_->setToolTip(
        "Auto: in the picture's own cloud if it has one, else a soft cloud drawn by the app");
    header->addWidget(fitPicker_);
    column->addLayout(header);

    editor_ = new QPlainTextEdit(this);
    editor_->setMinimumHeight(140);
    editor_->setTabChangesFocus(true);
    PanelLook::roundedEditor(editor_);
    column->addWidget(editor_);

    // The check's verdict; the typing hint goes under it, as the column is
    // too narrow for both on one line.
    statusRow_ = new QWidget(this);
    auto *statusLines = new QVBoxLayout(statusRow_);
    statusLines->setContentsMargins(0, 0, 0, 0);
    statusLines->setSpacing(2);
    auto *status = new QHBoxLayout;
    status->setSpacing(6);
    statusSign_ = new QLabel(statusRow_);
    status->addWidget(statusSign_);
    status_ = PanelLook::label(QString(), PanelLook::Style::caption, statusRow_);
    status->addWidget(status_);
    status->addStretch(1);
    statusLines->addLayout(status);
    QLabel *hint = PanelLook::label("Blank line = new paragraph \u00b7 \u201c# \u201d = heading",
                                    PanelLook::Style::smallCaption, statusRow_);
    PanelLook::tertiary(hint);
    hint->setWordWrap(true);
    statusLines->addWidget(hint);
    column->addWidget(statusRow_);

    auto *cloudRow = new QHBoxLayout;
    findCloud_ = new QPushButton("Find the Picture's Cloud", this);
    findCloud_->setToolTip(
        "Sets the text place to the light cloud or plate painted in the picture");
    PanelLook::small(findCloud_);
    cloudRow->addWidget(findCloud_);
    cloudRow->addStretch(1);
    column->addLayout(cloudRow);

    original_ = new Disclosure(QString(), this);
    PanelLook::small(original_->toggle());
    originalText_ = PanelLook::label(QString(), PanelLook::Style::caption, nullptr);
    originalText_->setWordWrap(true);
    originalText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    PanelLook::secondary(originalText_);
    original_->setContent(originalText_);
    column->addWidget(original_);

    editor_->installEventFilter(this);
    connect(editor_, &QPlainTextEdit::textChanged, this, &BlockEditor::typed);
    connect(fitPicker_, &QComboBox::activated, this, &BlockEditor::chooseFit);
    connect(findCloud_, &QPushButton::clicked, this, &BlockEditor::findCloud);
    follow();
}

BlockEditor::Key BlockEditor::key() const {
    return {pageID_, blockID_, store_.lang(), store_.revision()};
}

void BlockEditor::follow() {
    const TextBlock *block = blockOf(store_.shown(), pageID_, blockID_);
    if (!block)
        return;
    const std::string &lang = store_.lang();

    auto fit = std::find(allFits.begin(), allFits.end(), block->fit);
    fitPicker_->setCurrentIndex(static_cast<int>(fit - allFits.begin()));

    // The verdict of the last finished check, not of the text being typed.
    const BlockLayout *laid = nullptr;
    if (const PageLayout *layout = store_.report().layout(pageID_, lang)) {
        for (const BlockLayout &candidate : layout->blocks) {
            if (candidate.blockID == blockID_) {
                laid = &candidate;
                break;
            }
        }
    }
    statusRow_->setVisible(laid);
    if (laid) {
        bool fits = !laid->overflow;
        statusSign_->setPixmap(
            PanelLook::sign(fits ? PanelLook::Sign::success : PanelLook::Sign::error, 14, this));
        status_->setText(Desktop::toQString(
            fits ? (laid->usesPictureShape ? "Fits in the picture's cloud" : "Fits")
                 : "Does not fit: " + std::to_string(Unicode::graphemeCount(laid->overflowText)) +
                       " characters over"));
    }

    std::string main = store_.book().mainLanguage();
    std::string originalText = textOf(*block, main);
    bool showOriginal = lang != main && !originalText.empty();
    original_->setVisible(showOriginal);
    if (showOriginal) {
        original_->toggle()->setText(
            PanelLook::buttonText(LanguageNames::name(main) + " original"));
        originalText_->setText(Desktop::toQString(originalText));
    }

    // A new state of the book brings its text. So does a draft dropped
    // without one: typing whose commit failed is gone from the store, and the
    // editor goes back to the committed text rather than keep words that
    // are saved nowhere.
    bool dropped = !store_.draft() && editor_->toPlainText() != loadedText_;
    if (key() != loadedKey_ || dropped)
        load();
}

// Where the cursor at `cursor` in `before` stands in `after`: beside the same
// words, those after it when they are unchanged (a change made before the
// cursor), else those before it.
static int cursorIn(const QString &before, const QString &after, int cursor) {
    QStringView following = QStringView(before).mid(cursor);
    if (cursor > 0 && QStringView(after).endsWith(following))
        return static_cast<int>(after.size() - following.size());
    return std::min(cursor, static_cast<int>(after.size()));
}

// A text as the book keeps it: without the blanks at the ends of its lines
// (the file drops them) and the line breaks at its two ends (the text
// command drops them).
static std::string asKept(std::string_view text) {
    std::string kept;
    for (std::string_view line : Unicode::splitLines(text)) {
        kept += Unicode::trimTrailingSpace(line);
        kept += '\n';
    }
    std::size_t begin = kept.find_first_not_of('\n');
    if (begin == std::string::npos)
        return std::string();
    return kept.substr(begin, kept.find_last_not_of('\n') + 1 - begin);
}

void BlockEditor::load() {
    const TextBlock *block = blockOf(store_.shown(), pageID_, blockID_);
    std::string committed = block ? textOf(*block, store_.lang()) : std::string();
    QString text = Desktop::toQString(committed);
    // The text the author has just typed comes back as the committed one:
    // the editor keeps its cursor and its own undo then. Saved in the
    // middle of typing (the pause, the window left and come back to), it
    // comes back without the blank or the line break the author typed last,
    // which the editor keeps, or the next word would run into the last.
    QString shown = editor_->toPlainText();
    bool typedKept = loadedKey_ && asKept(Desktop::toUTF8(shown)) == asKept(committed);
    if (shown != text && !typedKept) {
        loading_ = true;
        QString before = editor_->toPlainText();
        int cursor = editor_->textCursor().position();
        editor_->setPlainText(text);
        QTextCursor moved = editor_->textCursor();
        moved.setPosition(cursorIn(before, text, cursor));
        editor_->setTextCursor(moved);
        loading_ = false;
    }
    loadedKey_ = key();
    loadedText_ = editor_->toPlainText();
}

// The author comes to the text to type (a click, Tab, the first key after a
// pause): another program may have changed the book since the store read
// it, and the key must go into the text as the book has it now, never into
// older words that the pause would then save over the later ones. Keys
// typed within a pause go on as they are: typed words are never taken away.
bool BlockEditor::eventFilter(QObject *watched, QEvent *event) {
    if (watched == editor_ && !store_.typingIn(pageID_, blockID_) && isComingToType(event->type()))
        store_.followFolder();
    return QGroupBox::eventFilter(watched, event);
}

// Every change the author makes goes to the draft; a change that is no
// typing (the editor loading the block) drafts nothing.
void BlockEditor::typed() {
    if (loading_ || loadedKey_ != key())
        return;
    const TextBlock *block = blockOf(store_.shown(), pageID_, blockID_);
    std::string text = Desktop::toUTF8(editor_->toPlainText());
    if (block && textOf(*block, store_.lang()) == text)
        return;
    store_.draftText(pageID_, blockID_, std::move(text));
}

void BlockEditor::chooseFit(int index) {
    const TextBlock *block = blockOf(store_.shown(), pageID_, blockID_);
    if (!block || index < 0 || index >= static_cast<int>(allFits.size()))
        return;
    Fit fit = allFits[static_cast<std::size_t>(index)];
    if (fit == block->fit)
        return;
    store_.setFit(pageID_, blockID_, fit);
}

void BlockEditor::findCloud() { store_.placeOnLightArea(pageID_, blockID_); }

} // namespace plumet
