/*
 * Holds simulated device sets as JSON text, and the helpers that let the application window settle
 * and write pictures of it. settle runs the event loop for a while, and the picture helpers call
 * it after each change of size so that layout and painting catch up. grab pictures the window,
 * made taller when its page scrolls. grabWithDialog starts an action and, from a timer that ticks
 * while the dialog is open, paints the dialog over the dimmed window and closes it. Both print the
 * outcome and return whether the picture was saved.
 */
#include "ShotSupport.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <cstdio>

#include "app/RootApp.h"
#include "ui/PageNavigator.h"

using namespace sonvarex::ui;

namespace sonvarex::shots {

// The same accelerometer entry appears in the two sets below, so a change here has to be repeated
// there. In each set chs equals the number of entries in inputs.
const char* oneAccelerometer = R"({"devices": [{
  "id": "sim-accelerometer-240517", "name": "Vudorarov VA3100", "manu": "Vudorarov", "prod": "VA3100",
  "sn": "240517", "type": 2, "descriptors": ["VA3100 12405174096041230240315"],
  "freqs": [48000, 44100, 32000, 22050, 16000, 11025, 8000], "formats": [1, 2], "chs": 2,
  "inputs": [{"signal": [{"kind": "sine", "frequency": 159.2, "amplitude": 9.81, "phase": 0.0}]},
             {"signal": [{"kind": "sine", "frequency": 80.0, "amplitude": 4.905, "phase": 0.0}]}]}]})";

// The default set without its microphone: two sensors, so the header asks which one to use.
const char* twoSensors = R"({"devices": [
 {"id": "sim-accelerometer-240517", "name": "Vudorarov VA3100", "manu": "Vudorarov", "prod": "VA3100",
  "sn": "240517", "type": 2, "descriptors": ["VA3100 12405174096041230240315"],
  "freqs": [48000, 44100, 32000, 22050, 16000, 11025, 8000], "formats": [1, 2], "chs": 2,
  "inputs": [{"signal": [{"kind": "sine", "frequency": 159.2, "amplitude": 9.81, "phase": 0.0}]},
             {"signal": [{"kind": "sine", "frequency": 80.0, "amplitude": 4.905, "phase": 0.0}]}]},
 {"id": "sim-conditioner-230911", "name": "Vudorarov VC2000", "manu": "Vudorarov", "prod": "VC2000",
  "sn": "230911", "type": 2, "descriptors": ["VC2000 323091104194300209715240102"],
  "freqs": [48000, 44100], "formats": [1, 2], "chs": 2,
  "inputs": [{"signal": [{"kind": "sine", "frequency": 100.0, "amplitude": 100.0, "phase": 0.0}]},
             {"signal": [{"kind": "sine", "frequency": 50.0, "amplitude": 250.0, "phase": 0.0}]}]}]})";

// A laptop's own microphone beside one accelerometer: the accelerometer is taken without asking.
const char* accelerometerAndMicrophone = R"({"devices": [
 {"id": "sim-accelerometer-240517", "name": "Vudorarov VA3100", "manu": "Vudorarov", "prod": "VA3100",
  "sn": "240517", "type": 2, "descriptors": ["VA3100 12405174096041230240315"],
  "freqs": [48000, 44100, 32000, 22050, 16000, 11025, 8000], "formats": [1, 2], "chs": 2,
  "inputs": [{"signal": [{"kind": "sine", "frequency": 159.2, "amplitude": 9.81, "phase": 0.0}]},
             {"signal": [{"kind": "sine", "frequency": 80.0, "amplitude": 4.905, "phase": 0.0}]}]},
 {"id": "sim-microphone-m0001", "name": "USB Measurement Microphone", "manu": "Simulated Audio", "prod": "SM-1",
  "sn": "M0001", "type": 0, "descriptors": [], "freqs": [48000, 44100, 32000, 16000], "formats": [1, 2], "chs": 1,
  "inputs": [{"signal": [{"kind": "sine", "frequency": 1000.0, "amplitude": 0.708786, "phase": 0.0}]}]}]})";

