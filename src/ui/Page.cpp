/*
 * Ties a page to the navigator that shows it: finish, context and showFailure work through
 * navigator_, which PageNavigator::push sets. Before that, finish does nothing, context throws and
 * showFailure writes to the console.
 */
#include "ui/Page.h"

#include <QScrollArea>
#include <QVBoxLayout>
#include <stdexcept>

#include "model/Console.h"
#include "ui/PageNavigator.h"

namespace sonvarex::ui {

Page::Page(QWidget* parent) : QWidget(parent) {}

Page::~Page() = default;

void Page::finish(std::any result)
{
    // navigator_ stays set after closing; a second finish does nothing because close no longer
    // finds the page on the stack.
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

void Page::showFailure(Page* page, std::string_view text)
{
    if (page && page->navigator_)
        showMessage(*page->navigator_, text);
    else
        consoleLine(std::string(text));
}

QWidget* Page::makeScrollingBody()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    // Lets the body follow the scroll area's size instead of keeping its own.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* body = new QWidget(scroll);
    scroll->setWidget(body);
    return body;
}

} // namespace sonvarex::ui

#include "moc_Page.cpp"
