#pragma once

#include <QColor>
#include <QLineEdit>
#include <QPushButton>

// Small controls of the helper's recording panels.

// A dark borderless window that floats above the capture overlay beside the pointer and never takes the
// focus from it: the base of the coordinates, tips and size panels.
QWidget *newPointerPanel();
// Clicks the enabled button under a point of the window (its own coordinates), as a click that the
// overlay's pointer grab kept from it would have; false when no button is there.
bool clickButtonAt(QWidget *window, QPoint local);

// A horizontal meter: a bar filled from the left to its value's share of the maximum.
class RKLevelIndicator : public QWidget {
    Q_OBJECT

public:
    explicit RKLevelIndicator(QWidget *parent = nullptr);

    double maxValue() const { return mMaxValue; }
    void setMaxValue(double value);
    double floatValue() const { return mValue; }
    void setFloatValue(double value);
    // The colour of the filled part.
    static QColor levelColor();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double mMaxValue = 1.0;
    double mValue = 0.0;
};

// A text field with a border of its own colour around what it redraws, and a caret colour.
class RKCustomTextField : public QLineEdit {
    Q_OBJECT

public:
    using QLineEdit::QLineEdit;

    QColor borderColor() const { return mBorderColor; }
    void setBorderColor(const QColor &color);
    QColor insertionPointColor() const;
    void setInsertionPointColor(const QColor &color);
    // 0 shows an empty field.
    void setIntegerValue(qint64 value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor mBorderColor = Qt::black;
};

// A button whose title is white.
class RKCustomButton : public QPushButton {
    Q_OBJECT

public:
    explicit RKCustomButton(const QString &title = QString(), QWidget *parent = nullptr);
};

// A button whose title colour follows its enabled state, in 11-point "Lucida Grande", cut off with an
// ellipsis rather than wrapped.
class RKColouredTextButtonCell : public QPushButton {
    Q_OBJECT

public:
    using QPushButton::QPushButton;

    QColor enabledStateTextColor() const { return mEnabledStateTextColor; }
    void setEnabledStateTextColor(const QColor &color);
    QColor disabledStateTextColor() const { return mDisabledStateTextColor; }
    void setDisabledStateTextColor(const QColor &color);
    // The title as it is drawn in the given width.
    QString drawnTitle(int width) const;
    QFont titleFont() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor mEnabledStateTextColor = Qt::black;
    QColor mDisabledStateTextColor = Qt::gray;
};
