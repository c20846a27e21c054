/*
 * Builds the settings content and fills the AI rows as probe results arrive. The first show starts
 * `load`, which probes the providers one by one in `allAIProviders` order. Each result goes into
 * `status_`, which `showRows` redraws from in full before `statusChanged` is sent. Rows exist from
 * the start and show "Checking…" until their result arrives. Each row's status symbol, texts and
 * single action button are chosen from that provider's entry alone.
 */
#include "Shell/SettingsView.hpp"

#include "Desktop/Browser.hpp"
#include "Desktop/Icons.hpp"
#include "Desktop/Layouts.hpp"
#include "Desktop/QtText.hpp"
#include "Desktop/Terminal.hpp"
#include "Desktop/TextStyles.hpp"
#include "Store/Background.hpp"

#include "AI/AITools.hpp"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace plumet {

namespace {

QLabel *paragraph(const QString &text, QWidget *parent) {
    // Wrapped, slightly smaller and secondary: explanatory text rather than a status.
    auto *label = Desktop::plainLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(Desktop::scaledFont(0.95));
    Desktop::makeSecondary(label);
    return label;
}

// A green disc with a tick for a tool ready to use, else an orange dashed
// circle (also while it has not been probed yet).
QPixmap statusSymbol(bool ready, qreal ratio) {
    constexpr int side = 20;
    if (ready)
        return Icons::mark(Icons::Mark::successCheck, side, ratio);
    // The pixmap is `side` logical pixels at the screen's ratio: at ratio 2 it is 40 by 40 device
    // pixels and still draws 20 by 20.
    QPixmap picture(QSize(side, side) * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen dashed(Icons::orange, 2);
    dashed.setDashPattern({1.5, 1.5});
    painter.setPen(dashed);
    // Inset by 2 on each side (a 16 by 16 circle), so the 2-pixel pen is not clipped at the
    // pixmap's edge.
    painter.drawEllipse(QRectF(2, 2, side - 4, side - 4));
    return picture;
}

} // namespace

QUrl SettingsView::downloadPage(AIProvider provider) {
    switch (provider) {
    case AIProvider::claude:
        return QUrl("https://docs.anthropic.com/en/docs/claude-code/setup");
    case AIProvider::chatgpt:
        return QUrl("https://github.com/openai/codex");
    }
    // Reached only for a value the switch does not name; an empty URL results.
    return {};
}

SettingsView::SettingsView(QWidget *parent) : QWidget(parent) {
    setMinimumSize(size);
    auto *form = new QVBoxLayout(this);
    form->setContentsMargins(20, 20, 20, 20);
    form->setSpacing(16);

    auto *ai = new QGroupBox(QString("AI — by subscription only"), this);
    auto *aiLayout = new QVBoxLayout(ai);
    aiLayout->setSpacing(12);
    aiLayout->addWidget(paragraph(
        QString(
            "Talewick uses the AI apps you already pay for: Claude through Claude Code signed in "
            "with your Claude account, and ChatGPT through the codex tool inside the ChatGPT app, "
            "signed in with ChatGPT. API keys are never used — nothing is billed per use."),
        ai));
    // Row container only; `showRows` fills it and empties it again on every redraw.
    rows_ = new QVBoxLayout;
    rows_->setSpacing(12);
    aiLayout->addLayout(rows_);
    auto *again = new QPushButton(QString("Check Again"), ai);
    connect(again, &QPushButton::clicked, this, &SettingsView::load);
    aiLayout->addWidget(again, 0, Qt::AlignLeft);
    form->addWidget(ai);

    auto *privacy = new QGroupBox(QString("Privacy"), this);
    auto *privacyLayout = new QVBoxLayout(privacy);
    privacyLayout->addWidget(paragraph(
        QString(
            "Books are folders on this computer. Talewick has no account, no cloud and no "
            "analytics. Text and pictures go to an AI only when you ask it something, through your "
            "own Claude or ChatGPT app."),
        privacy));
    form->addWidget(privacy);
    form->addStretch(1);

    // Rows are built before any probe, so each provider shows "Checking…" at first.
    showRows();
}

void SettingsView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Later shows keep the results already known; only "Check Again" probes again after the first
    // show.
    if (probedOnShow_)
        return;
    probedOnShow_ = true;
    load();
}

