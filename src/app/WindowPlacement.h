#pragma once
// The size and place of the application window: a first size that fits the screen, and from then on the size
// and place the user left it at, kept in the desktop's own settings (not among the data folder's files).

#include <QRect>
#include <memory>

class QSettings;
class QWidget;

namespace sonvarex::ui {

// The window's size before it was ever closed: 1024 x 720, or less, within 90 % of the screen's available
// geometry, centred in it.
QRect firstWindowGeometry(const QRect& available);

// A window's outer rectangle (its frame) brought into the available geometry of its screen: moved as little as
// needed, and made smaller only where it is larger than that geometry.
QRect fitWindowGeometry(const QRect& frame, const QRect& available);

// The settings the window keeps its place in: Sonvarex/Sonvarex.conf in the desktop's configuration folder.
std::unique_ptr<QSettings> openWindowSettings();

// Puts the window where it was when it last closed, fitted into the screen it opens on (a place kept on a
// larger screen may lie partly off a smaller one); a maximised window stays maximised. False (and nothing
// changed) when no place is kept.
bool restoreWindowPlacement(QWidget& window, QSettings& settings);
void saveWindowPlacement(const QWidget& window, QSettings& settings);

} // namespace sonvarex::ui
