#pragma once

#include "UI/Properties/Panels/RKPanel.h"

// The area selection tool's panel: only the outline's shape is chosen (and kept between runs); the outline
// itself is always a black dashed line one pixel wide. It binds nothing.
class RKAreaSelectionPropertyHandler : public RKPanel {
public:
    RKAreaSelectionPropertyHandler();

    QStringList bindableKeyPaths() const override { return {}; }

protected:
    void controlChanged(const QString &key, const QVariant &value) override;
    QVariantMap storedStyle() const override;
    QVariantMap styleToSave() const override;
};
