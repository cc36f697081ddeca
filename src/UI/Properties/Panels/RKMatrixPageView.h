#pragma once

#include "UI/RKHoverButtonProtocol.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QToolButton;
class RKHoverButton;

// Previews shown nine at a time, in three rows of three cells, with buttons to the previous and the next
// page. The view owns no items: its data source says how many there are, gives each place's picture and
// title, and hears when a person chooses one. The chosen item is shown chosen only on its own page. The
// page buttons show, while the pointer is over them, the number of the page shown.
class RKMatrixPageView : public QWidget, public RKHoverButtonProtocol {
    Q_OBJECT

public:
    static constexpr int kRows = 3;
    static constexpr int kColumns = 3;
    static constexpr int kPageSize = kRows * kColumns;

    class DataSource {
    public:
        virtual ~DataSource() = default;
        virtual int numberOfItems() const = 0;
        // Pages count from 1, rows and columns from 0; a null picture and an empty title past the last.
        virtual QImage dataAtPage(int page, int row, int column) const = 0;
        virtual QString titleAtPage(int page, int row, int column) const = 0;
        virtual void matrixPageViewSelectionDidChange(RKMatrixPageView &view) = 0;
    };

    explicit RKMatrixPageView(QWidget *parent = nullptr);

    void setDatasource(DataSource *source)
    {
        mDataSource = source;
        updateUI();
    }
    int activePage() const { return mActivePage; }
    int selectedPage() const { return mSelectedPage; }
    int selectedRow() const { return mSelectedRow; }
    int selectedColumn() const { return mSelectedColumn; }

    void moveToNextPage();
    void moveToPrevPage();
    // Chooses the place without telling the data source.
    void selectPage(int page, int row, int column);
    void validateNavigationControls();
    // Shows the active page's pictures and titles again.
    void updateUI();
    // Shows the picture and title of the item at this index (counted over all pages) again, when it is
    // on the active page.
    void updateItem(int index);
    void setDeactiveState(bool dimmed);

    // The page buttons' pictures: an arrow pointing the button's way (grey while the button is off or
    // the view dimmed); hovered, the arrow on a plate with the active page's number; pressed, that plate
    // darker.
    QImage getImage(QAbstractButton *button) override;
    QImage getHoverImage(QAbstractButton *button) override;
    QImage getAlternateImage(QAbstractButton *button) override;

    QAbstractButton *cell(int row, int column) const;
    QAbstractButton *previousButton() const;
    QAbstractButton *nextButton() const;

private:
    void choose(int index);
    void turnPage(RKHoverButton *clicked, int by);
    QImage pageButtonImage(QAbstractButton *button, int state) const;
    void showPlace(int index);
    void showSelection();

    DataSource *mDataSource = nullptr;
    QList<QToolButton *> mCells;
    QButtonGroup *mGroup = nullptr;
    RKHoverButton *mPrevious = nullptr;
    RKHoverButton *mNext = nullptr;
    bool mDimmed = false;
    int mActivePage = 1;
    int mSelectedPage = -1;
    int mSelectedRow = -1;
    int mSelectedColumn = -1;
};
