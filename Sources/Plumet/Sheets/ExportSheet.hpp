#pragma once

#include "Sheets/SheetFrame.hpp"

#include "Export/ExportKind.hpp"
#include "Export/ExportResult.hpp"

#include <optional>
#include <string>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace plumet {

class BookStore;
class MarkedLabel;

// Writes one edition of the book in one of the four export kinds: the sheet
// chooses what and where, tells what the kind makes, whether the print
// service prints the edition's language and whether the check still finds
// errors, then shows what the exporter said and offers the file, while the
// kind and edition it was exported as are picked.
class ExportSheet : public SheetFrame {
    Q_OBJECT

  public:
    ExportSheet(BookStore &store, QWidget *parent);

    Exporter::Kind kind() const { return kind_; }
    const std::string &lang() const { return lang_; }
    const std::optional<Exporter::Result> &result() const { return result_; }
    bool working() const { return working_; }

    void setKind(Exporter::Kind kind);
    void setLang(const std::string &lang);

    // "Export…": asks where, then exports in the background; nothing
    // happens when the author cancels the panel.
    void run();

    // One sentence on what the kind makes.
    static QString explain(Exporter::Kind kind);

    // The parts, for the tests.
    QComboBox *editionPicker() const { return editionPicker_; }
    QButtonGroup *kindPicker() const { return kindPicker_; }
    QLabel *explanation() const { return explanation_; }
    MarkedLabel *printWarning() const { return printWarning_; }
    MarkedLabel *checkWarning() const { return checkWarning_; }
    QPushButton *exportButton() const { return export_; }
    QGroupBox *resultBox() const { return resultBox_; }
    QPushButton *showButton() const { return show_; }

    static constexpr QSize sheetSize{600, 520};

  private:
    // The explanation, the warnings, the button and the result follow the
    // state and the store at once.
    void showState();
    void showResult();

    BookStore &store_;
    Exporter::Kind kind_ = Exporter::Kind::amazonInterior;
    std::string lang_;
    std::optional<Exporter::Result> result_;
    // What the result was exported as: it is shown only while the pickers
    // name that kind and edition, for its notes speak of them alone.
    Exporter::Kind resultKind_ = Exporter::Kind::amazonInterior;
    std::string resultLang_;
    bool working_ = false;
    // While the export runs: its failure is the sheet's answer.
    std::optional<Answering> exporting_;

    QComboBox *editionPicker_ = nullptr;
    QButtonGroup *kindPicker_ = nullptr;
    QLabel *explanation_ = nullptr;
    MarkedLabel *printWarning_ = nullptr;
    MarkedLabel *checkWarning_ = nullptr;
    QProgressBar *progress_ = nullptr;
    QPushButton *export_ = nullptr;
    QGroupBox *resultBox_ = nullptr;
    QVBoxLayout *resultLines_ = nullptr;
    QPushButton *show_ = nullptr;
};

} // namespace plumet
