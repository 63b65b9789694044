/*
 * Builds the About card as a modal and keeps its version row in step with the window's
 * VersionChecks. The row is never patched to a final state: RenderVersionRow empties it and fills
 * it again from what the checks report now, and CheckThenRenderAsync calls it once a check has
 * come back. The row pointer doubles as the sign that the card is open, so closing clears it and
 * late work finds nothing to draw on. A shared flag covers the other case, where the dialog itself
 * is destroyed during a check.
 */
#include "desktop/Views/MainWindow/features/shell/AboutDialog.h"

#include <QEvent>
#include <memory>

#include "client_core/async/FireAndForget.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/shell/DialogKit.h"
#include "desktop/Views/MainWindow/features/shell/LegalNotices.h"
#include "desktop/Views/MainWindow/features/shell/SignInFlow.h"
#include "desktop/Views/MainWindow/features/shell/VersionChecks.h"
#include "desktop/controls/TavlinOrb.h"
#include "desktop/elements/Border.h"
#include "desktop/elements/Panel.h"
#include "desktop/elements/PointerHooks.h"
#include "desktop/elements/StackPanel.h"
#include "desktop/elements/TextBlock.h"
#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/IconGeometry.h"
#include "desktop/theme/IconView.h"
#include "desktop/theme/ThemeManager.h"

