#pragma once

#include "Engine/DrawableObjects/RKBaseCreator.h"

#include <QHash>

class CSVGTemplate;

// The stamp tool: a click places the panel's stamp, sized from the canvas, centred on the click and
// tilted by 30 degrees. The art of each stamp is read once; later stamps of it get copies.
class RKStampCreator : public RKBaseCreator {
public:
    explicit RKStampCreator(RKObjectCreatorDataSource *dataSource);
    ~RKStampCreator() override;

    QString className() const override { return QStringLiteral("RKStampCreator"); }

    void mouseDown(const RKEvent &event) override;
    void mouseDragged(const RKEvent &event) override;
    void mouseUp(const RKEvent &event) override;
    void keyDown(const RKEvent &) override {}
    void cleanUpDanglingObject() override;
    std::optional<QCursor> cursor() const override;
    bool needsSpaceDrag() override { return false; }

    void setSVGTemplateForStampType(int32_t type);
    // The size scaled to the canvas: each side times the canvas's longer side times 0.002.
    QSizeF editDefaultStampSize(QSizeF size) const;

private:
    QHash<QString, std::shared_ptr<CSVGTemplate>> mStampTemplates;
};
