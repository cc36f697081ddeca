#pragma once

#include <QImage>
#include <QString>
#include <memory>

class RKEventHandler;
class RKObjectCreatorDataSource;
class RKPropertiesHandler;

// One tool or effect of the palette: its id, its handler (a creator, or the selection handler) and its
// property panel, which the handler is given.
class RKTool {
public:
    // Made from class names; null when the handler class is unknown. An unknown panel class leaves the
    // tool without a panel; an empty one takes the panel the creator's kind or effect describes.
    static std::shared_ptr<RKTool> toolWithActionID(const QString &actionId, const QString &creatorClass,
                                                    const QString &panelClass, const QString &imageName,
                                                    RKObjectCreatorDataSource *dataSource);
    // Made from objects that exist; the image is loaded only when a name is given.
    RKTool(const QString &actionId, std::shared_ptr<RKEventHandler> creator,
           std::shared_ptr<RKPropertiesHandler> propertiesController, const QString &imageName = {});

    QImage toolImage() const { return mToolImage; }
    // Its cell in the palette, as the tool list gives it: the name of its picture (also the key of its
    // tooltip, with "_name" the key of its title), the picture of the chosen cell, and its place among the
    // palette's cells; a tool the list offers no cell has none (place -1).
    QString imageName() const { return mImageName; }
    QString pressedImageName() const { return mPressedImageName; }
    int paletteIndex() const { return mPaletteIndex; }
    void setPaletteCell(int index, const QString &pressedImageName)
    {
        mPaletteIndex = index;
        mPressedImageName = pressedImageName;
    }
    QString actionID() const { return mActionID; }
    std::shared_ptr<RKEventHandler> getCreator() const { return mToolCreator; }
    std::shared_ptr<RKPropertiesHandler> getPropertiesController() const { return mToolPropertiesController; }

private:
    std::shared_ptr<RKEventHandler> mToolCreator;
    std::shared_ptr<RKPropertiesHandler> mToolPropertiesController;
    QImage mToolImage;
    QString mActionID;
    QString mImageName;
    QString mPressedImageName;
    int mPaletteIndex = -1;
};
