#pragma once
// The page that stands in for a screen this build does not have yet: its title and a line saying so.

#include "ui/Page.h"

class QLabel;

namespace sonvarex::ui {

class PlaceholderPage : public Page {
    Q_OBJECT
public:
    // The title in both languages.
    PlaceholderPage(std::string englishTitle, std::string chineseTitle, QWidget* parent = nullptr);
    QString title() const override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::string englishTitle;
    std::string chineseTitle;
    QLabel* text = nullptr;
};

} // namespace sonvarex::ui
