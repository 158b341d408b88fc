#pragma once
// The application-wide preferences in "preference.json": level references, display digits and units,
// the sample rate and format asked of the device, display switches, spectrum axes and export format.

#include <string>
#include <string_view>

#include "model/AxisSettings.h"
#include "model/Enumerations.h"
#include "model/JsonText.h"
#include "model/LevelReference.h"
#include "storage/FileIo.h"

namespace sonvarex {

// The digits the Options page offers; a stored value outside them would build a bad format.
inline constexpr int minDigits = 3;
inline constexpr int maxDigits = 8;
inline constexpr int defaultDigits = 4;

struct LevelReferences {
    LevelReference acc{1e-6, "m/s^2"};
    LevelReference vel{1e-9, "m/s"};
    LevelReference dis{1e-12, "m"};
    LevelReference pre{2e-5, "Pa"};
};

struct UnitsShown {
    std::string acc = "g";
    std::string vel = "mm/s";
    std::string dis = "mm";
    std::string force = "N";
    std::string pre = "Pa";
    std::string volt = "V";
};

class PreferencesStore {
public:
    LevelReferences levelRefs;
    int digits = defaultDigits;
    std::string numberFormat = "%.4G"; // not stored: "%." + digits + "G"
    UnitsShown unitShown;
    int defSampleFreq = 48000;
    SampleFormat defSampleFormat = SampleFormat::PCM24;
    bool showChsSeparately = true;
    bool wakelock = true;
    bool firstRun = true;
    AxisSettings fftAxisX;
    AxisSettings fftAxisY;
    bool showValuesSmall = true;
    bool supportReported = false;
    std::string wavExportFormat = "csv";

    bool loaded = false;          // set once the shared instance has tried its file, read or not
    DamagedFileGuard damagedFile; // set when "preference.json" existed but did not read completely, until a clean read

    // x formatted with numberFormat.
    std::string formatValue(double x) const;
    // The shown unit of one of the six quantity names, else "".
    std::string displayUnitFor(std::string_view quantity) const;

    // Sets digits and the number format that follows from it.
    void setDigits(int value);

    Json toJson() const;
    // Reads key by key: a value of another type or out of range keeps the field's value (a fresh store's
    // default) and is noted in the log; the other keys are read. Raises JsonReadError only when the object is
    // not one.
    void readJson(const Json& object, ReadLog* log = nullptr);
};

// The shared store, read from "preference.json" on the first call only, also when the data folder could not be
// reached then (the defaults stand, and a file found later is kept before a save replaces it).
PreferencesStore& getPreferences();
// Drops the shared store so that the next getPreferences starts from the defaults (tests).
void resetSharedPreferences();

// Fills the store from "preference.json"; never fails towards the caller. False when the data folder
// could not be reached. A file that does not read whole is kept at once (damagedFile says where).
bool readPreferences(PreferencesStore& store);
// Rewrites "preference.json": written, or why not. A missing data folder passes on as DataFolderError.
WriteOutcome savePreferences(PreferencesStore& store);
// A page's edit of the shared preferences, made on a copy of them that the shared store takes only once it is written.
class PreferencesEdit {
public:
    // A copy of the shared preferences as they are now.
    PreferencesEdit();
    PreferencesEdit(const PreferencesEdit&) = delete;
    PreferencesEdit& operator=(const PreferencesEdit&) = delete;

    PreferencesStore& candidate() { return candidate_; }

    // Writes a candidate that was changed (savePreferences) and, once it is written, the shared store takes it, the
    // same object kept. An untouched candidate writes nothing; a failed write leaves the shared store and the file as
    // they were. Written, nothing to write, or why not (also a missing data folder); never raises.
    WriteOutcome commit();

private:
    PreferencesStore candidate_;
    Json written; // the candidate's values as the file holds them
};

// Stores copies of the spectrum chart's two axes in the shared preferences once they are saved: a failed save
// leaves the stored axes.
WriteOutcome saveFftAxes(const AxisSettings& x, const AxisSettings& y);

} // namespace sonvarex
