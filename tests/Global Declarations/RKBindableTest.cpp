#include "Global Declarations/RKBindable.h"

#include <QHash>
#include <gtest/gtest.h>

namespace {

const QStringList kShadowKeys = {QStringLiteral("kShadowColorKey"),
                                 QStringLiteral("kShadowHorizontalOffsetKey"),
                                 QStringLiteral("kShadowBlurkey")};

// A panel holding its shadow style in a dictionary field.
class ShadowPanel : public RKBindable {
public:
    QVariantMap mShadowPropDict{{QStringLiteral("kShadowColorKey"), QStringLiteral("black")},
                                {QStringLiteral("kShadowHorizontalOffsetKey"), 3.0},
                                {QStringLiteral("kShadowBlurkey"), 2.0}};

    QStringList bindableKeyPaths() const override
    {
        QStringList paths = RKBindable::bindableKeyPaths();
        for (const QString &key : kShadowKeys)
            paths.append(QStringLiteral("mShadowPropDict.") + key);
        return paths;
    }
    QVariant valueForKey(const QString &key) const override
    {
        if (key == QLatin1String("mShadowPropDict"))
            return mShadowPropDict;
        return RKBindable::valueForKey(key);
    }
    void setValueForKey(const QVariant &value, const QString &key) override
    {
        if (key != QLatin1String("mShadowPropDict"))
            return RKBindable::setValueForKey(value, key);
        mShadowPropDict = value.toMap();
        didChangeValueForKey(key);
    }
    void setEntry(const QString &key, const QVariant &value)
    {
        setValueForKeyPath(value, QStringLiteral("mShadowPropDict.") + key);
    }
};

// An annotation with the matching plain properties.
class ShadowedObject : public RKBindable {
public:
    QVariantMap values{{QStringLiteral("shadowColor"), QStringLiteral("red")},
                       {QStringLiteral("horizontalOffset"), 8.0},
                       {QStringLiteral("shadowBlurRadius"), 5.0}};
    std::optional<QStringList> perObjectList;

