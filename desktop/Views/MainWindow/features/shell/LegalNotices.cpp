/*
 * Shows the legal notices as a link and a card. A press on the link runs the caller's callback and
 * then ShowLegalNotices, which reads the resource, splits its text at blank lines and hands the
 * paragraphs to a dialog whose body is a ParagraphList over a string list model. ParagraphDelegate
 * measures and paints with one font and one set of flags, so the height reserved for a paragraph
 * matches its drawn text. A failed read takes the same path: the fallback sentence becomes the
 * single paragraph.
 */
#include "desktop/Views/MainWindow/features/shell/LegalNotices.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFile>
#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QStringConverter>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTextStream>

#include "client_core/async/FireAndForget.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/shell/DialogKit.h"
#include "desktop/Views/MainWindow/features/shell/UiKit.h"
#include "desktop/app/AppAssets.h"
#include "desktop/elements/PointerHooks.h"
#include "desktop/elements/TextBlock.h"
#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/ThemeManager.h"

namespace tavlin {

namespace {

constexpr double ParagraphFontSize = 11;
constexpr double RightMargin = 12;
constexpr double BottomMargin = 10;

QFont ParagraphFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Menlo"), QStringLiteral("Consolas"), QStringLiteral("monospace")});
    font.setStyleHint(QFont::Monospace);
    // The size is clamped to 1 because Qt rejects a pixel size of zero or less, which a very small
    // interface scale could round to.
    font.setPixelSize(std::max(1, InterfaceScale::ToPixelsRounded(ParagraphFontSize)));
    return font;
}

// One paragraph: wrapped monospace text with the right and bottom margins; a selected one on the hover
// wash. Sizes are asked only of the paragraphs the list lays out.
class ParagraphDelegate : public QStyledItemDelegate {
public:
    // The view is both the parent, which deletes the delegate, and the source of the viewport
    // width. The font is built once here, so a delegate keeps the scale that was in force when its
    // list was created.
    explicit ParagraphDelegate(QAbstractItemView* view)
        : QStyledItemDelegate(view), view_(view), font_(ParagraphFont()) {}

    // As wide as the list's viewport; as high as the wrapped text and the bottom margin.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const int full = view_->viewport()->width();
        const int width = std::max(1, full - InterfaceScale::ToPixelsRounded(RightMargin));
        // The height of 1 << 20 stands for "no limit", so the wrap width alone decides the result.
        // At scale 1 a 600 pixel viewport leaves 588 for the text; if that wraps to 30 pixels, the
        // item becomes 600 by 40.
        const QRect bounds = QFontMetrics(font_).boundingRect(QRect(0, 0, width, 1 << 20), Flags(),
                                                              index.data(Qt::DisplayRole).toString());
        return {full, bounds.height() + InterfaceScale::ToPixelsRounded(BottomMargin)};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        // Takes off the same margins that sizeHint added, so a 600 by 40 item draws its text in
        // 588 by 30. The selection wash fills this smaller rectangle too, leaving the gap between
        // selected paragraphs unpainted.
        QRect text = option.rect.adjusted(0, 0, -InterfaceScale::ToPixelsRounded(RightMargin),
                                          -InterfaceScale::ToPixelsRounded(BottomMargin));
        if (option.state & QStyle::State_Selected) painter->fillRect(text, ThemeManager::GetColor("BrandHoverWash"));
        painter->setFont(font_);
        painter->setPen(ThemeManager::GetColor("TextSecondary"));
        painter->drawText(text, Flags(), index.data(Qt::DisplayRole).toString());
        painter->restore();
    }

private:
    // Shared by sizeHint and paint: different flags would wrap the text differently and cut it off
    // or leave empty space.
    static int Flags() { return Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap; }
    QAbstractItemView* view_;
    QFont font_;
};

// The list of paragraphs: laid out in batches as it scrolls, paragraphs selectable (with Shift and
// Ctrl), the selection copied as text with the copy keys.
class ParagraphList : public QListView {
public:
    ParagraphList() {
        setObjectName(QStringLiteral("LegalNoticesList"));
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        // Adjust lays the items out again when the view is resized, which the delegate needs
        // because its heights depend on the viewport width.
        setResizeMode(QListView::Adjust);
        setLayoutMode(QListView::Batched);
        setBatchSize(40);
        setWordWrap(true);
        setItemDelegate(new ParagraphDelegate(this));
        setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
        viewport()->setAutoFillBackground(false);
    }

