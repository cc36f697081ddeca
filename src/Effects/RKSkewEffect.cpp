/*
 * Renders a skew by passing the picture through a perspective part and then a shear part. adopt()
 * wires each new pair to the effect's undo manager and change handler, so a change in a part
 * becomes a change of the effect. Both parts can be reached by key, and stored values come in
 * through loadProperties, which has restoreValues build a fresh pair.
 */
#include "Effects/RKSkewEffect.h"

#include "Effects/RKEffectKeys.h"
#include "Effects/RKEffectRegistry.h"

namespace {

const QString kPerspection = QStringLiteral("mPerspection");
const QString kShear = QStringLiteral("mShear");

} // namespace

RKSkewEffect::RKSkewEffect()
{
    initWithInfo({});
}

void RKSkewEffect::initWithInfo(const QVariantMap &)
{
    mPerspection = std::make_shared<RKPerspection>();
    mShear = std::make_shared<RKShear>();
    adopt();
}

void RKSkewEffect::adopt()
{
    for (RKEffect *part :
         {static_cast<RKEffect *>(mPerspection.get()), static_cast<RKEffect *>(mShear.get())}) {
        part->setUndoManager(undoManager());
        part->setChangeHandler([this] { effectDidChange(); });
    }
}

void RKSkewEffect::restoreValues(double horizontalPerspective, double verticalPerspective,
                                 double horizontalShear, double verticalShear)
{
    // Values go into the new parts before adopt() connects them, so no change handler or undo
    // manager is attached yet. References taken earlier from perspection() or shear() belong to
    // the replaced parts and must be fetched again.
    mPerspection = std::make_shared<RKPerspection>();
    mPerspection->restoreAngles(horizontalPerspective, verticalPerspective);
    mShear = std::make_shared<RKShear>();
    mShear->restoreFactors(horizontalShear, verticalShear);
    adopt();
}

void RKSkewEffect::loadProperties(const platform::XmlAttributes &attributes)
{
    // Missing attributes read as 0.
    auto number = [&](const char *key) { return attributes.value(QString::fromLatin1(key)).toDouble(); };
    restoreValues(number("HorizontalPerspectiveAngle"), number("VerticalPerspectiveAngle"),
                  number("HorizontalShearAngle"), number("VerticalShearAngle"));
}

platform::CIImage RKSkewEffect::imageWithEffectOnInput(const QVariantMap &input) const
{
    const platform::CIImage skewed = mPerspection->imageWithEffectOnInput(input);
    // The shear's input map carries the picture alone; other entries of the input reach the
    // perspective part only.
    return mShear->imageWithEffectOnInput({{kInputImageKey, QVariant::fromValue(skewed)}});
}

QStringList RKSkewEffect::bindableKeyPaths() const
{
    QStringList paths = RKEffectsBase::bindableKeyPaths();
    // The prefix has to match a key that objectForKey resolves, since the part is found by it.
    for (const QString &key : mPerspection->bindableKeyPaths())
        paths.append(kPerspection + u'.' + key);
    for (const QString &key : mShear->bindableKeyPaths())
        paths.append(kShear + u'.' + key);
    return paths;
}

platform::KeyValueObject *RKSkewEffect::objectForKey(const QString &key) const
{
    if (key == kPerspection)
        return mPerspection.get();
    if (key == kShear)
        return mShear.get();
    return RKEffectsBase::objectForKey(key);
}

void RKSkewEffect::setUndoManager(const std::shared_ptr<platform::UndoManager> &undoManager)
{
    RKEffectsBase::setUndoManager(undoManager);
    // The parts need the new manager too, because adopt() gave them the one current at that time.
    mPerspection->setUndoManager(undoManager);
    mShear->setUndoManager(undoManager);
}

void ravikRegisterRKSkewEffect()
{
    RKEffectRegistry::registerKind(
        {QStringLiteral("RKSkewEffect"), RKEffectRegistry::factoryOf<RKSkewEffect>(),
         QStringLiteral("RKSkewEffectCreator"), QStringLiteral("RKSkewPropertiesHandler")});
}