    QStringList bindableKeyPaths() const override
    {
        return RKBindable::bindableKeyPaths() + QStringList{QStringLiteral("shadowColor"),
                                                            QStringLiteral("horizontalOffset"),
                                                            QStringLiteral("shadowBlurRadius")};
    }
    std::optional<QStringList> bindableKeyPathsForObject(const RKBindable *) const override
    {
        return perObjectList;
    }
    QVariant valueForKey(const QString &key) const override { return values.value(key); }
    void setValueForKey(const QVariant &value, const QString &key) override
    {
        values.insert(key, value);
        didChangeValueForKey(key);
    }
};

TEST(RKBindableTest, EmptyListMakesNoBindings)
{
    RKBindable plain;
    ShadowPanel panel;
    plain.bind(&panel);
    panel.bind(&plain);
    EXPECT_TRUE(panel.bindings().isEmpty());
    EXPECT_TRUE(plain.bindings().isEmpty());
}

TEST(RKBindableTest, TwoCallsMakeTwoWayBinding)
{
    ShadowPanel panel;
    ShadowedObject object;

    object.bind(&panel);
    // The panel now shows the object's style, entry by entry of its dictionary.
    EXPECT_EQ(panel.mShadowPropDict.value(QStringLiteral("kShadowBlurkey")).toDouble(), 5.0);
    EXPECT_EQ(panel.mShadowPropDict.value(QStringLiteral("kShadowColorKey")).toString(),
              QStringLiteral("red"));
    panel.setEntry(QStringLiteral("kShadowBlurkey"), 1.0);
    EXPECT_EQ(object.values.value(QStringLiteral("shadowBlurRadius")).toDouble(), 5.0);

    panel.bind(&object);
    panel.setEntry(QStringLiteral("kShadowBlurkey"), 7.0);
    EXPECT_EQ(object.values.value(QStringLiteral("shadowBlurRadius")).toDouble(), 7.0);
    object.setValueForKey(QStringLiteral("blue"), QStringLiteral("shadowColor"));
    EXPECT_EQ(panel.mShadowPropDict.value(QStringLiteral("kShadowColorKey")).toString(),
              QStringLiteral("blue"));
    // Other entries are not disturbed by one entry's change.
    EXPECT_EQ(object.values.value(QStringLiteral("horizontalOffset")).toDouble(), 8.0);
}

TEST(RKBindableTest, UnBindRemovesOnlyTheArgumentsBindings)
{
    ShadowPanel panel;
    ShadowedObject object;
    object.bind(&panel);
    panel.bind(&object);

    // The object receives unBind with the panel: the panel stops following the object.
    object.unBind(&panel);
    object.setValueForKey(4.0, QStringLiteral("horizontalOffset"));
    EXPECT_EQ(panel.mShadowPropDict.value(QStringLiteral("kShadowHorizontalOffsetKey")).toDouble(), 8.0);
    panel.setEntry(QStringLiteral("kShadowHorizontalOffsetKey"), 11.0);
    EXPECT_EQ(object.values.value(QStringLiteral("horizontalOffset")).toDouble(), 11.0);

    panel.unBind(&object);
    panel.setEntry(QStringLiteral("kShadowHorizontalOffsetKey"), 12.0);
    EXPECT_EQ(object.values.value(QStringLiteral("horizontalOffset")).toDouble(), 11.0);

    // Rebinding the pair restores both directions.
    object.bind(&panel);
    panel.bind(&object);
    panel.setEntry(QStringLiteral("kShadowBlurkey"), 9.0);
    EXPECT_EQ(object.values.value(QStringLiteral("shadowBlurRadius")).toDouble(), 9.0);
    object.setValueForKey(6.0, QStringLiteral("shadowBlurRadius"));
    EXPECT_EQ(panel.mShadowPropDict.value(QStringLiteral("kShadowBlurkey")).toDouble(), 6.0);
}

TEST(RKBindableTest, BindObjectUsesPerCounterpartLists)
{
    ShadowedObject a, b;
    a.perObjectList = QStringList{QStringLiteral("shadowBlurRadius")};
    b.perObjectList = QStringList{QStringLiteral("horizontalOffset")};
    a.bindObject(&b);
    b.bindObject(&a);
    // b's offset follows a's blur radius and the other way round; nothing else is bound.
    EXPECT_EQ(b.values.value(QStringLiteral("horizontalOffset")).toDouble(), 5.0);
    EXPECT_EQ(b.bindings(), QStringList{QStringLiteral("horizontalOffset")});
    EXPECT_EQ(a.bindings(), QStringList{QStringLiteral("shadowBlurRadius")});
    a.setValueForKey(2.0, QStringLiteral("shadowBlurRadius"));
    EXPECT_EQ(b.values.value(QStringLiteral("horizontalOffset")).toDouble(), 2.0);

    a.unBindObject(&b);
    b.unBindObject(&a);
    EXPECT_TRUE(a.bindings().isEmpty());
    EXPECT_TRUE(b.bindings().isEmpty());
}

// The same two sides naming each path's style key: the panel by its entry's key, the object by the
// dictionary key of its property. The object's list can come in any order.
class KeyedPanel : public ShadowPanel {
public:
    bool keyed = true;
    QString bindingKeyForKeyPath(const QString &keyPath) const override
    {
        return keyed ? keyPath.section(QLatin1Char('.'), -1) : QString();
    }
};

class KeyedObject : public ShadowedObject {
public:
    QString bindingKeyForKeyPath(const QString &keyPath) const override
    {
        static const QHash<QString, QString> keys{
            {QStringLiteral("shadowColor"), QStringLiteral("kShadowColorKey")},
            {QStringLiteral("horizontalOffset"), QStringLiteral("kShadowHorizontalOffsetKey")},
            {QStringLiteral("shadowBlurRadius"), QStringLiteral("kShadowBlurkey")}};
        return keys.value(keyPath);
    }
};

// Where both sides key their paths, each field meets its own property whatever the order of the lists,
// and a path the other side lacks stays unbound; where one side keys none, the lists pair by position.
TEST(RKBindableTest, KeyedPathsPairByKeyAndOthersByPosition)
{
    const QString colour = QStringLiteral("shadowColor"), offset = QStringLiteral("horizontalOffset"),
                  blur = QStringLiteral("shadowBlurRadius");
    const struct {
        const char *name;
        QStringList objectPaths;
        bool panelKeyed;
        // The object's path each panel entry pairs with, in the panel's order (colour, offset, blur).
        QStringList paired;
    } cases[] = {
        {"same order", {colour, offset, blur}, true, {colour, offset, blur}},
        {"another order", {blur, colour, offset}, true, {colour, offset, blur}},
        {"the object lacks one", {blur, colour}, true, {colour, QString(), blur}},
        {"the panel keys none: by position", {blur, colour, offset}, false, {blur, colour, offset}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        KeyedPanel panel;
        panel.keyed = c.panelKeyed;
        KeyedObject object;
        object.perObjectList = c.objectPaths;
        const QStringList entries = panel.bindableKeyPaths();
        for (qsizetype i = 0; i < entries.size(); ++i)
            EXPECT_EQ(panel.pairedKeyPath(&object, entries.at(i)), c.paired.at(i))
                << entries.at(i).toStdString();

        object.bindObject(&panel);
        panel.bindObject(&object);
        // The panel shows the object's values where they pair, and its changes reach the paired property.
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const QString entry = entries.at(i).section(QLatin1Char('.'), -1);
            const QVariant shown = panel.mShadowPropDict.value(entry);
            if (c.paired.at(i).isEmpty()) {
                EXPECT_EQ(shown, ShadowPanel().mShadowPropDict.value(entry)) << "left as it was";
                continue;
            }
            EXPECT_EQ(shown, object.values.value(c.paired.at(i))) << entry.toStdString();
            panel.setEntry(entry, 40.0 + double(i));
            EXPECT_EQ(object.values.value(c.paired.at(i)).toDouble(), 40.0 + double(i))
                << entry.toStdString();
        }
        object.unBindObject(&panel);
        panel.unBindObject(&object);
        EXPECT_TRUE(object.bindings().isEmpty());
        EXPECT_TRUE(panel.bindings().isEmpty());
    }
}

} // namespace
