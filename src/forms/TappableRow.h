#pragma once
// A row that acts as a flat button: a tap (left-button release inside it) or Enter, Return or Space runs its
// action, unless the row is disabled. Each row brings its own content and action.

#include <QWidget>

namespace sonvarex::ui {

class TappableRow : public QWidget {
    Q_OBJECT
public:
    explicit TappableRow(QWidget* parent = nullptr);

    // What a tap does; nothing while the row is disabled. A tap's exception becomes the page's message.
    void activate();

protected:
    // Takes taps and keys with a pointing cursor, or shows the row disabled.
    void setTappable(bool tappable);
    // The row's action. The row may be gone when it returns: the caller's redraw may delete it.
    virtual void act() = 0;

    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void tap();
};

} // namespace sonvarex::ui
