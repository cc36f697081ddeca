#pragma once

// An annotation whose text is edited in place, for the editing tests: a style in DejaVu Sans and the
// renderer that draws it; it writes down the frames a growing box reports.
#include "Engine/DrawableObjects/RKTextAttributes.h"
#include "Engine/DrawableObjects/RKTextEditing.h"
#include "Engine/DrawableObjects/RKTextRenderer.h"
#include "Platform/Foundation/UndoManager.h"

#include <QList>

class EditedText : public RKTextEditing, public RKTextAttributesDelegate {
public:
    EditedText(double fontSize, const platform::Color &colour)
    {
        style->setFontName(QStringLiteral("DejaVu Sans"));
        style->setFontSize(fontSize);
        style->setTextColor(colour);
        style->setAlignment(0);
        renderer->setTextAttributes(style);
    }
    std::shared_ptr<RKTextRenderer> textRenderer() const override { return renderer; }
    void textBoxFrameDidChange(const QRectF &frame) override { frames.append(frame); }
    void propertyWillChangeForKey(const QString &) override {}
    void propertyDidChangeForKey(const QString &) override {}
    std::shared_ptr<platform::UndoManager> getActiveUndoManager() override { return nullptr; }

    std::shared_ptr<RKTextAttributes> style = std::make_shared<RKTextAttributes>(this);
    std::shared_ptr<RKTextRenderer> renderer = std::make_shared<RKTextRenderer>();
    QList<QRectF> frames;
};
