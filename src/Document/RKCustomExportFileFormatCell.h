#pragma once

#include <QComboBox>
#include <QRect>

// The file-format pop-up of the export interface: drawn two points shorter than its frame, at the same
// place, so it lines up with the texts beside it. Its size is that of a plain pop-up.
class RKCustomExportFileFormatCell : public QComboBox {
public:
    using QComboBox::QComboBox;

    // The frame the pop-up is drawn in, for the given frame.
    static QRect interiorFrame(const QRect &frame) { return frame.adjusted(0, 0, 0, -2); }

protected:
    void paintEvent(QPaintEvent *event) override;
};
