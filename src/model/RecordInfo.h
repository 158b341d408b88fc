#pragma once
// The description of one stored recording in "records.json": its name and times, its WAV file, the sensor,
// rate, channels and sample format it was made with, the sensitivities that applied, and its marks.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/DateTime.h"
#include "model/Enumerations.h"
#include "model/JsonText.h"
#include "model/Sensor.h"

namespace sonvarex {

// A named mark in a record.
struct RecordSegment {
    std::string name;
    double time = 0.0;      // seconds from the start of the record
    std::int64_t index = 0; // frame index: the truncated product of the record's rate and time
};

struct RecordInfo {
    std::string name;
    LocalDateTime start;
    LocalDateTime stop;
    LocalDateTime createAt;
    std::string dataFile; // a file name in the records folder, or an absolute path inside it
    std::string metaFile; // carried through unchanged
    std::string sensorName;
    std::string sensorId;
    int freq = 0; // Hz
    int chs = 0;
    SampleFormat format = SampleFormat::PCM24;
    std::vector<DigitalSensitivity> vudorarovs; // per channel
    std::vector<TransducerLink> transducers;    // per channel
    int nextSeg = 1;                            // number in the next mark's default name
    std::vector<RecordSegment> segments;        // ascending index
    // The A-B range chosen on the record review page; run time only, never written.
    std::optional<RecordSegment> markA;
    std::optional<RecordSegment> markB;
};

// The store and the pages share records and compare them by identity.
using RecordInfoPtr = std::shared_ptr<RecordInfo>;

Json recordToJson(const RecordInfo& record);
// Reads into the record as it stands (the caller sets the starting values); raises JsonReadError on a
// missing required key, a wrong type, a date-time that does not parse or a value the record cannot use.
// What it passes over (a calibration that does not read) is noted in the log.
void readRecordInfo(RecordInfo& record, const Json& object, ReadLog* log = nullptr);
// Sets the given fields, createAt now, metaFile "" and nextSeg 1.
void initRecordInfo(RecordInfo& record, std::string name, const LocalDateTime& start, const LocalDateTime& stop,
                    std::string dataFile, std::string sensorName, std::string sensorId, int freq, int chs,
                    SampleFormat format, std::vector<DigitalSensitivity> vudorarovs,
                    std::vector<TransducerLink> transducers, std::vector<RecordSegment> segments);

} // namespace sonvarex
