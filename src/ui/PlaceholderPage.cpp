#include "ui/PlaceholderPage.h"

#include <QLabel>
#include <QVBoxLayout>

#include "ui/PageNavigator.h"
#include "ui/Texts.h"
#include "ui/Theme.h"

namespace sonvarex::ui {

PlaceholderPage::PlaceholderPage(std::string englishTitle, std::string chineseTitle, QWidget* parent)
    : Page(parent), englishTitle(std::move(englishTitle)), chineseTitle(std::move(chineseTitle))
{
    auto* layout = new QVBoxLayout(this);
    text = new QLabel(this);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, greyColor);
    text->setPalette(palette);
    layout->addWidget(text);
}

QString PlaceholderPage::title() const
{
    if (!navigator())
        return toQString(englishTitle);
    return localizedText(localizations(), englishTitle, chineseTitle);
}

void PlaceholderPage::showEvent(QShowEvent* event)
{
    Page::showEvent(event);
    if (navigator())
        text->setText(localizedText(localizations(), "This screen is not built yet.", "此页面尚未完成。"));
}

} // namespace sonvarex::ui
