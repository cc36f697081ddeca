#pragma once

#include "Engine/DrawableObjects/RKTextAttributes.h"
#include "Engine/DrawableObjects/RKTextEditing.h"
#include "Engine/DrawableObjects/RKTextRenderer.h"
#include "Platform/Text/AttributedString.h"

#include <QStringList>

#include <memory>
#include <optional>

class RKDrawableObject;

namespace RKTextCarryingSupport {

// The text in its style as RTF with the colours' alpha, as documents keep it.
QString rtfOfText(const RKTextAttributes &attributes, const QString &text);
// A stored text element read back; none when it is no RTF (said in the log, naming the kind).
std::optional<platform::AttributedString> readRTF(const QString &data, const char *kind);
// Tells the text panel that the annotation's font size changed, so that it follows.
void postFontSizeChange(const RKDrawableObject *annotation, double fontSize);

} // namespace RKTextCarryingSupport

// What every annotation that carries a text shares (text boxes, shapes with text): the string with its
// undoable setter, its style and the renderer that draws it, and the text box that shows it while it is
// edited in place. Annotation is the kind it is built on.
template <class Annotation>
class RKTextCarrying : public Annotation, public RKTextAttributesDelegate, public RKTextEditing {
public:
    using Annotation::Annotation;

    QString text() const override { return mTextToDraw; }
    // Undoable; setting the text it already holds (an empty one for none) changes nothing.
    void setText(const QString &text) override
    {
        if (text == mTextToDraw)
            return;
        const QString old = mTextToDraw;
        this->registerUndo([this, old] { setText(old); });
        mTextToDraw = text;
        this->didChangeValueForKey(QStringLiteral("text"));
        updateDirtyRect();
    }

    double fontSize() const { return mTextAttributes->fontSize(); }
    // Sets the font size and tells the text panel.
    void changeFontSize(double fontSize)
    {
        mTextAttributes->setFontSize(fontSize);
        RKTextCarryingSupport::postFontSizeChange(this, fontSize);
    }
    std::shared_ptr<RKTextAttributes> textAttributes() const { return mTextAttributes; }
    std::shared_ptr<RKTextRenderer> textRenderer() const override { return mTextRenderer; }
    // The box showing the text while it is edited; null otherwise.
    RKTextbox *textBox() const { return mTextBox; }
    void setTextBox(RKTextbox *box) override { mTextBox = box; }
    void updateDirtyRect() override { Annotation::updateDirtyRect(); }
    // While the text is edited, the knobs lie on the annotation's own box.
    QPointF pointForKnob(int64_t code) const override
    {
        if (mTextBox)
            return this->absTransform().map(this->canonicalCornerPoint(code));
        return Annotation::pointForKnob(code);
    }

    QStringList bindableKeyPaths() const override
    {
        return Annotation::bindableKeyPaths() + RKTextAttributes::bindableKeyPaths();
    }
    QString bindingKeyForKeyPath(const QString &keyPath) const override
    {
        const QString key = RKTextAttributes::bindingKeyForKeyPath(keyPath);
        return key.isEmpty() ? Annotation::bindingKeyForKeyPath(keyPath) : key;
    }
    platform::KeyValueObject *objectForKey(const QString &key) const override
    {
        if (key == QLatin1String("mTextAttributes"))
            return mTextAttributes.get();
        return Annotation::objectForKey(key);
    }

    void propertyWillChangeForKey(const QString &) override { updateDirtyRect(); }
    void propertyDidChangeForKey(const QString &) override { updateDirtyRect(); }
    std::shared_ptr<platform::UndoManager> getActiveUndoManager() override
    {
        return this->currentUndoManager();
    }

protected:
    // A new style and renderer: the default look of a text.
    void resetTextStyle()
    {
        mTextAttributes = std::make_shared<RKTextAttributes>(this);
        mTextRenderer = std::make_shared<RKTextRenderer>();
        mTextRenderer->setTextAttributes(mTextAttributes);
    }
    QString textAsRTF() const { return RKTextCarryingSupport::rtfOfText(*mTextAttributes, mTextToDraw); }
    // The stored text element: documents that kept no text version take the style from the RTF. None
    // when it cannot be read.
    std::optional<platform::AttributedString> readTextRTF(const QString &data, const char *kind)
    {
        auto attributed = RKTextCarryingSupport::readRTF(data, kind);
        if (attributed && attributed->length() > 0 && !mTextAttributes->mTextAttributesVersion())
            mTextAttributes->loadAttributesFromString(*attributed);
        return attributed;
    }
    // The renderer ready to draw the shown (not edited) text inside a box, rounded out to whole points.
    void prepareRendererForBox(const QRectF &box)
    {
        const QRectF whole = box.toAlignedRect();
        mTextRenderer->setBounds(whole);
        mTextRenderer->setMaxBounds(whole);
        mTextRenderer->setString(mTextToDraw);
        mTextRenderer->setEditing(false);
        mTextRenderer->setDrawCursor(false);
    }

    QString mTextToDraw;
    std::shared_ptr<RKTextAttributes> mTextAttributes;
    std::shared_ptr<RKTextRenderer> mTextRenderer;

private:
    RKTextbox *mTextBox = nullptr;
};
