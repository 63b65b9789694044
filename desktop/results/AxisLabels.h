#pragma once

#include <QRectF>
#include <QString>
#include <vector>

namespace tavlin {

// The value labels of a results chart's axis column, placed so that each fits the column and none
// runs into another.
class AxisLabels {
public:
    struct Wanted {
        double CentreY = 0;  // where the label's value lies
        QString Text;
    };
    struct Placed {
        QString Text;
        QRectF Box;  // the text's layout box
    };
    struct Column {
        double Left = 0;
        double Width = 0;  // room for the text from Left
        double Top = 0;    // the band the boxes are kept in
        double Bottom = 0;
    };

    // Each text at the column's left, vertically centred on its value and kept inside the band (a band
    // lower than the text keeps it at the top). The font shrinks from `fontSize` until the widest text
    // fits the column's width. Going up from the lowest, a label whose box would touch the last one kept
    // is left out.
    static AxisLabels Place(const std::vector<Wanted>& wanted, const Column& column, double fontSize);

    double FontSize() const { return fontSize_; }
    const std::vector<Placed>& Labels() const { return labels_; }

private:
    double fontSize_ = 0;
    std::vector<Placed> labels_;
};

}  // namespace tavlin
