#pragma once

#include "UI/Properties/Panels/RKControlLayoutManager.h"
#include "UI/Properties/Panels/RKEffectPanel.h"
#include "UI/Properties/Panels/RKEffectPreviewPass.h"
#include "UI/Properties/Panels/RKMatrixPageView.h"
#include "UI/Properties/Panels/RKPreviewedPicture.h"

#include <QHash>
#include <QImage>
#include <QPointer>

class QPushButton;

// The filter effect's panel: every filter shown as a preview of the picture in a paged matrix, one of
// them chosen (the first is no filter), with controls made from the chosen filter's parameter
// descriptions. One parameter dictionary per filter; the effect follows the chosen filter and its values
// through bindings until Flatten/Done makes it part of the picture.
class RKFilterPropertiesHandler : public RKEffectPanel, public RKMatrixPageView::DataSource {
public:
    static inline const QString kActiveItemIdKey = QStringLiteral("activeItemId");
    static inline const QString kFilterStateKey = QStringLiteral("FilterState");
    static constexpr int kFilterStartMask = 6;
    static constexpr int kFilterEndMask = 32;
    static constexpr int kNoFilter = 6;
    // The posterize filter's control shows 30 minus its levels.
    static constexpr int kPosterizeItem = 11;

    RKFilterPropertiesHandler();

    void setProperties() override;
    void updateView() override;
    QWidget *propertiesView() override;
    void validatePropertyControls(bool enabled) override;
    QStringList bindableKeyPaths() const override;
    QVariant valueForKey(const QString &key) const override;
    void setValueForKey(const QVariant &value, const QString &key) override;
    bool isEffectDirty() const override { return activeItemId() != kNoFilter; }
    void setThumbnailImageForEffects() override;
    void setBlankThumbnail() override;
    void setDeactiveImage(bool dimmed) override;

    int activeItemId() const;
    void setActiveItemId(int itemId);
    // A parameter control of the chosen filter changed.
    void valueDidModify(const QVariant &value, const QString &parameter);
    // The descriptions of the filter's controls, with their current values.
    QVariantList controlDescriptions(const QString &itemId) const;
    RKMatrixPageView *matrixView() const { return mMatrix; }
    // Whether previews of the picture are still being made.
    bool isMakingPreviews() const { return mPreviewPass.isRunning(); }
    QWidget *controlsView() const { return mControls; }

    // The matrix's items: the filters in their order, nine to a page.
    int numberOfItems() const override;
    QImage dataAtPage(int page, int row, int column) const override;
    QString titleAtPage(int page, int row, int column) const override;
    void matrixPageViewSelectionDidChange(RKMatrixPageView &view) override;

protected:
    QVariantMap storedStyle() const override;
    void didFlatten() override { setThumbnailImageForEffects(); }

private:
    QStringList filterOrder() const;
    QString itemAt(int page, int row, int column) const;
    void loadPropertyViewForFilter(const QString &itemId);
    void updateFilterMatrixView();
    void previewDidFinish(const QString &itemId, const QImage &preview);

    QVariantMap mFilterInfo;
    QHash<QString, QImage> mThumbnails;
    RKEffectPreviewPass mPreviewPass;
    RKPreviewedPicture mPreviewed;
    RKControlLayoutManager mLayoutManager;
    QPointer<QWidget> mView;
    RKMatrixPageView *mMatrix = nullptr;
    QWidget *mContainer = nullptr;
    QPointer<QWidget> mControls;
    QString mShownItem;
    QPushButton *mFlattenButton = nullptr;
    bool mEnabled = true;
};
