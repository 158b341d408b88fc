#pragma once
// The scroll area of a page whose content is rebuilt as a whole after every change.

class QScrollArea;
class QWidget;

namespace sonvarex::ui {

// A frameless vertical scroll area filling the page.
QScrollArea* makePageScrollArea(QWidget* page);
// Puts new content into the scroll area at the same scroll position; the old content goes later, since the
// row whose handler asked for the rebuild lives in it.
void replaceScrollContent(QScrollArea* scroll, QWidget* content);

} // namespace sonvarex::ui
