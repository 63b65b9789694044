/*
 * Turns path notation into a QPainterPath. Parse takes one command letter at a time from Reader,
 * then reads coordinate groups for as long as numbers follow, tracking the current point itself
 * because H, V and A depend on it. Arcs go through AppendArc, which replaces them with cubic
 * curves. Malformed text ends in an exception and no partial path is returned.
 */
#include "desktop/theme/PathText.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <numbers>
#include <string>

#include "core/errors/Errors.h"

namespace tavlin::PathText {

namespace {

// A cursor over text it does not own, so the text must outlive the reader. Failed reads leave pos_
// at the offending character, which is the position Fail reports.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    [[noreturn]] void Fail(const std::string& what) const {
        throw ArgumentError("The path text is not valid at position " + std::to_string(pos_) + ": " + what + ".");
    }

    void SkipSeparators() {
        // The cast matters because isspace is undefined for negative char values.
        while (pos_ < text_.size() && (std::isspace(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == ',')) {
            ++pos_;
        }
    }
    bool AtEnd() {
        SkipSeparators();
        return pos_ >= text_.size();
    }
    bool NextIsNumber() {
        SkipSeparators();
        if (pos_ >= text_.size()) {
            return false;
        }
        const char c = text_[pos_];
        return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.';
    }
    char Command() {
        SkipSeparators();
        // Reads without a bounds check, so the caller must have seen AtEnd return false first, as
        // Parse does.
        const char c = text_[pos_];
        if (std::string_view("MLHVCQAZ").find(c) == std::string_view::npos) {
            Fail(std::string("unknown command '") + c + "'");
        }
        ++pos_;
        return c;
    }
    double Number() {
        if (!NextIsNumber()) {
            Fail("a number is missing");
        }
        const char* begin = text_.data() + pos_;
        // from_chars rejects a leading plus sign, so it is stepped over here.
        if (*begin == '+') {
            ++begin;
        }
        double value = 0;
        const auto [ptr, ec] = std::from_chars(begin, text_.data() + text_.size(), value);
        // The finite check is needed because from_chars accepts "-inf", which passes NextIsNumber
        // through its minus sign.
        if (ec != std::errc() || !std::isfinite(value)) {
            Fail("a number does not parse");
        }
        // Continues where the number stopped, so "10-5" reads as 10 and then -5 without a
        // separator.
        pos_ = static_cast<std::size_t>(ptr - text_.data());
        return value;
    }
    // Arc flags are single digits and may be written without separators ("A1 1 0 11 5 5").
    bool Flag() {
        SkipSeparators();
        if (pos_ >= text_.size() || (text_[pos_] != '0' && text_[pos_] != '1')) {
            Fail("an arc flag must be 0 or 1");
        }
        // Takes one character only: in "015" the flags are 0 and 1, and 5 is left for the next
        // number.
        return text_[pos_++] == '1';
    }
    QPointF Point() {
        const double x = Number();
        const double y = Number();
        return {x, y};
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// Signed angle from u to v, built from their cross and dot products. Turning from (1, 0) to (0, 1)
// gives plus a quarter turn, and the vectors need not have unit length.
double AngleBetween(double ux, double uy, double vx, double vy) {
    const double angle = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    return angle;
}

}  // namespace

// The path must already stand at `from`, because nothing here moves it there. Equal end points add
// nothing, and a zero radius gives a straight line. For example, radii 40 from (20, 62) to (100,
// 62) with sweep set give the centre (60, 62) and two pieces that meet at (60, 22).
void AppendArc(QPainterPath& path, QPointF from, double rx, double ry, double rotationDegrees, bool largeArc,
               bool sweep, QPointF to) {
    rx = std::abs(rx);
    ry = std::abs(ry);
    if (from == to) {
        return;
    }
    if (rx == 0 || ry == 0) {
        path.lineTo(to);
        return;
    }
    // Endpoint to centre form, then at most quarter-turn cubic pieces.
    const double phi = rotationDegrees * std::numbers::pi / 180.0;
    const double cosPhi = std::cos(phi);
    const double sinPhi = std::sin(phi);
    const double dx = (from.x() - to.x()) / 2;
    const double dy = (from.y() - to.y()) / 2;
    const double x1 = cosPhi * dx + sinPhi * dy;
    const double y1 = -sinPhi * dx + cosPhi * dy;
    const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    // Radii too small to span the end points grow by one common factor, which keeps their
    // proportion. End points 10 apart with radii 1 give lambda 25, so both radii become 5.
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // Rounding can leave num slightly below zero when the radii only just reach, and the square
    // root would then be NaN.
    double coef = den == 0 ? 0 : std::sqrt(std::max(0.0, num / den));
    // Two centres fit the same end points and radii; the sign of coef picks the one the flags ask
    // for.
    if (largeArc == sweep) {
        coef = -coef;
    }
    const double cx1 = coef * rx * y1 / ry;
    const double cy1 = -coef * ry * x1 / rx;
    const double cx = cosPhi * cx1 - sinPhi * cy1 + (from.x() + to.x()) / 2;
    const double cy = sinPhi * cx1 + cosPhi * cy1 + (from.y() + to.y()) / 2;
    const double ux = (x1 - cx1) / rx;
    const double uy = (y1 - cy1) / ry;
    const double vx = (-x1 - cx1) / rx;
    const double vy = (-y1 - cy1) / ry;
    const double theta1 = AngleBetween(1, 0, ux, uy);
    double delta = AngleBetween(ux, uy, vx, vy);
    // The raw angle is the shorter way round. A full turn is added or taken so that its sign
    // matches sweep: minus a quarter turn with sweep set becomes plus three quarters.
    if (!sweep && delta > 0) {
        delta -= 2 * std::numbers::pi;
    } else if (sweep && delta < 0) {
        delta += 2 * std::numbers::pi;
    }
    // The small tolerance keeps a half turn at two pieces when rounding puts it just above pi.
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::abs(delta) / (std::numbers::pi / 2) - 1e-9)));
    const double step = delta / pieces;
    // Length of the control arms relative to the derivative, about 0.552 for a quarter turn. A
    // negative step makes k negative, so the same formula serves both directions.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    const auto pointAt = [&](double t) {
        const double ex = rx * std::cos(t);
        const double ey = ry * std::sin(t);
        return QPointF(cx + cosPhi * ex - sinPhi * ey, cy + sinPhi * ex + cosPhi * ey);
    };
    const auto derivativeAt = [&](double t) {
        const double ex = -rx * std::sin(t);
        const double ey = ry * std::cos(t);
        return QPointF(cosPhi * ex - sinPhi * ey, sinPhi * ex + cosPhi * ey);
    };
    double t = theta1;
    for (int i = 0; i < pieces; ++i) {
        const double t2 = t + step;
        const QPointF p1 = pointAt(t);
        // The last piece ends on `to` itself, so rounding leaves no gap before the next segment.
        const QPointF p2 = i == pieces - 1 ? to : pointAt(t2);
        path.cubicTo(p1 + derivativeAt(t) * k, p2 - derivativeAt(t2) * k, p2);
        t = t2;
    }
}

