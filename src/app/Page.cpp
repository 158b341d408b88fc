#include "app/Page.h"

#include <stdexcept>

#include "app/PageNavigator.h"

namespace sonvarex::ui {

Page::Page(QWidget* parent) : QWidget(parent) {}

Page::~Page() = default;

void Page::finish(std::any result)
{
    if (navigator_)
        navigator_->close(this, std::move(result));
}

UiContext& Page::context() const
{
    if (!navigator_)
        throw std::logic_error("page is not shown");
    return *navigator_;
}

const AppLocalizations& Page::localizations() const
{
    return context().localizations();
}

} // namespace sonvarex::ui
