/*
 * Builds a round coin icon that starts as a coloured disc with a letter and changes to a logo if
 * one can be loaded. Create stacks both widgets in a fixed-size panel with the logo hidden, then
 * starts a coroutine that asks the icon service for image bytes. When these decode, the coroutine
 * hands the image to the logo, shows it and hides the disc; otherwise the disc stays. Colour and
 * letter are derived from the symbol alone, so the same symbol looks the same each time.
 */
#include "desktop/controls/CoinIconView.h"

#include <QCoro/QCoroTask>
#include <QFont>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>
#include <array>
#include <cmath>
#include <cstdint>

#include "client_core/icons/ICoinIconService.h"

namespace tavlin {

namespace {

const std::array<QColor, 10>& Palette() {
    static const std::array<QColor, 10> palette{QColor(QStringLiteral("#5C6BC0")), QColor(QStringLiteral("#26A69A")),
                                                QColor(QStringLiteral("#EF5350")), QColor(QStringLiteral("#AB47BC")),
                                                QColor(QStringLiteral("#FFA726")), QColor(QStringLiteral("#42A5F5")),
                                                QColor(QStringLiteral("#66BB6A")), QColor(QStringLiteral("#EC407A")),
                                                QColor(QStringLiteral("#789262")), QColor(QStringLiteral("#8D6E63"))};
    return palette;
}

class CoinDisc : public QWidget {
public:
    CoinDisc(QColor colour, QString letter, double size, QWidget* parent)
        : QWidget(parent), colour_(colour), letter_(std::move(letter)), size_(size) {
        setObjectName(QStringLiteral("CoinDisc"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour_);
        painter.drawEllipse(QRectF(0, 0, size_, size_));
        QFont font(QStringLiteral("Inter"));
        // Pixel sizes are whole numbers; a point size keeps the fraction (11.04 px at 24).
        const double dpi = std::max(1, painter.device()->logicalDpiY());
        font.setPointSizeF(CoinIconView::LetterPixelSize(size_) * 72.0 / dpi);
        font.setWeight(QFont::Bold);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(0, 0, size_, size_), Qt::AlignCenter, letter_);
    }

private:
    QColor colour_;
    QString letter_;
    double size_;
};

class CoinLogo : public QWidget {
public:
    CoinLogo(double size, QWidget* parent) : QWidget(parent), size_(size) { setObjectName(QStringLiteral("CoinLogo")); }

    void SetImage(QImage image) {
        image_ = std::move(image);
        update();
    }
    const QImage& Image() const { return image_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The circular clip gives the logo the same outline as the disc it replaces, whatever the
        // shape of the image.
        QPainterPath clip;
        clip.addEllipse(QRectF(0, 0, size_, size_));
        painter.setClipPath(clip);
        painter.drawImage(QRectF(0, 0, size_, size_), image_);
    }

private:
    QImage image_;
    double size_;
};

// The panel may be gone when the answer arrives (a list row rebuilt meanwhile): it is only touched
// through a guarded pointer. Failures keep the disc; nothing is worth telling the user about.
QCoro::Task<void> LoadCoinIconAsync(QString symbol, ICoinIconService* icons, QPointer<QWidget> panel) {
    try {
        auto request = icons->GetIconAsync(symbol);
        const std::optional<QByteArray> bytes = co_await request;
        // The panel is tested after the await, since it can be destroyed while the request is
        // pending; there is no further suspension below, so one test is enough.
        if (!bytes || bytes->isEmpty() || panel.isNull()) co_return;
        QImage image;
        if (!image.loadFromData(*bytes)) co_return;
        // CoinLogo has no Q_OBJECT of its own, so the object name is what tells the two children
        // apart. Renaming either in its constructor breaks this lookup and the logo would not
        // appear.
        auto* logo = panel->findChild<CoinLogo*>(QStringLiteral("CoinLogo"), Qt::FindDirectChildrenOnly);
        auto* disc = panel->findChild<QWidget*>(QStringLiteral("CoinDisc"), Qt::FindDirectChildrenOnly);
        if (logo == nullptr || disc == nullptr) co_return;
        logo->SetImage(std::move(image));
        logo->show();
        disc->hide();
    } catch (...) {  // NOLINT(bugprone-empty-catch): a failed logo load leaves the letter disc.
    }
}

}  // namespace

QColor CoinIconView::ColorFor(const QString& text) {
    std::uint32_t h = 0;
    // Unsigned arithmetic, so long texts wrap around in a defined way. "BTC" goes 66, 2130, 66097,
    // and the remainder 7 picks #EC407A; an empty text gives 0, the first colour.
    for (const QChar c : text) h = h * 31U + c.unicode();
    return Palette()[h % 10U];
}

double CoinIconView::LetterPixelSize(double size) { return 0.46 * size; }

QString CoinIconView::LetterFor(const std::optional<QString>& symbol) {
    if (!symbol) return QStringLiteral("?");
    const QString trimmed = symbol->trimmed();
    if (trimmed.isEmpty()) return QStringLiteral("?");
    // The first character, with its pair when it lies outside the basic plane.
    const qsizetype length = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1;
    // Upper-casing comes after the cut, so a surrogate pair is converted as one character.
    return trimmed.left(length).toUpper();
}

QWidget* CoinIconView::Create(const std::optional<QString>& symbol, double size, ICoinIconService* icons,
                              QWidget* parent) {
    // The widget needs whole pixels, and at least one, even when the size rounds to 0.
    const int side = std::max(1, static_cast<int>(std::lround(size)));
    auto* panel = new QWidget(parent);
    panel->setFixedSize(side, side);
    // A missing symbol is hashed as "?", the same text that LetterFor shows for it.
    auto* disc = new CoinDisc(ColorFor(symbol.value_or(QStringLiteral("?"))), LetterFor(symbol), size, panel);
    disc->setGeometry(0, 0, side, side);
    auto* logo = new CoinLogo(size, panel);
    logo->setGeometry(0, 0, side, side);
    // Hidden until an image arrives; it then lies above the disc.
    logo->hide();
    logo->raise();
    if (icons != nullptr && symbol && !symbol->trimmed().isEmpty()) {
        // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
        // its handle. It may reach the lookup of the children before Create returns, so both must
        // exist by now.
        LoadCoinIconAsync(*symbol, icons, QPointer<QWidget>(panel));
    }
    return panel;
}

}  // namespace tavlin
