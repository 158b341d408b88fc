#pragma once
// The size and place of the application window: a first size that fits the screen, and from then on the size
// and place the user left it at, kept in the desktop's own settings (not among the data folder's files).

#include <QMargins>
#include <QRect>
#include <memory>

class QSettings;
class QWidget;

namespace sonvarex::ui {

// The window's size before it was ever closed: 1024 x 720, or less, within 90 % of the screen's available
// geometry, centred in it.
QRect firstWindowGeometry(const QRect& available);

// The geometry of a window whose frame (the geometry with the frame's margins around it, as the window manager
// draws it) lies in the available geometry of its screen: the frame moved as little as needed, and made smaller
// only where it is larger than that geometry.
QRect fitWindowGeometry(const QRect& geometry, const QMargins& frame, const QRect& available);

// The settings the window keeps its place in: Sonvarex/Sonvarex.conf in the desktop's configuration folder.
std::unique_ptr<QSettings> openWindowSettings();

// Puts the window where it was when it last closed, fitted into the screen it opens on (a place kept on a
// larger screen may lie partly off a smaller one); a maximised window stays maximised. False (and nothing
// changed) when no place is kept. The frame is reckoned as the window manager drew it when the place was kept;
// a place kept without it reckons a title bar of the style's height above the window.
bool restoreWindowPlacement(QWidget& window, QSettings& settings);
// Fits a shown window into its screen by the frame the window manager drew around it, for a place restored
// before that frame was known. False while the window manager has not told the frame.
bool fitShownWindow(QWidget& window);
// Fits the shown window once its frame is known, asking for up to three seconds.
void fitWindowOnceFramed(QWidget& window);
// Keeps the window's place and, once it is shown, its frame's margins.
void saveWindowPlacement(const QWidget& window, QSettings& settings);

} // namespace sonvarex::ui
