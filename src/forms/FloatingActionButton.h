#pragma once
// The round button that floats over a page's lower right corner, above its scrolling content.

#include <QString>
#include <QToolButton>
#include <functional>

namespace sonvarex::ui {

class FloatingActionButton : public QToolButton {
    Q_OBJECT
public:
    // A child of host that follows its size; with a label the button is wide and shows it beside the icon,
    // else the label is the tooltip only.
    FloatingActionButton(QWidget* host, const char* iconName, const QString& label, bool showLabel,
                         std::function<void()> onTap);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
};

} // namespace sonvarex::ui
