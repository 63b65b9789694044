#pragma once

#include <QFont>
#include <QLabel>
#include <QMargins>
#include <QString>
#include <array>
#include <optional>

#include "desktop/elements/ColorRef.h"
#include "desktop/elements/TextLineLayout.h"

namespace tavlin {

// A line of text in Inter whose colour follows a theme key at every paint.
class TextBlock : public QLabel {
    Q_OBJECT

public:
    explicit TextBlock(const QString& text = QString(), QWidget* parent = nullptr);

    TextBlock& Foreground(ColorRef colour);
    TextBlock& FontSize(double dips);
    TextBlock& Bold(bool bold = true);
    // A CSS-style weight: 400 regular, 500 medium, 600 semibold, 700 bold.
    TextBlock& Weight(int weight);
    // Ends a line that does not fit with "…" instead of widening the block.
    TextBlock& CharacterEllipsis(bool on = true);
    const ColorRef& ForegroundRef() const { return foreground_; }
    // A line too long for its box is drawn scaled down to fit it (never up), as a key figure in a
    // narrow cell is; the box may then be narrower than the text.
    TextBlock& ShrinkToFit(bool on = true);
    bool ShrinksToFit() const { return shrinkToFit_; }
    // The scale the text is drawn at now (1 unless it is shrunk).
    double TextScale() const;
    QSize minimumSizeHint() const override;
    // The label's own height for a width, kept for the last few widths asked while nothing it depends
    // on changed: a wrapping rich text lays its whole document out again at every question.
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void ApplyFont();
    // The text's width in its font, measured once per text and font.
    int NaturalWidth() const;
    // The text cut with "…" to `width`, kept for the last width asked.
    const QString& ElidedText(int width) const;
    // Whether the block draws its plain line itself the way QLabel would, from the line kept.
    bool PaintsPlainTextItself() const;

    ColorRef foreground_ = "TextPrimary";
    // A colour set on the element wins over the one of its style class, as a local value does.
    bool foregroundSet_ = false;
    bool shrinkToFit_ = false;
    double fontSize_ = 13;
    int weight_ = 400;
    bool ellipsis_ = false;

    // What a height for a width was worked out from.
    struct HeightQuestion {
        int Width = -1;
        QString Text;
        QFont Font;
        int Format = 0;
        bool Wrap = false;
        int Indent = 0;
        int Margin = 0;
        int Alignment = 0;
        QMargins Contents;
        int Dpi = 0;
        bool operator==(const HeightQuestion&) const = default;
    };
    struct HeightAnswer {
        HeightQuestion Question;
        int Height = -1;
    };
    mutable std::array<HeightAnswer, 4> heights_{};
    mutable std::size_t nextHeight_ = 0;

    // The shaped line of the text and of its cut form: a repaint at a new size draws them again
    // without shaping (a window resize repaints every block).
    mutable TextLineLayout lines_;
    TextLineLayout elidedLines_;
    struct Elision {
        QString Text;
        QFont Font;
        int Width = 0;
        QString Result;
    };
    mutable std::optional<Elision> elision_;
};

}  // namespace tavlin
