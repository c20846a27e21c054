#pragma once

#include "AI/AIProvider.hpp"
#include "AI/AIStatus.hpp"

#include <QWidget>

#include <map>

class QVBoxLayout;

namespace plumet {

// The settings window's content. It has nothing to set: it says how the AI
// side works, shows for each provider whether its tool was found, where,
// and whether it is signed in with the author's subscription, offers the one
// action that fixes each problem ("Sign In…" in a terminal, or "Get It…" in
// the browser) and a button to check again, and states the privacy promise.
class SettingsView : public QWidget {
    Q_OBJECT

  public:
    explicit SettingsView(QWidget *parent = nullptr);

    // Probes the providers one after another in the background, each result
    // shown as it comes; a later result for a provider replaces an earlier
    // one. Called when the view is shown and by "Check Again".
    void load();

    // What is known of each provider so far.
    const std::map<AIProvider, AIStatus> &status() const { return status_; }

    // Where "Get It…" sends the author for each provider's tool.
    static QUrl downloadPage(AIProvider provider);

    static constexpr QSize size{560, 460};

  signals:
    // A provider's row shows a new result.
    void statusChanged();

  protected:
    void showEvent(QShowEvent *event) override;

  private:
    void probe(std::size_t index);
    void showRows();

    std::map<AIProvider, AIStatus> status_;
    QVBoxLayout *rows_ = nullptr;
    bool probedOnShow_ = false;
};

} // namespace plumet
