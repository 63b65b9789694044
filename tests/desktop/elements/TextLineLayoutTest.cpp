/*
 * Compares text drawn through a kept layout with the toolkit's own drawing of it, pixel by pixel,
 * and counts how often the text is shaped anew. The first tests call TextLineLayout directly on an
 * image. The last one grabs a TextBlock and a subclass of it that paints through the toolkit, both
 * set up by the same function. The block tests depend on the process's theme, which their fixture
 * sets before and resets after each test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <string>

#include "desktop/app/ApplicationStyles.h"
#include "desktop/elements/TextBlock.h"
#include "desktop/elements/TextLineLayout.h"
#include "desktop/theme/StyleClasses.h"
#include "desktop/theme/ThemeManager.h"

namespace tavlin::testing {
namespace {

// The size is 320 by 64 in painter units, so a ratio of 2 gives 640 by 128 device pixels. The
// ratio must be set before a painter opens on the image, since the painter takes its scale from
// it. The opaque fill gives smoothed glyph edges the same ground to blend with in both pictures.
QImage Canvas(double ratio) {
    QImage image(QSize(320, 64) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(0x20, 0x20, 0x30));
    return image;
}

// Sized in pixels, not points, so the glyphs do not depend on the screen's resolution.
QFont Inter(int pixels, int weight) {
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(pixels);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

// Names one combination of the table, so that a failure deep in the nested loops can be reproduced
// on its own.
std::string Describe(const QString& text, int flags, const QRect& box, int pixels, int weight, double ratio) {
    return text.toStdString() + " flags=" + std::to_string(flags) + " box=" + std::to_string(box.width()) + "x" +
           std::to_string(box.height()) + " px=" + std::to_string(pixels) + " w=" + std::to_string(weight) +
           " ratio=" + std::to_string(ratio);
}

// The kept line draws what drawText draws, pixel for pixel: every alignment, boxes narrower and lower than
// the text (clipped), fractional painter offsets and a doubled pixel ratio, left-to-right and forced
// right-to-left, wrapped into lines (stopping below a clipping box). One layout serves the whole table,
// so each change of text, font or wrapping box must lay the text out anew.
TEST(TextLineLayoutTest, DrawsExactlyWhatDrawTextDraws) {
    // The blanks at the end and at the start of a text matter for right and centre alignment. The
    // ligature character and the Hebrew text check glyph choice and a direction that comes from
    // the text itself, without a flag.
    const QString texts[] = {QStringLiteral("Results"),
                             QStringLiteral("+12.34%"),
                             QString::fromUtf8("BTCUSDT · 1h"),
                             QStringLiteral("Show Me Around "),
                             QStringLiteral(" lead"),
                             QString::fromUtf8("−0.5 ﬁ WAVE Ty"),
                             QStringLiteral("Total trades 42 over three years of candles"),
                             QString::fromUtf8("שלום עולם"),
                             QStringLiteral("Run a backtest to see the equity curve, the trades and the key "
                                            "figures of the strategy here. ")};
    // Qt::AlignVCenter alone names no horizontal side, so the toolkit's default side is compared
    // as well. The entries with Qt::TextDontClip may paint outside their box, and the wrapped ones
    // are checked both with and without clipping.
    const int aligns[] = {Qt::AlignLeft | Qt::AlignVCenter,
                          Qt::AlignCenter,
                          Qt::AlignRight | Qt::AlignVCenter,
                          Qt::AlignLeft | Qt::AlignTop,
                          Qt::AlignRight | Qt::AlignBottom,
                          Qt::AlignVCenter,
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextForceRightToLeft,
                          Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip,
                          Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                          Qt::AlignRight | Qt::AlignVCenter | Qt::TextWordWrap,
                          Qt::AlignCenter | Qt::TextWordWrap | Qt::TextDontClip};
    // The boxes all lie inside the 320 by 64 canvas. Two of them, 14 and 17 high, are lower than
    // the 22 pixel font, so clipping from above and below is covered.
    const QRect boxes[] = {{3, 5, 40, 14}, {3, 5, 133, 17}, {0, 2, 300, 25}, {2, 1, 180, 58}};
    TextLineLayout line;
    for (const double ratio : {1.0, 2.0}) {
        for (const int pixels : {11, 13, 22}) {
            for (const int weight : {400, 600}) {
                for (const QString& text : texts) {
                    for (const int flags : aligns) {
                        for (const QRect& box : boxes) {
                            SCOPED_TRACE(Describe(text, flags, box, pixels, weight, ratio));
                            // Only combinations that Handles accepts are promised to match, so a
                            // refusal here stops the test before any picture is compared.
                            ASSERT_TRUE(TextLineLayout::Handles(text, flags));
                            QImage expected = Canvas(ratio);
                            QImage drawn = Canvas(ratio);
                            // Each picture gets a painter of its own that ends with the loop body,
                            // so the drawing is complete before the images are compared.
                            for (QImage* image : {&expected, &drawn}) {
                                QPainter painter(image);
                                // At ratio 1 both offsets fall between pixels. At ratio 2 they
                                // become 1 and 2.5 device pixels, so the vertical one is still
                                // fractional.
                                painter.translate(0.5, 1.25);
                                painter.setFont(Inter(pixels, weight));
                                painter.setPen(QColor(230, 230, 240));
                                if (image == &expected) {
                                    painter.drawText(box, flags, text);
                                } else {
                                    line.Draw(painter, box, flags, text);
                                }
                            }
                            // The comparison has no tolerance. An assert rather than an expect
                            // ends the run at the first mismatch, as the table has 4752
                            // combinations and one mistake could fail a great many of them.
                            ASSERT_EQ(drawn, expected);
                        }
                    }
                }
            }
        }
    }
}

TEST(TextLineLayoutTest, ShapesOnceWhateverTheBoxAndAgainWhenTextOrFontChange) {
    QImage image = Canvas(1);
    QPainter painter(&image);
    painter.setFont(Inter(13, 400));
    TextLineLayout line;
    // The widths run from 40 to 287, which makes twenty draws of the same text in the same font.
    // An unwrapped line only moves with its box, so they share one shaping.
    for (int width = 40; width < 300; width += 13) {
        line.Draw(painter, QRect(0, 0, width, 20), Qt::AlignCenter, QStringLiteral("Results"));
    }
    EXPECT_EQ(line.Shapings(), 1);
    // Shapings is a running total, so each step from here on changes one thing that matters and
    // expects exactly one more.
    line.Draw(painter, QRect(0, 0, 100, 20), Qt::AlignCenter, QStringLiteral("Trades"));
    EXPECT_EQ(line.Shapings(), 2);
    // Only the weight differs from the previous draw, so comparing text or pixel size alone would
    // miss the change.
    painter.setFont(Inter(13, 600));
    line.Draw(painter, QRect(0, 0, 100, 20), Qt::AlignCenter, QStringLiteral("Trades"));
    EXPECT_EQ(line.Shapings(), 3);
    // The box is wider too, but the loop above has shown that width costs an unwrapped line
    // nothing, so the new shaping comes from the forced direction.
    line.Draw(painter, QRect(0, 0, 120, 20), Qt::AlignCenter | Qt::TextForceRightToLeft, QStringLiteral("Trades"));
    EXPECT_EQ(line.Shapings(), 4);
    // A wrapped text is laid out again for a box of another width or height, not for one moved.
    const QString lead = QStringLiteral("Run a backtest to see the equity curve here");
    // The first wrapped draw brings the fifth shaping. The second has the same 120 by 40 box moved
    // by 9 and 3, and must reuse it.
    line.Draw(painter, QRect(0, 0, 120, 40), Qt::AlignLeft | Qt::TextWordWrap, lead);
    line.Draw(painter, QRect(9, 3, 120, 40), Qt::AlignLeft | Qt::TextWordWrap, lead);
    EXPECT_EQ(line.Shapings(), 5);
    line.Draw(painter, QRect(0, 0, 150, 40), Qt::AlignLeft | Qt::TextWordWrap, lead);
    EXPECT_EQ(line.Shapings(), 6);
    // Height counts for wrapped text because line breaking stops below a clipping box: a box 60
    // high may need lines that were left out at 40.
    line.Draw(painter, QRect(0, 0, 150, 60), Qt::AlignLeft | Qt::TextWordWrap, lead);
    EXPECT_EQ(line.Shapings(), 7);
    // The measured width follows the text and the font.
    const QFont regular = Inter(13, 400);
    // The expected width is measured against the same image, so both sides use the metrics of one
    // device. The next two checks change first only the text and then only the font, so a width
    // kept from the call before would fail.
    EXPECT_EQ(line.Advance(QStringLiteral("Results"), regular, &image),
              QFontMetrics(regular, &image).horizontalAdvance(QStringLiteral("Results")));
    EXPECT_EQ(line.Advance(QStringLiteral("Results and more"), regular, &image),
              QFontMetrics(regular, &image).horizontalAdvance(QStringLiteral("Results and more")));
    const QFont large = Inter(22, 700);
    EXPECT_EQ(line.Advance(QStringLiteral("Results and more"), large, &image),
              QFontMetrics(large, &image).horizontalAdvance(QStringLiteral("Results and more")));
}

TEST(TextLineLayoutTest, LeavesTextsOfSeveralLinesTabsAndMnemonicsToDrawText) {
    EXPECT_TRUE(TextLineLayout::Handles(QStringLiteral("Net profit"), Qt::AlignLeft | Qt::AlignVCenter));
    // An empty text is accepted, so callers need no check of their own before drawing.
    EXPECT_TRUE(TextLineLayout::Handles(QString(), Qt::AlignLeft));
    // Each of these holds a character that drawText may treat specially: a line break of some
    // kind, a tab or an ampersand. The ampersand is refused even though no mnemonic flag is given.
    for (const QString& text : {QStringLiteral("two\nlines"), QStringLiteral("a\ttab"), QStringLiteral("&Save"),
                                QStringLiteral("line\r"), QString(QChar::LineSeparator)}) {
        EXPECT_FALSE(TextLineLayout::Handles(text, Qt::AlignLeft)) << text.toStdString();
    }
    EXPECT_TRUE(TextLineLayout::Handles(QStringLiteral("Net profit"), Qt::AlignLeft | Qt::TextWordWrap));
    // The casts to int are needed because the enumerators belong to different enums, while the
    // list needs one element type. Each flag is tried by itself, so a failure names the one that
    // was let through.
    for (const int flags :
         {int(Qt::TextWrapAnywhere), int(Qt::TextShowMnemonic), int(Qt::TextHideMnemonic), int(Qt::TextExpandTabs),
          int(Qt::AlignJustify), int(Qt::TextJustificationForced), int(Qt::TextIncludeTrailingSpaces)}) {
        EXPECT_FALSE(TextLineLayout::Handles(QStringLiteral("Net profit"), flags | Qt::AlignLeft)) << flags;
    }
}

// The toolkit's own painting of a label, for comparison: the palette the block gave itself is copied in.
class ToolkitPaintedBlock : public TextBlock {
public:
    using TextBlock::TextBlock;
    // Selects which toolkit call serves as the reference: the label's own paint, the style's item
    // text, or a plain drawText of the shortened text.
    enum class Path { Label, ItemText, Elided };
    Path Reference = Path::Label;

protected:
    void paintEvent(QPaintEvent* event) override {
        if (Reference == Path::Label) {
            // Calls QLabel directly and so passes over TextBlock's own painting, which is what is
            // under test.
            QLabel::paintEvent(event);
            return;
        }
        // Opened only after the label path has returned, because QLabel opens a painter itself and
        // a widget can have just one active at a time.
        QPainter painter(this);
        if (Reference == Path::Elided) {
            painter.setPen(palette().color(QPalette::WindowText));
            // The text is cut to the contents width with the widget's own font metrics. A text
            // that fits comes back unchanged, so this path also holds for a wide box.
            painter.drawText(contentsRect(), static_cast<int>(alignment()),
                             fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width()));
            return;
        }
        style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment()), palette(), isEnabled(), text(),
                              QPalette::WindowText);
    }
};

class TextBlockPaintTest : public ::testing::Test {
protected:
    void SetUp() override {
        ApplicationStyles::Install(*qApp);
        ThemeManager::ResetToDefaults();
        ThemeManager::ApplyTheme("Dark", "#0077EE");
    }
    void TearDown() override { ThemeManager::ResetToDefaults(); }
};

// The cases fill this struct by position, so a new field belongs at the end, with a default.
// Anywhere else it would shift the values of the longer entries.
struct BlockCase {
    const char* Name;
    QString Text;
    Qt::Alignment Alignment;
    QSize Size;
    int Margin = 0;
    bool Ellipsis = false;
    const char* StyleClass = nullptr;
    const char* Foreground = nullptr;
    bool Disabled = false;
    ToolkitPaintedBlock::Path Reference = ToolkitPaintedBlock::Path::Label;
    bool Wrap = false;
    // Set on the parent and not on the block, since a style sheet reaches the children of the
    // widget that holds it.
    const char* ParentSheet = nullptr;
};

// Run on the block and on its reference alike, so that a difference between the pictures can come
// only from how they paint.
void Configure(TextBlock& block, const BlockCase& c) {
    block.setText(c.Text);
    block.setAlignment(c.Alignment);
    block.setMargin(c.Margin);
    block.setWordWrap(c.Wrap);
    block.FontSize(13).Weight(500);
    if (c.Ellipsis) block.CharacterEllipsis();
    if (c.StyleClass != nullptr) StyleClasses::Add(&block, QString::fromLatin1(c.StyleClass));
    if (c.Foreground != nullptr) block.Foreground(c.Foreground);
    block.setEnabled(!c.Disabled);
    block.resize(c.Size);
    // The widgets are never shown, so polishing is asked for here. It has to be over before a
    // palette is copied into the reference, or it could still change that palette.
    block.ensurePolished();
}

// A block paints what the toolkit paints for it, on every way through its paint: a plain label at
// several alignments and margins (the kept line), a right-to-left text, a wrapped one, a classed block with a colour of
// its own (the style's item text), a cut line, a container's style sheet without colours, and the
// cases left to the toolkit (a container's sheet that colours labels, rich text, a disabled block). Each is painted at
// two sizes and after a change of text and colour, so a kept line never shows a text or colour that is gone.
TEST_F(TextBlockPaintTest, PaintsWhatTheToolkitPaintsOnEveryPath) {
    using Path = ToolkitPaintedBlock::Path;
    const BlockCase cases[] = {
        {"left", QStringLiteral("Net profit"), Qt::AlignLeft | Qt::AlignVCenter, {120, 20}},
        {"centre", QStringLiteral("Results"), Qt::AlignCenter, {90, 17}},
        {"right bottom margin", QStringLiteral("+12.34%"), Qt::AlignRight | Qt::AlignBottom, {100, 30}, 3},
        {"default alignment", QString::fromUtf8("BTCUSDT · 1h"), {}, {60, 14}},
        {"right to left", QString::fromUtf8("שלום עולם"), Qt::AlignLeft | Qt::AlignVCenter, {120, 20}},
        {"classed own colour",
         QStringLiteral("12.5"),
         Qt::AlignLeft | Qt::AlignVCenter,
         {80, 28},
         0,
         false,
         "kpiValue",
         "Amber",
         false,
         Path::ItemText},
        {"cut",
         QStringLiteral("A strategy name far too long for its box"),
         Qt::AlignLeft | Qt::AlignVCenter,
         {90, 18},
         0,
         true,
         nullptr,
         nullptr,
         false,
         Path::Elided},
        {"wrapped",
         QStringLiteral("Run a backtest to see the equity curve and the trades here."),
         Qt::AlignLeft | Qt::AlignTop,
         {150, 40},
         0,
         false,
         nullptr,
         nullptr,
         false,
         Path::Label,
         true},
        {"container sheet without colours",
         QStringLiteral("Net profit"),
         Qt::AlignLeft | Qt::AlignVCenter,
         {120, 20},
         0,
         false,
         nullptr,
         nullptr,
         false,
         Path::Label,
         false,
         "QScrollArea { background: transparent; border-color: #102030; }"},
        {"container sheet colouring labels",
         QStringLiteral("Net profit"),
         Qt::AlignLeft | Qt::AlignVCenter,
         {120, 20},
         0,
         false,
         nullptr,
         nullptr,
         false,
         Path::Label,
         false,
         "QLabel { color: #ff3040; }"},
        {"rich", QStringLiteral("<b>bold</b> text"), Qt::AlignLeft | Qt::AlignVCenter, {120, 20}},
        {"disabled",
         QStringLiteral("Not now"),
         Qt::AlignLeft | Qt::AlignVCenter,
         {120, 20},
         0,
         false,
         nullptr,
         nullptr,
         true},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Declared before the blocks, so the blocks are destroyed first. The other way round, a
        // parent would delete children that live on the stack.
        QWidget blockParent;
        QWidget referenceParent;
        if (c.ParentSheet != nullptr) {
            blockParent.setStyleSheet(QString::fromLatin1(c.ParentSheet));
            referenceParent.setStyleSheet(QString::fromLatin1(c.ParentSheet));
        }
        TextBlock block(QString(), &blockParent);
        ToolkitPaintedBlock reference(QString(), &referenceParent);
        reference.Reference = c.Reference;
        Configure(block, c);
        Configure(reference, c);
        const auto compare = [&](const char* step) {
            SCOPED_TRACE(step);
            // The block is grabbed before its palette is read, so that a colour it sets while
            // painting also reaches the reference.
            const QImage painted = block.grab().toImage();
            reference.setPalette(block.palette());
            EXPECT_EQ(painted, reference.grab().toImage());
        };
        compare("first paint");
        // A 120 by 20 case becomes 157 by 23: aligned text has to move, and cut or wrapped text
        // has to be fitted to the new width.
        block.resize(c.Size + QSize(37, 3));
        reference.resize(c.Size + QSize(37, 3));
        compare("wider");
        block.setText(c.Text + QStringLiteral(" 2"));
        reference.setText(c.Text + QStringLiteral(" 2"));
        // Only the block gets the new colour. The reference receives it through the palette copied
        // in the comparison.
        block.Foreground("TextSecondary");
        compare("new text and colour");
        block.FontSize(15);
        reference.FontSize(15);
        compare("new font");
    }
}

}  // namespace
}  // namespace tavlin::testing
