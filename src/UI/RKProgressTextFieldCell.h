#pragma once

#include <QRectF>

class QPainter;

// What a progress field draws over its text: the completed fraction as a bar.
class RKProgressTextFieldCell {
public:
    double progress() const { return mProgress; }
    void setProgress(double progress) { mProgress = progress; }
    bool showProgress() const { return mShowProgress; }
    void setShowProgress(bool show) { mShowProgress = show; }

    // The completed part of the frame (y-up), under a vertical gradient of two light blues.
    void fillProgressRectWithGradient(const QRectF &cellFrame, QPainter *painter, double height) const;
    static QRectF progressRect(const QRectF &cellFrame, double progress);

private:
    double mProgress = 0;
    bool mShowProgress = false;
};
