#include "Panels/HistoryPanel.hpp"

#include "Desktop/PanelLook.hpp"
#include "Desktop/QtText.hpp"
#include "Desktop/TimeText.hpp"
#include "Store/BookStore.hpp"

#include <QAbstractItemView>
#include <QDateTime>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QVBoxLayout>

namespace plumet {

namespace {

constexpr int idRole = Qt::UserRole;
constexpr int dateRole = Qt::UserRole + 1;
constexpr int rowMargin = 6;
constexpr int lineGap = 2;

// The lines of a message at most two lines high in `width`, the second cut
// with "…" when the message goes on.
QStringList messageLines(const QString &message, const QFont &font, int width) {
    QFontMetrics metrics(font);
    QTextLayout layout(message, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == 1) {
            lines << metrics.elidedText(message.mid(line.textStart()).simplified(), Qt::ElideRight,
                                        width);
            break;
        }
        lines << message.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

// A version as a row: its message, at most two lines, over its date in the
// caption style and the muted colour.
class VersionDelegate final : public QStyledItemDelegate {
  public:
    explicit VersionDelegate(QListWidget *list) : QStyledItemDelegate(list), list_(list) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        QStyleOptionViewItem background = option;
        initStyleOption(&background, index);
        background.text.clear();
        QStyle *style = list_->style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, list_);

        bool selected = option.state & QStyle::State_Selected;
        QColor text = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        QRect area = option.rect.adjusted(rowMargin, rowMargin, -rowMargin, -rowMargin);
        QFont font = option.font;
        QFontMetrics metrics(font);
        painter->save();
        painter->setPen(text);
        painter->setFont(font);
        int y = area.top();
        for (const QString &line :
             messageLines(index.data(Qt::DisplayRole).toString(), font, area.width())) {
            painter->drawText(QRect(area.left(), y, area.width(), metrics.height()),
                              Qt::AlignLeft | Qt::TextSingleLine, line);
            y += metrics.lineSpacing();
        }
        QFont caption = PanelLook::font(PanelLook::Style::caption);
        text.setAlphaF(selected ? 0.85 : 0.62);
        painter->setPen(text);
        painter->setFont(caption);
        painter->drawText(
            QRect(area.left(), y + lineGap, area.width(), QFontMetrics(caption).height()),
            Qt::AlignLeft | Qt::TextSingleLine, index.data(dateRole).toString());
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        int width = list_->viewport()->width() - 2 * rowMargin;
        QFontMetrics metrics(option.font);
        auto lines =
            messageLines(index.data(Qt::DisplayRole).toString(), option.font, std::max(width, 40))
                .size();
        int height = 2 * rowMargin +
                     static_cast<int>(std::max<qsizetype>(lines, 1)) * metrics.lineSpacing() +
                     lineGap + QFontMetrics(PanelLook::font(PanelLook::Style::caption)).height();
        return {width, height};
    }

  private:
    QListWidget *list_;
};

// Keeps a right click from choosing a row: the context menu acts on its row
// and leaves the choice as it was.
class RightClickKeepsChoice final : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() != QEvent::MouseButtonPress &&
            event->type() != QEvent::MouseButtonDblClick)
            return false;
        return static_cast<QMouseEvent *>(event)->button() == Qt::RightButton;
    }
};

// A warning about the history in the panel's orange, in the caption style.
QLabel *warningLabel(const std::string &text, QWidget *panel) {
    QLabel *warning = PanelLook::label(text, PanelLook::Style::caption, panel);
    warning->setWordWrap(true);
    // A path without a place to wrap (a received note may name one of
    // hundreds of characters) is cut at the panel's edge rather than
    // widening the panel past its window.
    warning->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    warning->setContentsMargins(10, 8, 10, 8);
    PanelLook::tint(warning, PanelLook::orange());
    return warning;
}

// A warning about the history under the panel's header, with a divider below
// it.
QLabel *addWarning(QVBoxLayout *column, const std::string &text) {
    QLabel *warning = warningLabel(text, column->parentWidget());
    column->addWidget(warning);
    column->addWidget(PanelLook::divider(column->parentWidget()));
    return warning;
}

} // namespace

QString HistoryPanel::dateText(std::chrono::system_clock::time_point date, const QLocale &locale) {
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(date.time_since_epoch());
    QDateTime local = QDateTime::fromSecsSinceEpoch(seconds.count()).toLocalTime();
    // The locale's long date without the weekday and with the month's short
    // name: "Dec 14, 2026", "14. Dez. 2026".
    QString format = locale.dateFormat(QLocale::LongFormat);
    format.remove(QRegularExpression("d{4}[,.]?\\s*"));
    format.replace("MMMM", "MMM");
    return locale.toString(local.date(), format.trimmed()) + " " + Desktop::shortTime(date, locale);
}