// Empty text gives an empty path. Lower-case letters are refused as unknown commands.
QPainterPath Parse(std::string_view text) {
    Reader reader(text);
    QPainterPath path;
    QPointF current;
    QPointF start;
    bool hasPoint = false;
    while (!reader.AtEnd()) {
        const char command = reader.Command();
        if (command != 'M' && !hasPoint) {
            reader.Fail("a path must begin with M");
        }
        switch (command) {
            case 'Z':
                path.closeSubpath();
                // H and V keep one coordinate of the current point, so after a close they must
                // start from the subpath's beginning.
                current = start;
                continue;
            case 'M': {
                current = start = reader.Point();
                path.moveTo(current);
                hasPoint = true;
                // Further pairs after a move are lines.
                while (reader.NextIsNumber()) {
                    current = reader.Point();
                    path.lineTo(current);
                }
                continue;
            }
            default: break;
        }
        // The body runs before the test, so a letter without numbers fails, while "L10 0 20 5"
        // draws two lines.
        do {
            switch (command) {
                case 'L':
                    current = reader.Point();
                    path.lineTo(current);
                    break;
                case 'H':
                    current.setX(reader.Number());
                    path.lineTo(current);
                    break;
                case 'V':
                    current.setY(reader.Number());
                    path.lineTo(current);
                    break;
                case 'C': {
                    const QPointF c1 = reader.Point();
                    const QPointF c2 = reader.Point();
                    current = reader.Point();
                    path.cubicTo(c1, c2, current);
                    break;
                }
                case 'Q': {
                    const QPointF c = reader.Point();
                    current = reader.Point();
                    path.quadTo(c, current);
                    break;
                }
                case 'A': {
                    const double rx = reader.Number();
                    const double ry = reader.Number();
                    const double rotation = reader.Number();
                    const bool large = reader.Flag();
                    const bool sweep = reader.Flag();
                    const QPointF to = reader.Point();
                    AppendArc(path, current, rx, ry, rotation, large, sweep, to);
                    current = to;
                    break;
                }
                default: break;
            }
        } while (reader.NextIsNumber());
    }
    return path;
}

}  // namespace tavlin::PathText
