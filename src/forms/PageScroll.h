#pragma once
// How a page rebuilds what it shows: it builds the content anew and puts it in place of the old content, which
// is hidden and taken off the page at once but deleted only later, since the row whose handler asked for the
// rebuild lives in it. A scroll area keeps its position across the rebuild.

class QScrollArea;
class QWidget;

namespace sonvarex::ui {

// A frameless vertical scroll area filling the page.
QScrollArea* makePageScrollArea(QWidget* page);
// Puts new content into the scroll area at the same scroll position.
void replaceScrollContent(QScrollArea* scroll, QWidget* content);
// Puts fresh where old is in the layout of old's parent (a part of a page rebuilt apart from the rest); fresh.
QWidget* replaceContent(QWidget* old, QWidget* fresh);

} // namespace sonvarex::ui
