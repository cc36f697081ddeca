/*
 * Turns a shape's property dictionary into CBOR bytes and back. Encoding wraps path and colour
 * values in one-entry maps whose key names their form and passes other values through; decoding
 * looks for the same keys to rebuild the objects. A change to either key would leave values in
 * earlier stored bytes wrapped.
 */
#include "Helper/RKShapeInfoArchive.h"

#include "Document/RKBezierPathConvertor.h"
#include "Document/StringConvertor.h"
#include "Engine/DrawableObjects/RKAnnotationKeys.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Platform/Graphics/BezierPath.h"
#include "Platform/Graphics/Color.h"

#include <QCborValue>

// The remembered area is stored in our own encoding of its property dictionary: CBOR of its values, the
// path in its dictionary form and colours in their text form, each wrapped so it reads back as itself.
namespace {

const QString kPathForm = QStringLiteral("RKPathDictionary");
const QString kColorForm = QStringLiteral("RKColorString");

} // namespace

QByteArray encodedShapeInfo(const QVariantMap &info)
{
    QVariantMap plain;
    for (auto it = info.cbegin(); it != info.cend(); ++it) {
        const QVariant &value = it.value();
        if (value.userType() == qMetaTypeId<platform::BezierPath>())
            plain.insert(it.key(), QVariantMap{{kPathForm, RKBezierPathConvertor::getPathInDictionary(
                                                               value.value<platform::BezierPath>())}});
        else if (value.userType() == qMetaTypeId<platform::Color>())
            plain.insert(
                it.key(),
                QVariantMap{{kColorForm, StringConvertor::stringValue(value.value<platform::Color>())}});
        else
            plain.insert(it.key(), value);
    }
    return QCborValue::fromVariant(plain).toCbor();
}

std::optional<QVariantMap> decodedShapeInfo(const QByteArray &data)
{
    if (data.isEmpty())
        return std::nullopt;
    QCborParserError error;
    const QCborValue value = QCborValue::fromCbor(data, &error);
    if (error.error != QCborError::NoError || !value.isMap())
        return std::nullopt;
    QVariantMap info = value.toVariant().toMap();
    if (!info.contains(kShapeTypeKey) || !info.contains(kBezierPath))
        return std::nullopt;
    // Only values are replaced here, the keys stay, so the iterator remains valid through the
    // loop.
    for (auto it = info.begin(); it != info.end(); ++it) {
        // toMap() gives an empty map for a plain number or string, so the size test passes over
        // those. A one-entry map with neither key is left as it is.
        const QVariantMap wrapped = it.value().toMap();
        if (wrapped.size() != 1)
            continue;
        if (wrapped.contains(kPathForm)) {
            platform::BezierPath path;
            RKBezierPathConvertor::loadPathWithDictionary(path, wrapped.value(kPathForm).toMap());
            it.value() = QVariant::fromValue(path);
        } else if (wrapped.contains(kColorForm)) {
            it.value() =
                QVariant::fromValue(StringConvertor::colorWithString(wrapped.value(kColorForm).toString()));
        }
    }
    // Having the key is not enough: a string stored under kBezierPath passes the earlier test but
    // is not unwrapped into a path, so it is refused here.
    if (info.value(kBezierPath).userType() != qMetaTypeId<platform::BezierPath>())
        return std::nullopt;
    return info;
}
