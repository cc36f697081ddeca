#pragma once

#include <QList>
#include <QMetaType>
#include <QPointF>
#include <QRectF>
#include <QString>

namespace platform {

// A vector of up to four numbers as filter parameters take it: positions (x, y), rectangles (x, y, width,
// height), colours or coefficients. Its string form is the numbers in brackets: "[150 150]".
class CIVector {
public:
    CIVector() = default;
    explicit CIVector(double x) : mValues{x} {}
    CIVector(double x, double y) : mValues{x, y} {}
    CIVector(double x, double y, double z) : mValues{x, y, z} {}
    CIVector(double x, double y, double z, double w) : mValues{x, y, z, w} {}

    static CIVector vectorWithPoint(QPointF point) { return CIVector(point.x(), point.y()); }
    static CIVector vectorWithRect(const QRectF &rect)
    {
        return CIVector(rect.x(), rect.y(), rect.width(), rect.height());
    }
    // Reads the string form; the empty vector when the text is not one.
    static CIVector vectorWithString(const QString &text);

    int count() const { return int(mValues.size()); }
    // 0 beyond the count.
    double valueAtIndex(int index) const { return index >= 0 && index < count() ? mValues[index] : 0.0; }
    double X() const { return valueAtIndex(0); }
    double Y() const { return valueAtIndex(1); }
    double Z() const { return valueAtIndex(2); }
    double W() const { return valueAtIndex(3); }

    QPointF pointValue() const { return QPointF(X(), Y()); }
    QRectF rectValue() const { return QRectF(X(), Y(), Z(), W()); }

    // The shortest text that reads back to the same numbers.
    QString stringRepresentation() const;

    bool operator==(const CIVector &other) const = default;

private:
    QList<double> mValues;
};

} // namespace platform

Q_DECLARE_METATYPE(platform::CIVector)
