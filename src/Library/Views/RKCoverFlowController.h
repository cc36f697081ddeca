#pragma once

#include "Library/Views/RKBrowserViewController.h"

#include <QPointer>

class RKIKImageFlowView;
class RKThumbnailLoader;

// The cover-flow form of the browser: the same collection, remembered selections, commands and library
// following as the grid, over the cover flow, which holds one selected document and takes its pictures
// from the grid's thumbnail loader.
class RKCoverFlowController : public RKBrowserViewController {
    Q_OBJECT

public:
    static constexpr int kCoverFlowType = 1;

    RKCoverFlowController(RKOrganizerHandler *organizer, RKThumbnailLoader *loader,
                          QObject *parent = nullptr);
    ~RKCoverFlowController() override;

    // The cover flow, made on first use; owned by the widget it is put into.
    QWidget *view();
    RKIKImageFlowView *imageFlowView() const;

    QWidget *browserView() const override;
    int browserViewType() const override { return kCoverFlowType; }
    // The selected cover's row, or none.
    QList<int> selectionIndexes() const override;
    // The first of the rows becomes the selected cover.
    void selectItems(const QList<int> &rows) override;
    void reloadData() override;
    // The selected cover is always in view.
    void scrollIndexToVisible() override {}

    // Delete or Backspace on the cover flow: the selected cover leaves the collection.
    void removeSelectedItems(bool option);

private:
    RKThumbnailLoader *mLoader;
    QPointer<RKIKImageFlowView> mImageFlowView;
};