HistoryPanel::HistoryPanel(BookStore &store, QWidget *parent) : QWidget(parent), store_(store) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(10, 10, 10, 10);
    header->addWidget(PanelLook::label("Versions", PanelLook::Style::headline, this));
    header->addSpacing(4);
    kind_ = PanelLook::label(QString(), PanelLook::Style::caption, this);
    PanelLook::secondary(kind_);
    header->addWidget(kind_);
    header->addStretch(1);
    compare_ = new QPushButton("Compare\u2026", this);
    header->addWidget(compare_);
    column->addLayout(header);

    column->addWidget(PanelLook::divider(this));

    // A built-in history whose log no longer read kept it aside and began
    // again: the versions before are not listed, and the author hears where
    // they went.
    if (auto kept = store_.session().history().damagedLogKept()) {
        damagedLog_ = addWarning(
            column, "The history's log was damaged and could not be read. It was kept as " +
                        kept->string() + ", and the versions listed here begin after it.");
    }
    // A received book's note of an unfinished change that no writer of it
    // left was set aside unused when the book opened: why, and where it is.
    if (const auto &setAside = store_.session().noteSetAside())
        setAsideNote_ = addWarning(column, *setAside);

    // A history that cannot be read is said so where its versions would
    // be: an empty or cut list would pass for the book's history.
    historyError_ = warningLabel(std::string(), this);
    historyError_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // git's own words, for the author to look up or pass on.
    historyError_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(historyError_, 1);

    list_ = new QListWidget(this);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setResizeMode(QListView::Adjust);
    list_->setItemDelegate(new VersionDelegate(list_));
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->viewport()->installEventFilter(new RightClickKeepsChoice(list_));
    column->addWidget(list_, 1);

    bar_ = new QWidget(this);
    auto *barColumn = new QVBoxLayout(bar_);
    barColumn->setContentsMargins(0, 0, 0, 0);
    barColumn->setSpacing(0);
    barColumn->addWidget(PanelLook::divider(bar_));
    auto *barRow = new QHBoxLayout;
    barRow->setContentsMargins(8, 8, 8, 8);
    question_ = PanelLook::label(QString(), PanelLook::Style::caption, bar_);
    question_->setWordWrap(true);
    barRow->addWidget(question_, 1);
    goBack_ = new QPushButton("Go Back", bar_);
    barRow->addWidget(goBack_);
    barColumn->addLayout(barRow);
    column->addWidget(bar_);

    connect(compare_, &QPushButton::clicked, this, [this] { store_.setSheet(BookSheet::compare); });
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        if (listing_)
            return;
        QList<QListWidgetItem *> chosen = list_->selectedItems();
        if (chosen.isEmpty())
            select(std::nullopt);
        else
            select(Desktop::toUTF8(chosen.front()->data(idRole).toString()));
    });
    connect(list_, &QListWidget::customContextMenuRequested, this, &HistoryPanel::showMenu);
    connect(goBack_, &QPushButton::clicked, this, [this] {
        const Version *chosen = selected_ ? version(*selected_) : nullptr;
        if (!chosen)
            return;
        Version target = *chosen;
        store_.restore(target);
        // The question is answered, whatever the history made of it.
        select(std::nullopt);
    });
    store_.onChange(BookStore::Change::versions | BookStore::Change::historyError, this,
                    &HistoryPanel::follow);
    follow();
}

const Version *HistoryPanel::version(const std::string &id) const {
    for (const Version &each : store_.versions()) {
        if (each.id == id)
            return &each;
    }
    return nullptr;
}

void HistoryPanel::follow() {
    // Begun on its own: GCC 12 takes `"(" + std::string` for an overlapping
    // copy (-Wrestrict), which it is not.
    std::string kind = "(";
    kind += store_.session().history().kind();
    kind += ')';
    kind_->setText(Desktop::toQString(kind));
    const std::optional<std::string> &unreadable = store_.historyError();
    historyError_->setText(unreadable ? Desktop::toQString(*unreadable) : QString());
    historyError_->setVisible(unreadable.has_value());
    list_->setVisible(!unreadable);
    compare_->setEnabled(!unreadable);
    listing_ = true;
    list_->clear();
    QLocale locale;
    for (const Version &each : store_.versions()) {
        auto *item = new QListWidgetItem(Desktop::toQString(each.message), list_);
        item->setData(idRole, Desktop::toQString(each.id));
        item->setData(dateRole, dateText(each.date, locale));
        item->setToolTip(Desktop::plainToolTip(Desktop::toQString(each.message)));
        if (selected_ && each.id == *selected_)
            item->setSelected(true);
    }
    listing_ = false;
    showBar();
}

void HistoryPanel::select(std::optional<std::string> versionID) {
    selected_ = std::move(versionID);
    listing_ = true;
    for (int row = 0; row < list_->count(); ++row) {
        QListWidgetItem *item = list_->item(row);
        item->setSelected(selected_ &&
                          Desktop::toUTF8(item->data(idRole).toString()) == *selected_);
    }
    listing_ = false;
    showBar();
}

void HistoryPanel::showBar() {
    const Version *chosen = selected_ ? version(*selected_) : nullptr;
    const std::vector<Version> &versions = store_.versions();
    bool shown = chosen && versions.front().id != chosen->id;
    bar_->setVisible(shown);
    if (shown)
        question_->setText(
            Desktop::toQString("Go back to \u201c" + chosen->message +
                               "\u201d? Nothing is lost: it becomes a new version."));
}

void HistoryPanel::goBackTo(const Version &version) {
    Version target = version;
    store_.restore(target);
}

void HistoryPanel::showMenu(const QPoint &at) {
    QListWidgetItem *item = list_->itemAt(at);
    const Version *chosen =
        item ? version(Desktop::toUTF8(item->data(idRole).toString())) : nullptr;
    if (!chosen)
        return;
    Version target = *chosen;
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu->addAction("Go Back to This Version"), &QAction::triggered, this,
            [this, target] { goBackTo(target); });
    menu->popup(list_->viewport()->mapToGlobal(at));
}

} // namespace plumet
