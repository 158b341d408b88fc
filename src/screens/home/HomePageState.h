#pragma once
// The home page's rules without a window: what a tile needs before its page opens, whether an earlier action
// is still pending, and the check that the sensor a page is opened for is still the current one.

#include <optional>
#include <string>
#include <vector>

#include "engine/device/DeviceMonitor.h"
#include "engine/record/RecordRecovery.h"
#include "model/AppLocalizations.h"
#include "storage/CatalogueAtStart.h"
#include "ui/AppServices.h"

namespace sonvarex::ui {

// What a tile needs before its page may open.
struct TileNeeds {
    bool sensor = false;      // a current sensor with an enabled input
    bool permissions = false; // storage and microphone asked for first
    bool connection = false;  // the current sensor connected
};

// What the user is told at start of the data folder's files that did not read whole: one line per file, naming
// it, whether it was read in part, its copy and what stands in for it; empty when every file read.
std::string unreadFilesMessage(const std::vector<UnreadCatalogueFile>& unread, const AppLocalizations& localizations);

// What the user is told at start of a data folder that cannot be made or written, with the cause (path empty: no
// Documents folder at all).
std::string unwritableFolderMessage(const UnwritableDataFolder& unwritable, const AppLocalizations& localizations);

// What the user reads after the start-up sensor choice, in a dialog that stays until it is closed.
struct StartNotice {
    std::string name; // the dialog's object name
    std::string title;
    std::string text;
};

// The notice of the recordings that a run which died left behind: each record with its start and length, and
// why the records list could not be written when it could not. None when nothing was recovered.
std::optional<StartNotice> recoveredRecordingsNotice(const RecordRecovery& recovery,
                                                     const AppLocalizations& localizations);

// Everything the start has to tell, in the order told: the data folder that cannot be written, or else the files
// that did not read whole; then the recordings recovered. Empty when all is well.
std::vector<StartNotice> startNotices(const std::optional<UnwritableDataFolder>& unwritable,
                                      const std::vector<UnreadCatalogueFile>& unread, const RecordRecovery& recovery,
                                      const AppLocalizations& localizations);

class HomePageState {
public:
    // The monitor must outlive the state.
    explicit HomePageState(const DeviceMonitor& monitor) : monitor(monitor) {}

    // Why a tile opens nothing now ("Please plugin sensor"...), or none when it may go on.
    std::optional<std::string> tileCheckMessage(const TileNeeds& needs, const AppLocalizations& localizations) const;
    // Whether a tap on the tile offers the simulated sensors before it tells "Please plugin sensor".
    bool offersSimulatedSensors(const TileNeeds& needs, const SimulatedSensors* simulated) const;
    // Why nothing may open for the sensor checked at the tap: the monitor has moved on to another sensor or to
    // none. None while it is still the current one.
    std::optional<std::string> sensorChangedMessage(const SensorPtr& checked,
                                                    const AppLocalizations& localizations) const;
    // After dialogs that let the event loop run: the sensor must be the same and still pass the tile's check.
    std::optional<std::string> recheckMessage(const TileNeeds& needs, const SensorPtr& checked,
                                              const AppLocalizations& localizations) const;

    // From a tap until its action has ended; taps meanwhile do nothing.
    bool actionPending() const { return pending; }
    // False, and nothing changes, while an earlier action is pending.
    bool beginAction();
    void endAction() { pending = false; }

private:
    const DeviceMonitor& monitor;
    bool pending = false;
};

} // namespace sonvarex::ui
