#pragma once

#include <QLabel>
#include <QRect>

// A text of the export interface: drawn one point lower than its frame and two points shorter, so it sits
// centred beside the controls it labels. Its size is that of a plain label.
class RKCustomCellInExportUI : public QLabel {
public:
    using QLabel::QLabel;

    // The frame the text is drawn in, for the given frame.
    static QRect interiorFrame(const QRect &frame) { return frame.adjusted(0, 1, 0, -1); }

protected:
    void paintEvent(QPaintEvent *event) override;
};
