#pragma once
// A one-line text cut with an ellipsis to the width it is given, the whole text in its tooltip while cut. It
// never asks for more room than a few characters, so a long name cannot widen the window.

#include <QLabel>

namespace sonvarex::ui {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);

    void setFullText(const QString& text);
    // Where the text is cut: at the end by default; a path is better cut in the middle, keeping its file name.
    void setElideMode(Qt::TextElideMode mode);
    const QString& fullText() const { return full; }
    bool elided() const { return text() != full; }

    // The whole text's width, but not beyond this (a dialog opens at its size hint).
    static constexpr int widestHint = 480;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void cut();

    QString full;
    Qt::TextElideMode mode = Qt::ElideRight;
};

} // namespace sonvarex::ui
