#pragma once

#include "Effects/RKEffectsBase.h"
#include "Effects/RKPerspection.h"
#include "Effects/RKShear.h"

#include <memory>

// The skew tool's effect: the picture's perspective, then its shear.
class RKSkewEffect : public RKEffectsBase {
public:
    RKSkewEffect();

    QString className() const override { return QStringLiteral("RKSkewEffect"); }
    void initWithInfo(const QVariantMap &info) override;
    platform::CIImage imageWithEffectOnInput(const QVariantMap &input) const override;

    RKPerspection &perspection() const { return *mPerspection; }
    RKShear &shear() const { return *mShear; }
    // The four values of a stored effect, set straight into new parts: a document reading on its load
    // thread registers no undo and asks for no redraw.
    void restoreValues(double horizontalPerspective, double verticalPerspective, double horizontalShear,
                       double verticalShear);

    void loadProperties(const platform::XmlAttributes &attributes) override;

    QStringList bindableKeyPaths() const override;
    platform::KeyValueObject *objectForKey(const QString &key) const override;
    void setUndoManager(const std::shared_ptr<platform::UndoManager> &undoManager) override;

private:
    void adopt();

    std::shared_ptr<RKPerspection> mPerspection;
    std::shared_ptr<RKShear> mShear;
};
