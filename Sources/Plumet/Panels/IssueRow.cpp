#include "Panels/IssueRow.hpp"

#include "Desktop/PanelLook.hpp"
#include "Store/BookStore.hpp"

#include "Check/CheckRules.hpp"
#include "Model/LanguageNames.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace plumet {

namespace {

// The fixes with a button, each with its title; the first prefix that
// matches gives the title. "ai " alone is a fix the application has no name
// for.
struct FixKind {
    std::string_view prefix;
    std::string_view title;
};

constexpr FixKind fixKinds[] = {
    {"split", "Split page"},
    {"fit ", "Draw a cloud behind the text"},
    {"ai shorten", "Ask AI to shorten"},
    {"ai picture", "Ask ChatGPT for this edition's picture"},
    {"insert-page", "Add a text page before it"},
    {"spread ", "Make It a Two-Page Picture"},
};

constexpr std::string_view buttonPrefixes[] = {"split", "fit ", "ai ", "insert-page", "spread "};

QPixmap levelSign(Issue::Level level, const QWidget *widget) {
    constexpr int size = 16;
    switch (level) {
    case Issue::Level::warning:
        return PanelLook::sign(PanelLook::Sign::caution, size, widget);
    case Issue::Level::error:
        return PanelLook::sign(PanelLook::Sign::error, size, widget);
    case Issue::Level::info:
        break;
    }
    return PanelLook::sign(PanelLook::Sign::info, size, widget);
}

} // namespace

std::string IssueRow::placeOf(const Issue &issue, const Book &book) {
    std::optional<std::size_t> number = issue.page ? book.number(*issue.page) : std::nullopt;
    std::string language = issue.lang ? LanguageNames::name(*issue.lang) : std::string();
    if (number)
        return "Page " + std::to_string(*number) + (issue.lang ? " \u00b7 " + language : "");
    return language;
}

bool IssueRow::hasButton(std::string_view fix) {
    for (std::string_view prefix : buttonPrefixes) {
        if (fix.starts_with(prefix))
            return true;
    }
    return false;
}

std::string IssueRow::fixTitle(std::string_view fix) {
    for (const FixKind &kind : fixKinds) {
        if (fix.starts_with(kind.prefix))
            return std::string(kind.title);
    }
    return "Fix";
}

void IssueRow::runFix(BookStore &store, const Issue &issue, const std::string &fix) {
    // The issue's own edition: the list may show the issues of every edition,
    // and a fix for one of them must not land in the edition on screen.
    std::string lang = issue.lang.value_or(store.lang());
    std::string language = LanguageNames::name(lang);
    std::optional<std::size_t> number =
        issue.page ? store.book().number(*issue.page) : std::nullopt;

    // The AI works on the edition shown, with the selected page in focus: the
    // window turns to the issue's edition and page, so what the author sees
    // is what the AI changes.
    auto showIssue = [&] {
        if (store.lang() != lang)
            store.setLang(lang);
        store.setSelection(issue.page);
    };
    if (fix.starts_with("ai shorten") && number) {
        showIssue();
        store.ask("Shorten the " + language + " text on page " + std::to_string(*number) +
                  " so it fits, keeping the meaning.");
        return;
    }
    if (fix.starts_with("ai picture") && issue.page) {
        showIssue();
        std::string words;
        if (const PageLayout *layout = store.report().layout(*issue.page, lang)) {
            for (const std::string &word : layout->pictureWords)
                words += (words.empty() ? "" : " ") + word;
        }
        store.makePicture(PictureJob::edit("replace the words \u00ab" + words +
                                           "\u00bb painted in the picture with their " + language +
                                           " translation, in the same lettering style"),
                          *issue.page, true);
        return;
    }
    store.applyFix(fix, issue.lang);
}

IssueRow::IssueRow(BookStore &store, Issue issue, QWidget *parent)
    : QWidget(parent), store_(store), issue_(std::move(issue)) {
    // Reached by Tab as well: Return or Space selects the page, as a click.
    setFocusPolicy(Qt::StrongFocus);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(8);

    auto *sign = new QLabel(this);
    sign->setPixmap(levelSign(issue_.level, this));
    row->addWidget(sign, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    row->addLayout(column, 1);

    auto *top = new QHBoxLayout;
    top->setSpacing(6);
    std::string place = placeOf(issue_, store_.book());
    if (!place.empty())
        top->addWidget(PanelLook::label(place, PanelLook::Style::captionBold, this));
    QLabel *rule =
        PanelLook::label(CheckRules::title(issue_.code), PanelLook::Style::caption, this);
    PanelLook::secondary(rule);
    top->addWidget(rule);
    top->addStretch(1);
    column->addLayout(top);

    QLabel *message = PanelLook::label(issue_.message, PanelLook::Style::callout, this);
    message->setWordWrap(true);
    column->addWidget(message);

    if (issue_.fix && hasButton(*issue_.fix)) {
        auto *buttons = new QHBoxLayout;
        std::string fix = *issue_.fix;
        fixButton_ = new QPushButton(PanelLook::buttonText(fixTitle(fix)), this);
        PanelLook::small(fixButton_);
        connect(fixButton_, &QPushButton::clicked, this,
                [this, fix] { runFix(store_, issue_, fix); });
        buttons->addWidget(fixButton_);
        if (issue_.code == "spread-suggested" && issue_.page) {
            keepSeparate_ = new QPushButton("Keep Separate", this);
            PanelLook::small(keepSeparate_);
            connect(keepSeparate_, &QPushButton::clicked, this,
                    [this] { store_.keepSeparate(*issue_.page); });
            buttons->addWidget(keepSeparate_);
        }
        buttons->addStretch(1);
        column->addLayout(buttons);
    }
}

// The whole row takes clicks: a press is kept so that its release comes here.
void IssueRow::mousePressEvent(QMouseEvent *event) {
    event->setAccepted(event->button() == Qt::LeftButton);
}

void IssueRow::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    if (issue_.page)
        store_.setSelection(issue_.page);
}

void IssueRow::keyPressEvent(QKeyEvent *event) {
    bool choose = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                  event->key() == Qt::Key_Space;
    if (!choose) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (issue_.page)
        store_.setSelection(issue_.page);
}

// The row with the keyboard's focus is outlined in the accent colour.
void IssueRow::paintEvent(QPaintEvent *) {
    if (!hasFocus())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(PanelLook::accent(this), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
}

} // namespace plumet
