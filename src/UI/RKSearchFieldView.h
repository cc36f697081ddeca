#pragma once

#include <QWidget>

// The frame behind the library's search field: a strip of three images along its top (their "_dis"
// variants while the window is not active) over a grey border around the rest.
class RKSearchFieldView : public QWidget {
    Q_OBJECT

public:
    static constexpr double kStripHeight = 22;

    explicit RKSearchFieldView(QWidget *parent = nullptr);

    void shouldDrawFocusRing(bool draw) { drawFocusRing = draw; }
    bool drawsFocusRing() const { return drawFocusRing; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool drawFocusRing = false;
};
