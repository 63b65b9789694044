#pragma once

#include <QPointer>
#include <QString>
#include <memory>

#include <qcoro/qcorotask.h>

namespace tavlin {

class Border;
class MainWindow;
class StackPanel;
class TextBlock;

// The About card: the lock-up, the running version with the live state of the update check, the
// tagline and the link to the legal notices. Opening it before any check answered starts one; its
// "Check now" and "Check again" links check again, and an update on offer links to the update dialog.
class AboutDialog {
public:
    static constexpr const char* Tagline = "Quantitative research · Strategy development · Backtesting";

    explicit AboutDialog(MainWindow& window);
    ~AboutDialog();
    AboutDialog(const AboutDialog&) = delete;
    AboutDialog& operator=(const AboutDialog&) = delete;

    void ShowAbout();
    void RenderVersionRow();
    QCoro::Task<> CheckThenRenderAsync();
    static TextBlock* StatusText(const QString& text, const char* brush);

    // The open card's overlay and its version row, or null.
    Border* Overlay() const { return overlay_.data(); }
    StackPanel* VersionRow() const { return row_.data(); }

private:
    // "Check again" or "Check now": takes itself off the row, shows "Checking…", checks and renders again.
    TextBlock* ActionLink(const QString& text);
    void Close();

    MainWindow& window_;
    QPointer<Border> overlay_;
    QPointer<StackPanel> row_;
    // Read by a check after it resumes: the window may have gone meanwhile.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tavlin