void SettingsView::load() { probe(0); }

void SettingsView::probe(std::size_t index) {
    if (index >= allAIProviders.size())
        return;
    AIProvider provider = allAIProviders[index];
    // The status is computed off the view; the second callback then stores it, redraws, signals
    // and only then starts the next index. Providers are therefore probed one at a time, and the
    // chain stops once the index passes the last provider.
    Background::run(
        Background::QoS::userInitiated, this, [provider] { return AITools::status(provider); },
        [this, provider, index](AIStatus status) {
            // insert_or_assign replaces the result of an earlier probe for the same provider.
            status_.insert_or_assign(provider, std::move(status));
            showRows();
            emit statusChanged();
            probe(index + 1);
        });
}

void SettingsView::showRows() {
    // Rows are rebuilt from scratch on every result, so no widget from an earlier state survives.
    Desktop::emptyLayout(rows_);
    // `rows_` was added to the group box's layout, so its parent widget is the group box, which
    // owns the new rows.
    QWidget *box = rows_->parentWidget();
    for (AIProvider provider : allAIProviders) {
        auto found = status_.find(provider);
        // A provider not probed yet has no entry and gets a null status: orange circle,
        // "Checking…" and no button.
        const AIStatus *status = found == status_.end() ? nullptr : &found->second;

        auto *row = new QWidget(box);
        // Each row is named after its provider, so it can be found by name.
        row->setObjectName(Desktop::toQString(toString(provider)));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        auto *symbol = new QLabel(row);
        symbol->setPixmap(statusSymbol(status && status->ready(), devicePixelRatioF()));
        line->addWidget(symbol, 0, Qt::AlignTop);

        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = Desktop::plainLabel(Desktop::toQString(plumet::title(provider)), row);
        title->setFont(Desktop::scaledFont(1.0, QFont::Bold));
        texts->addWidget(title);
        auto *detail = Desktop::plainLabel(
            status ? Desktop::toQString(status->detail) : QString("Checking…"), row);
        detail->setWordWrap(true);
        texts->addWidget(detail);
        if (status && status->path) {
            auto *path = Desktop::plainLabel(Desktop::toQString(*status->path), row);
            path->setFont(Desktop::scaledFont(0.85));
            // Selectable, so the found path can be copied.
            path->setTextInteractionFlags(Qt::TextSelectableByMouse);
            Desktop::makeSecondary(path);
            texts->addWidget(path);
        }
        if (provider == AIProvider::chatgpt) {
            auto *draws = Desktop::plainLabel(QString("ChatGPT can also draw the pictures."), row);
            draws->setFont(Desktop::scaledFont(0.85));
            Desktop::makeSecondary(draws);
            texts->addWidget(draws);
        }
        line->addLayout(texts, 1);

        // Found but not signed in leads to the sign-in command; not found leads to the download
        // page; found and signed in shows no button.
        if (status && status->path && !status->signedIn) {
            auto *signIn = new QPushButton(QString("Sign In…"), row);
            // The path is copied into the action, because `status_` and the rows change on later
            // probes.
            connect(signIn, &QPushButton::clicked, this, [provider, path = *status->path] {
                Terminal::run(AITools::signInCommand(provider, path));
            });
            line->addWidget(signIn, 0, Qt::AlignTop);
        } else if (status && !status->path) {
            auto *getIt = new QPushButton(QString("Get It…"), row);
            connect(getIt, &QPushButton::clicked, this,
                    [provider] { Desktop::service<Browser>().open(downloadPage(provider)); });
            line->addWidget(getIt, 0, Qt::AlignTop);
        }
        rows_->addWidget(row);
    }
}

} // namespace plumet
