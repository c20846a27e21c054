#pragma once

#include "Check/Issue.hpp"
#include "Model/Page.hpp"

#include <QPointer>
#include <QWidget>

#include <map>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace plumet {

class BlockEditor;
class BookStore;
class ElidedLabel;
class PictureDescription;
class TwoPagePicture;

// The "page" panel: everything about the selected page in the shown
// edition. Its layout, the two-page picture, its picture and print
// resolution, what the picture shows, an editor per text block, a new block
// or a split, and the page's check issues with their fixes. It keeps no copy
// of the book: it follows the store, keeping the parts whose identity has
// not changed (so an editor being typed in stays as it is) and making anew
// those whose identity has.
class PageInspector : public QWidget {
    Q_OBJECT

  public:
    explicit PageInspector(BookStore &store, QWidget *parent = nullptr);

    // The print resolution line for a picture's pixels per inch: the whole
    // number and " pixels per inch in print", and " — below 300, may print
    // soft" under 290 (soft). None without a resolution, or for a value no
    // picture gives (not finite, negative, beyond a billion).
    struct ResolutionLine {
        std::string text;
        bool soft = false;
        bool operator==(const ResolutionLine &) const = default;
    };
    static std::optional<ResolutionLine> resolutionLine(std::optional<double> ppi);

    // Lets the author pick a picture file for the page, for every edition or
    // only the shown one.
    void choosePicture(bool perLanguage);

    // The parts, for the tests and the window tour.
    QLabel *placeholder() const { return placeholder_; }
    QLabel *title() const { return title_; }
    QLabel *side() const { return side_; }
    QWidget *twoPageMark() const { return twoPageMark_; }
    QComboBox *layoutPicker() const { return layoutPicker_; }
    TwoPagePicture *twoPagePicture() const { return twoPage_; }
    ElidedLabel *picturePath() const { return picturePath_; }
    QLabel *resolution() const { return resolution_; }
    QPushButton *replaceButton() const { return replace_; }
    QPushButton *promptButton() const { return prompt_; }
    QPushButton *ownPictureButton() const { return ownPicture_; }
    PictureDescription *pictureDescription() const;
    std::vector<BlockEditor *> blockEditors() const;
    QPushButton *addBlockButton() const { return addBlock_; }
    QPushButton *splitButton() const { return split_; }
    QGroupBox *issuesBox() const { return issuesBox_; }

  private:
    // The parts of the page's content, top to bottom.
    QHBoxLayout *makeHeader();
    QHBoxLayout *makeLayoutRow();
    QGroupBox *makePictureGroup();
    QHBoxLayout *makePageButtons();
    QGroupBox *makeIssuesGroup();

    void follow();
    bool mayLeavePage();
    void dropDescription();
    bool settleDescription();
    void showPicture(const Page &page);
    void showDescription(const Page &page);
    void showBlocks(const Page &page);
    void showIssues(const Page &page);
    void chooseTemplate(int index);

    BookStore &store_;

    QLabel *placeholder_ = nullptr;
    QWidget *content_ = nullptr;
    QVBoxLayout *contentLayout_ = nullptr;
    QLabel *title_ = nullptr;
    QLabel *side_ = nullptr;
    QWidget *twoPageMark_ = nullptr;
    QComboBox *layoutPicker_ = nullptr;
    TwoPagePicture *twoPage_ = nullptr;
    ElidedLabel *picturePath_ = nullptr;
    QLabel *resolution_ = nullptr;
    QPushButton *replace_ = nullptr;
    QPushButton *prompt_ = nullptr;
    QPushButton *ownPicture_ = nullptr;
    QVBoxLayout *descriptionSlot_ = nullptr;
    QVBoxLayout *blocksLayout_ = nullptr;
    QPushButton *addBlock_ = nullptr;
    QPushButton *split_ = nullptr;
    QGroupBox *issuesBox_ = nullptr;
    QVBoxLayout *issuesLayout_ = nullptr;

    // The parts made anew when their identity changes.
    // A page at a revision: the description is made anew for each.
    struct DescriptionKey {
        std::string pageID;
        int revision = 0;
        bool operator==(const DescriptionKey &) const = default;
    };
    // A block in an edition: its editor is kept while they stay.
    struct EditorKey {
        std::string pageID;
        std::string blockID;
        std::string lang;
        auto operator<=>(const EditorKey &) const = default;
    };
    QPointer<PictureDescription> description_;
    std::optional<DescriptionKey> descriptionKey_;
    std::map<EditorKey, QPointer<BlockEditor>> editors_;
    std::vector<Issue> issues_;
    // While the author is asked about a description's typed words: the
    // store's changes meanwhile are followed once the answer is in.
    bool asking_ = false;
    bool missed_ = false;
};

} // namespace plumet