namespace tavlin {

namespace {

TextBlock* RowText(const QString& text) {
    auto* block = new TextBlock(text);
    block->Foreground("TextSecondary").FontSize(12);
    block->setAlignment(Qt::AlignCenter);
    return block;
}

TextBlock* VersionLink(const QString& text, const char* name) {
    TextBlock* link = SignInFlow::LinkText(text);
    link->setObjectName(QString::fromLatin1(name));
    return link;
}

}  // namespace

AboutDialog::AboutDialog(MainWindow& window) : window_(window) {}

// A waiting check holds its own copy of the pointer, so it can read the flag after this object is
// gone.
AboutDialog::~AboutDialog() { *alive_ = false; }

TextBlock* AboutDialog::StatusText(const QString& text, const char* brush) {
    auto* status = new TextBlock(text);
    status->setObjectName(QStringLiteral("AboutStatus"));
    status->Foreground(brush).FontSize(12);
    status->setAlignment(Qt::AlignVCenter);
    return status;
}

void AboutDialog::ShowAbout() {
    // The pointer also turns null when the overlay is deleted elsewhere, so the card can be opened
    // again after that.
    if (overlay_) return;  // already open
    VersionChecks& versions = window_.Versions();

    auto* lockup = new StackPanel(Qt::Horizontal);
    lockup->setObjectName(QStringLiteral("AboutLockup"));
    lockup->Spacing(4.9);
    auto* orb = new TavlinOrb();
    const int side = InterfaceScale::ToPixelsRounded(32);
    orb->setFixedSize(side, side);
    lockup->AddWithMargin(orb, Thickness{}, Qt::AlignVCenter, -3.4);
    auto* name = new TextBlock(QStringLiteral("Tavlin"));
    name->setObjectName(QStringLiteral("AboutName"));
    name->Foreground("TextPrimary").FontSize(38).Weight(600);
    lockup->Add(name, Qt::AlignVCenter);

    auto* row = new StackPanel(Qt::Horizontal);
    row->setObjectName(QStringLiteral("AboutVersionRow"));
    row->Spacing(8);
    // Set before the next two calls: the render draws into it, and the check remembers it to
    // recognise its own card.
    row_ = row;
    RenderVersionRow();
    // Started only when no check has answered or failed. After a failure, opening the card does
    // not retry; the row offers "Check again" instead.
    if (!versions.VersionChecked() && !versions.VersionCheckFailed()) FireAndForget(CheckThenRenderAsync());

    auto* tagline = new TextBlock(QString::fromUtf8(Tagline));
    tagline->setObjectName(QStringLiteral("AboutTagline"));
    tagline->Foreground("TextSecondary").FontSize(13);
    tagline->setWordWrap(true);
    tagline->setAlignment(Qt::AlignCenter);

    auto* content = new StackPanel(Qt::Vertical);
    content->Spacing(14);
    content->Add(lockup, Qt::AlignHCenter);
    content->Add(row, Qt::AlignHCenter);
    content->Add(tagline);
    // The notices card's layer lies below About's, so About makes way for it.
    content->Add(window_.Legal().LegalNoticesLink([this] { Close(); }), Qt::AlignHCenter);

    auto* panel = new Panel();
    panel->Add(content);
    // The negative margins pull the glyph into the card's padding: 26 - 14 from the top and 28 -
    // 16 from the right leave 12 on both sides.
    panel->AddAligned(DialogKit::CloseGlyph([this] { Close(); }), Qt::AlignRight | Qt::AlignTop, {0, -14, -16, 0});

    auto* card = new Border();
    card->setObjectName(QStringLiteral("ModalCard"));
    card->Background("PaneBg").BorderBrush("WhiteHair").BorderThickness(1).CornerRadius(8).Padding({28, 26, 28, 24});
    card->setMinimumWidth(InterfaceScale::ToPixelsRounded(340));
    card->setMaximumWidth(InterfaceScale::ToPixelsRounded(400));
    card->SetChild(panel);

    // Each way of closing goes through Close, so the overlay and the row are cleared together.
    const DialogKit::Action close = [this] { Close(); };
    overlay_ = window_.Dialogs().ShowModal(card, DialogKit::AboutZIndex, close, close, true);
    overlay_->setObjectName(QStringLiteral("AboutOverlay"));
}

// May be called again once closed. Both pointers are cleared here instead of waiting for the
// widgets to be deleted, so a check that resumes in between already sees the card as closed.
void AboutDialog::Close() {
    if (overlay_) window_.Dialogs().CloseModal(overlay_);
    overlay_ = nullptr;
    row_ = nullptr;
}

// The order of the cases decides what shows: a known update comes before a failed check, so it
// stays on offer when a later check fails. "Up to date" is what remains once a check has answered
// without finding one.
void AboutDialog::RenderVersionRow() {
    StackPanel* row = row_.data();
    if (row == nullptr) return;  // closed meanwhile
    // The layout gives up each item but does not delete its widget, so both are freed. The widget
    // goes through deleteLater, which leaves it alive until control is back in the event loop.
    while (QLayoutItem* item = row->Layout()->takeAt(0)) {
        if (QWidget* old = item->widget()) old->deleteLater();
        delete item;
    }
    VersionChecks& versions = window_.Versions();
    auto* version = row->Add(RowText("Version " + VersionChecks::ShortVersion(versions.AppVersion())));
    version->setObjectName(QStringLiteral("AboutVersion"));
    row->Add(RowText(QString::fromUtf8("·")));
    if (const auto& update = versions.UpdateVersion()) {
        row->Add(StatusText(*update + " available", "TextPrimary"), Qt::AlignVCenter);
        // Without the updater the row only names the new version and offers no link.
        if (versions.UpdaterInstalled()) {
            TextBlock* link = VersionLink(QStringLiteral("Update"), "AboutUpdateLink");
            OnPointerPressed(link, [this](QObject*, QEvent* event) {
                event->accept();
                // About goes first, so the update dialog does not open together with it.
                Close();
                FireAndForget(window_.Versions().ShowUpdateDialogAsync());
            });
            row->Add(link, Qt::AlignVCenter);
        }
    } else if (versions.VersionCheckFailed()) {
        row->Add(StatusText(QStringLiteral("Couldn't check for updates"), "TextSecondary"), Qt::AlignVCenter);
        row->Add(ActionLink(QStringLiteral("Check again")), Qt::AlignVCenter);
    } else if (!versions.VersionChecked()) {
        row->Add(StatusText(QString::fromUtf8("Checking for updates…"), "TextSecondary"), Qt::AlignVCenter);
    } else {
        auto* upToDate = new StackPanel(Qt::Horizontal);
        upToDate->setObjectName(QStringLiteral("AboutUpToDate"));
        upToDate->Spacing(4);
        IconShape check = IconShape::Styled(IconGeometry::FromText("M20 6 L9 17 L4 12"), {});
        check.Stroke = ThemeManager::GetBrush("AccentGreen");
        check.StrokeThickness = 3;
        upToDate->Add(IconGeometry::Icon({check}, 12), Qt::AlignVCenter);
        upToDate->Add(StatusText(QStringLiteral("Up to date"), "AccentGreen"), Qt::AlignVCenter);
        row->Add(upToDate, Qt::AlignVCenter);
        row->Add(ActionLink(QStringLiteral("Check now")), Qt::AlignVCenter);
    }
}

TextBlock* AboutDialog::ActionLink(const QString& text) {
    TextBlock* link = VersionLink(text, "AboutCheckLink");
    OnPointerPressed(link, [this, link](QObject*, QEvent* event) {
        event->accept();
        StackPanel* row = row_.data();
        if (row == nullptr) return;
        // The link goes, so no second check starts from the row; the status before it says "Checking…".
        link->hide();
        link->deleteLater();
        QBoxLayout* layout = row->Layout();
        // Walks back from the end to the last piece that is not the link, which is the status. In
        // version, dot, status, link it skips index 3, replaces index 2 and stops, leaving the
        // version and the dot. Pieces are hidden at once because deleteLater acts only later, and
        // until then they still sit in the layout.
        for (int i = layout->count() - 1; i >= 0; --i) {
            QWidget* piece = layout->itemAt(i)->widget();
            if (piece == nullptr || piece == link) continue;
            piece->hide();
            piece->deleteLater();
            row->Add(StatusText(QString::fromUtf8("Checking…"), "TextSecondary"), Qt::AlignVCenter);
            break;
        }
        FireAndForget(CheckThenRenderAsync());
    });
    return link;
}

QCoro::Task<> AboutDialog::CheckThenRenderAsync() {
    // The check goes on after the card closed; what it renders then is dropped (the row is gone).
    const std::shared_ptr<bool> alive = alive_;
    // Remembers which card asked. If About is closed and opened again during the check, the row
    // differs and this result is left to the new card.
    const QPointer<StackPanel> row = row_;
    auto checking = window_.Versions().CheckClientVersionAsync();
    co_await checking;
    // The flag must be tested first: row_ belongs to this object and may not be read once it is
    // destroyed.
    if (!*alive || !row || row != row_) co_return;
    RenderVersionRow();
}

}  // namespace tavlin
