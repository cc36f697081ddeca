#pragma once

#include "UI/Editor/RKFlattenConfirmationHandler.h"

#include <QWidget>

class RKPalletteUIController;

// The three tabs at the top of the palette column: organizer (0), tools (1) and effects (2). A click is
// tracked from press to release and the tab released on is announced with "PalleteUpdatedNotificationKey";
// leaving the effects with a preview not yet flattened asks first.
class RKTabViewControl : public QWidget, public RKFlattenConfirmationDelegate {
    Q_OBJECT

public:
    explicit RKTabViewControl(RKPalletteUIController *palette, QWidget *parent = nullptr);

    int selectedSegment() const { return mSelectedSegment; }
    void setSelectedSegment(int segment);
    int pressedSegment() const { return mPressedSegment; }
    // The tab under a point of the control. A point in the few pixels right of the third tab, when the width
    // is no multiple of three, gives 3.
    unsigned imageIndexAtPoint(QPoint point) const;
    // The tab a segment is drawn in.
    QRect segmentRect(int segment) const;

    // A menu command changed the tab while a flatten is pending: the question decides.
    void handleFlattenPendingState();
    void flattenDiscardedOption() override;
    void flattenCancelOption() override;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    int segmentAt(QPoint point) const;
    void postSelectedSegment();

    RKPalletteUIController *mPalleteController;
    int mSelectedSegment = 0;
    int mPressedSegment = -1;
    bool mIsInMouseDown = false;
};
