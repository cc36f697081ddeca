#pragma once

#include "UI/RKProgressTextFieldCell.h"

#include <QLineEdit>

// A search field that can show a progress bar over its text (the in-app browser's address and search
// fields). The bar shows only while the field is not being edited.
class RKProgressTextField : public QLineEdit {
    Q_OBJECT

public:
    explicit RKProgressTextField(QWidget *parent = nullptr);

    void startProgressWithValue(double value);
    void setProgress(double value);
    // Back to zero: the bar stays shown at zero width.
    void resetProgress();
    const RKProgressTextFieldCell &cell() const { return mCell; }
    // Being edited: the field has the keyboard focus.
    bool isBeingEdited() const { return hasFocus(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showValue(double value);

    RKProgressTextFieldCell mCell;
};
