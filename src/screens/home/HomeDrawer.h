#pragma once
// The home page's drawer: a panel over the page's left side (with a shade over the rest) whose header shows
// the banner on blue and whose six entries lead to the management, settings, help and About pages.

#include <QWidget>
#include <functional>
#include <vector>

#include "model/AppLocalizations.h"

class QPushButton;

namespace sonvarex::ui {

class HomeDrawer : public QWidget {
    Q_OBJECT
public:
    struct Entry {
        const char* english;
        const char* chinese;
        QString iconPath;  // resource path of the picture
        QColor tint;
        std::function<void()> action;
    };

    HomeDrawer(const AppLocalizations& localizations, std::vector<Entry> entries, QWidget* parent);

    // Covers the parent and shows the panel.
    void open();
    void close();
    bool isOpen() const { return !isHidden(); }
    // The entry's button, by its label in the active language.
    QPushButton* entryButton(const QString& label) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* panel = nullptr;
    std::vector<QPushButton*> buttons;
};

} // namespace sonvarex::ui
