#pragma once

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringView>

// Text forms of points and sizes as stored in documents: "{x, y}" and "{width, height}", each number with
// 17 significant digits so that it reads back as the same double (0.1 is written 0.10000000000000001).
namespace GeometryStrings {

QString stringFromPoint(QPointF point);
QString stringFromSize(QSizeF size);
// The first two numbers of the text; missing numbers read as 0.
QPointF pointFromString(const QString &text);
QSizeF sizeFromString(const QString &text);

// "%.17g" of one number, as in the forms above.
QString numberString(double value);
// printf's "%g" form of a number with the given significant digits, independent of the locale.
QString generalFormat(double value, int precision);
// Every decimal number of the text in order ("1", "-0.5", "2e-3", "inf", ...), at most maxCount of them.
QList<double> scanNumbers(const QString &text, qsizetype maxCount);
// The same into numbers (room for maxCount); answers how many were found.
qsizetype scanNumbers(QStringView text, double *numbers, qsizetype maxCount);

} // namespace GeometryStrings
