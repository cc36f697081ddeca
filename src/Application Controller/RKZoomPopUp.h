#pragma once

#include <QComboBox>
#include <QPointer>

class RKEditorViewController;

// The zoom pop-up of the main window: the editor's zoom steps in ascending order, the zoom-to-fit item
// (tag 100, with an on state) and at most one extra item (tag -1) for a zoom that is no step. It shows
// the editor's zoom and drives it.
class RKZoomPopUp : public QComboBox {
    Q_OBJECT

public:
    static constexpr int kFitTag = 100;
    static constexpr int kCustomTag = -1;

    explicit RKZoomPopUp(QWidget *parent = nullptr);

    void setEditorViewController(RKEditorViewController *editor) { mEditor = editor; }

    void addMenuItemWithTitle(const QString &title, int index, int tag);
    void setZoomToFitButtonState(bool on);
    bool zoomToFitState() const;
    // Selects the item matching a zoom text and zooms to it; answers whether an item was found.
    bool changeZoom(const QString &text);
    // The user chose the item at the index.
    void zoomRatio(int index);

    int selectedTag() const;
    int indexOfTag(int tag) const;
    QStringList titles() const;

private:
    struct Item {
        QString title;
        int tag;
    };
    void setMenu(const QList<Item> &items, bool fitOn);
    QList<Item> currentItems() const;
    static QList<Item> pristineMenu();

    RKEditorViewController *mEditor = nullptr;
};