    // Needs a model to be set first, since the selection model comes with it. The blank line
    // between the joined paragraphs restores the separator that SplitParagraphs removed.
    QString SelectedText() const {
        QModelIndexList chosen = selectionModel()->selectedIndexes();
        // The selection model gives indexes in no promised order. Picking row 5 and then row 2
        // must still copy row 2 first, as in the document.
        std::sort(chosen.begin(), chosen.end(),
                  [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
        QStringList texts;
        for (const QModelIndex& index : chosen) texts << index.data(Qt::DisplayRole).toString();
        return texts.join(QStringLiteral("\n\n"));
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->matches(QKeySequence::Copy)) {
            QApplication::clipboard()->setText(SelectedText());
            event->accept();
            return;
        }
        // Escape belongs to the card.
        if (event->key() == Qt::Key_Escape) {
            // An ignored key event passes on to the parent widget, which is how Escape gets from
            // the focused list to the card around it.
            event->ignore();
            return;
        }
        QListView::keyPressEvent(event);
    }
};

}  // namespace

LegalNotices::LegalNotices(MainWindow& window, QString resource)
    : window_(window),
      resource_(resource.isEmpty() ? QString::fromLatin1(LegalNoticesResource) : std::move(resource)) {}

// The link is returned without a parent, so the caller has to place it in a layout. Its press
// handler holds `this`, so this object must live as long as the link can be pressed.
TextBlock* LegalNotices::LegalNoticesLink(std::function<void()> beforeOpening) {
    auto* link = new TextBlock(QStringLiteral("Legal Notices"));
    link->setObjectName(QStringLiteral("LegalNoticesLink"));
    link->Foreground("TextSecondary").FontSize(11);
    link->setAlignment(Qt::AlignHCenter);
    link->setContentsMargins(0, InterfaceScale::ToPixelsRounded(4), 0, 0);
    Clickable(link);
    UiKit::UnderlineOnHover(link);
    OnPointerPressed(link, [this, beforeOpening = std::move(beforeOpening)](QObject*, QEvent* event) {
        event->accept();
        if (beforeOpening) beforeOpening();
        ShowLegalNotices();
    });
    return link;
}

QString LegalNotices::ReadNotices() const {
    // Runs before the file is opened, because the default path points into the program's
    // resources.
    LoadAppAssets();
    QFile file(resource_);
    if (!file.open(QIODevice::ReadOnly)) return QString::fromUtf8(Unavailable);
    QTextStream stream(&file);
    stream.setEncoding(QStringConverter::Utf8);
    stream.setAutoDetectUnicode(true);  // a byte-order mark is read as such
    QString text = stream.readAll();
    // A decoding or read error replaces the whole text, so a partly read document is not shown as
    // if it were complete. An empty file is no error: it gives an empty text and later an empty
    // list.
    if (stream.status() != QTextStream::Ok) return QString::fromUtf8(Unavailable);
    return text;
}

QStringList LegalNotices::SplitParagraphs(const QString& text) {
    QString normalised = text;
    // Done before the split, since a blank line in a CRLF file is "\r\n\r\n" and holds no "\n\n".
    // With it, "a\r\n\r\nb" gives "a" and "b"; four line feeds in a row give an empty piece, which
    // the loop drops.
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList paragraphs;
    for (const QString& piece : normalised.split(QStringLiteral("\n\n"))) {
        if (!piece.isEmpty()) paragraphs << piece;
    }
    return paragraphs;
}

void LegalNotices::ShowLegalNotices() {
    const QStringList paragraphs = SplitParagraphs(ReadNotices());
    // The paragraphs are captured by value because the card is built through an asynchronous call
    // that may outlive this function's locals. The model is a child of the list and is deleted
    // with it.
    auto body = [paragraphs](const DialogKit::Action&) -> QWidget* {
        auto* list = new ParagraphList();
        auto* model = new QStringListModel(paragraphs, list);
        list->setModel(model);
        list->setFixedHeight(InterfaceScale::ToPixelsRounded(440));
        return list;
    };
    FireAndForget(window_.Dialogs().ShowSimpleCardAsync(QStringLiteral("Legal Notices"), body, 620));
}

}  // namespace tavlin
