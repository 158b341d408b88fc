#include "forms/PageScroll.h"

#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace sonvarex::ui {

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
    if (QWidget* old = scroll->takeWidget()) {
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    scroll->setWidget(content);
    if (content->layout())
        content->layout()->activate();
    scroll->verticalScrollBar()->setValue(position);
}

} // namespace sonvarex::ui