// The same entry as the conditioner in twoSensors; keep the two alike.
const char* oneConditioner = R"({"devices": [
 {"id": "sim-conditioner-230911", "name": "Vudorarov VC2000", "manu": "Vudorarov", "prod": "VC2000",
  "sn": "230911", "type": 2, "descriptors": ["VC2000 323091104194300209715240102"],
  "freqs": [48000, 44100], "formats": [1, 2], "chs": 2,
  "inputs": [{"signal": [{"kind": "sine", "frequency": 100.0, "amplitude": 100.0, "phase": 0.0}]},
             {"signal": [{"kind": "sine", "frequency": 50.0, "amplitude": 250.0, "phase": 0.0}]}]}]})";

// Handlers run inside this call, so pages and dialogs may open or vanish during it. The loop makes
// at least one pass, even for 0, and each pass handles events for at most about 10 ms.
void settle(int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (!deadline.hasExpired());
}

void settleMessages(PageNavigator& navigator)
{
    // Gives up after 100 rounds of 100 ms, about 10 seconds, even if a message is still showing.
    for (int waited = 0; waited < 100 && !navigator.snackBarText().isEmpty(); ++waited)
        settle(100);
}

bool grab(RootApp& window, QSize size, const QString& path)
{
    window.resize(size);
    settle(50);
    if (auto* page = window.navigator().top()) {
        const auto areas = page->findChildren<QScrollArea*>();
        if (!areas.isEmpty() && areas.front()->widget()) {
            QScrollArea* area = areas.front();
            // Measured after the resize has settled, because the viewport height depends on it.
            // For content 1500 high in a viewport of 700, 800 is hidden, and a window of 900 grows
            // to 1700; 8000 is the ceiling.
            const int hidden = area->widget()->sizeHint().height() - area->viewport()->height();
            if (hidden > 0)
                window.resize(size.width(), std::min(size.height() + hidden, 8000));
            settle(50);
        }
    }
    const bool saved = window.grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(path));
    window.resize(size);
    return saved;
}

bool grabWithDialog(RootApp& window, QSize size, const QString& path, const std::function<void()>& opensDialog,
                    bool accept, const QString& dialogName)
{
    window.resize(size);
    settle(50);
    bool saved = false;
    bool seen = false;
    QTimer poll;
    // Often enough to catch a progress dialog that a job on worker threads closes within a few tens of ms.
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // QPointer turns null if the dialog is destroyed during the settle below, which the later
        // checks rely on.
        QPointer<QDialog> dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // An empty dialogName accepts any modal dialog; otherwise ones with another name are left
        // alone. Once seen is set, later ticks do nothing, so one dialog is handled per call.
        if (!dialog || seen || (!dialogName.isEmpty() && dialog->objectName() != dialogName))
            return;
        seen = true;
        QPixmap shown = dialog->grab();
        QPoint at = dialog->mapToGlobal(QPoint(0, 0)) - window.mapToGlobal(QPoint(0, 0));
        settle(100);
        // A job's dialog may have closed meanwhile: the picture keeps it as it was first seen.
        if (dialog) {
            shown = dialog->grab();
            at = dialog->mapToGlobal(QPoint(0, 0)) - window.mapToGlobal(QPoint(0, 0));
        }
        // The dialog is a window of its own and is missing from this picture, so it is painted on
        // by hand at its offset. The dimming, 138 of 255 or about 54% black, comes first so that
        // it doesn't cover the dialog.
        QPixmap picture = window.grab();
        QPainter painter(&picture);
        painter.fillRect(picture.rect(), QColor(0, 0, 0, 0x8A));
        painter.drawPixmap(at, shown);
        painter.end();
        saved = picture.save(path);
        if (!dialog)
            return;
        QPushButton* confirm = nullptr;
        for (auto* button : dialog->findChildren<QPushButton*>())
            if (button->isDefault())
                confirm = button;
        // Without a default button the dialog is rejected even when accept is set, so it never
        // stays open waiting for a click.
        if (accept && confirm)
            confirm->click();
        else
            dialog->reject();
    });
    poll.start();
    // The poll must already be running, since a modal dialog holds this call until the timer's
    // function closes it. If no matching dialog appears, saved stays false and FAILED is printed.
    opensDialog();
    poll.stop();
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(path));
    return saved;
}

} // namespace sonvarex::shots
