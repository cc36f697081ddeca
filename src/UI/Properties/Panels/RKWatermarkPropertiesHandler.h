#pragma once

#include "UI/Properties/Panels/RKPanel.h"

#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

// The watermark's panel: a text or a picture chosen from disk, and the opacity to stamp it with. Its
// Flatten/Done asks first (a question of its own, whose box counts as soon as it is clicked), flattens the
// picture and stamps the watermark into it, one step to undo. Nothing of it is stored between runs, and
// the chosen picture lives only in the panel's view.
class RKWatermarkPropertiesHandler : public RKPanel {
public:
    static inline const QString kFlattenButtonKey = QStringLiteral("mFlattenDoneButton");

    RKWatermarkPropertiesHandler();
    ~RKWatermarkPropertiesHandler() override;

    void saveProperties() override {}
    QWidget *propertiesView() override;
    void updateView() override;
    void validatePropertyControls(bool enabled) override;
    bool isEffectDirty() const override { return mIsEffectApplied; }
    void setEffectDirty(bool dirty) override { mIsEffectApplied = dirty; }

    int selectedWatermarkType() const { return mWatermarkType; }
    QImage chosenImage() const { return mImage; }
    QLineEdit *textField() const { return mTextNameField; }
    QPushButton *chooseButton() const { return mImagePathChooseButton; }
    // The open dialog of the choose button, while it is up.
    QFileDialog *openPanel() const { return mOpenPanel; }
    // The picture of the file chosen (a document package shows the program's icon); an unreadable file
    // leaves the view empty.
    void takeWatermarkImage(const QString &path);
    // Asks, flattens and stamps, when there is a watermark to stamp.
    void flattenTheImage();

protected:
    void controlChanged(const QString &key, const QVariant &value) override;
    QVariantMap storedStyle() const override;

private:
    void chooseWatermarkImage();
    void updateWatermarkPropertyForSelectedType();
    bool hasWatermark() const;
    void stamp(bool reset);

    int mWatermarkType = 0;
    bool mIsEffectApplied = false;
    QImage mImage;
    QPointer<QLineEdit> mTextNameField;
    QPointer<QLabel> mImageView;
    QPointer<QPushButton> mImagePathChooseButton;
    QPointer<QFileDialog> mOpenPanel;
};
