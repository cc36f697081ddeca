#pragma once

#include "UI/Properties/Panels/RKShadowPropertiesHandler.h"

// The line tool's panel: the line's kind, thickness, colour and stroke style, and the shadow switch.
class RKLinePropertiesHandler : public RKShadowPropertiesHandler {
public:
    RKLinePropertiesHandler();

    // The fields of a stroked kind with a matrix of kinds: shared by the line and arrow panels, which add
    // their own rows after the kind.
    static QList<RKPanelField> strokeFields(const QString &kindKey,
                                            const QList<std::pair<int, QString>> &kinds,
                                            const QList<RKPanelField> &afterKind = {});
    // A new kind changes the tool's cursor, which shows the kind it draws.
    static void kindChanged();

protected:
    void controlChanged(const QString &key, const QVariant &value) override;
};
