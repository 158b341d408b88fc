#include "forms/PageScroll.h"

#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace sonvarex::ui {

namespace {

void retire(QWidget* old)
{
    old->hide();
    old->setParent(nullptr);
    old->deleteLater();
}

} // namespace

QScrollArea* makePageScrollArea(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(scroll);
    return scroll;
}

void replaceScrollContent(QScrollArea* scroll, QWidget* content)
{
    const int position = scroll->verticalScrollBar()->value();
    if (QWidget* old = scroll->takeWidget())
        retire(old);
    scroll->setWidget(content);
    if (content->layout())
        content->layout()->activate();
    scroll->verticalScrollBar()->setValue(position);
}

QWidget* replaceContent(QWidget* old, QWidget* fresh)
{
    QWidget* parent = old->parentWidget();
    // A part that is hidden only because its page is not shown yet is shown with the page.
    const bool hiddenByChoice = old->isHidden() && old->testAttribute(Qt::WA_WState_ExplicitShowHide);
    fresh->setParent(parent);
    if (parent && parent->layout())
        delete parent->layout()->replaceWidget(old, fresh);
    retire(old);
    fresh->setVisible(!hiddenByChoice);
    return fresh;
}

} // namespace sonvarex::ui
