#pragma once

#include "Platform/Text/AttributedString.h"

#include <QRectF>
#include <QWidget>
#include <memory>

class QTextDocument;
class HyperlinkTextField;

// Told when a link of the field was clicked.
class HyperlinkTextFieldDelegate {
public:
    virtual ~HyperlinkTextFieldDelegate() = default;
    virtual void didClickOnLink(HyperlinkTextField *field) = 0;
};

// Static styled text whose links show a pointing hand and open in the desktop's browser when clicked. The
// text can be neither edited nor selected. Only http and https addresses are opened.
class HyperlinkTextField : public QWidget {
    Q_OBJECT

public:
    struct LinkInfo {
        platform::TextRange range;
        QString url;
        QRectF rect;
    };

    explicit HyperlinkTextField(QWidget *parent = nullptr);
    ~HyperlinkTextField() override;

    void setAttributedStringValue(const platform::AttributedString &string);
    const platform::AttributedString &attributedStringValue() const { return mValue; }
    void setDelegate(HyperlinkTextFieldDelegate *delegate) { mDelegate = delegate; }

    // One entry per rectangle a link takes (a link over two lines has two); empty without links.
    QList<LinkInfo> hyperlinkInfos() const;
    // The character under a point of the field; -1 for none.
    int characterIndexAt(QPointF point) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The text laid out as the field shows it, with the field's font where the text names none.
    std::unique_ptr<QTextDocument> textView() const;
    void updateCursor(QPointF point);

    platform::AttributedString mValue;
    HyperlinkTextFieldDelegate *mDelegate = nullptr;
};
