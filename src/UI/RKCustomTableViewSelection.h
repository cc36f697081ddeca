#pragma once

#include <QColor>
#include <QTableView>

// The owner of the table: told of every change the user types into a cell.
class RKCustomTableViewSelectionController {
public:
    virtual ~RKCustomTableViewSelectionController() = default;
    virtual void accountNameChangedNotification(const QString &text) = 0;
};

// A table that fills its selected row with a vertical two-colour gradient, one pair of colours while it has
// the keyboard focus and another otherwise, and passes edits of its cells to its controller.
class RKCustomTableViewSelection : public QTableView {
    Q_OBJECT

public:
    explicit RKCustomTableViewSelection(QWidget *parent = nullptr);

    void setActiveGradientBeginningColor(const QColor &begin, const QColor &end);
    void setInActiveGradientBeginningColor(const QColor &begin, const QColor &end);
    void setController(RKCustomTableViewSelectionController *controller) { mController = controller; }
    RKCustomTableViewSelectionController *controller() const { return mController; }

    // The pair of colours the selection shows now.
    std::pair<QColor, QColor> selectionGradient() const;
    void textDidChange(const QString &text);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    std::pair<QColor, QColor> mActiveGradient;
    std::pair<QColor, QColor> mInactiveGradient;
    RKCustomTableViewSelectionController *mController = nullptr;
};
