/*
 * Turns a record into its JSON entry and back, and fills in a new record from given values.
 * Reading works straight on the caller's record, one key after another, so an exception leaves it
 * partly overwritten with the keys read so far. The order matters in two places: the start time
 * stands in for a missing creation time, and the device sensitivities stand in for missing
 * transducer links, so each must be read before what depends on it.
 */
#include "model/RecordInfo.h"

#include <cmath>
#include <limits>

namespace sonvarex {

namespace {

LocalDateTime readDateTime(const Json& object, std::string_view key)
{
    const std::string text = readText(object, key);
    const auto t = parseDateTimeText(text);
    if (!t)
        throw JsonReadError(std::string(key) + ": \"" + text + "\" is not a date-time");
    return *t;
}

// The mark counter grows by one per mark; at the top of the range it would overflow.
void checkCounter(int value, std::string_view key)
{
    // Only 2147483647 is refused; zero and negative numbers pass, since adding one to them cannot
    // overflow.
    if (value == std::numeric_limits<int>::max())
        throw JsonReadError(std::string(key) + ": " + std::to_string(value) + " leaves no next number");
}

Json segmentToJson(const RecordSegment& segment)
{
    return Json{{"name", segment.name}, {"time", segment.time}, {"index", segment.index}};
}

// The index is taken as stored and not worked out again from the time and the record's rate.
// Nothing here compares it with the length of the record or with the other marks.
RecordSegment readSegment(const Json& element)
{
    jsonObject(element, "segments element");
    RecordSegment segment;
    segment.name = readText(element, "name");
    segment.time = readReal(element, "time");
    segment.index = readInt64(element, "index");
    if (segment.index < 0)
        throw JsonReadError("segments: index " + std::to_string(segment.index) + " is below 0");
    return segment;
}

} // namespace

Json recordToJson(const RecordInfo& record)
{
    // Started as an array so that a record without entries writes [] and not null. The same holds
    // for the two arrays below; an empty "transducers" array still counts as a present key, which
    // keeps readRecordInfo from deriving links.
    Json vudorarovs = Json::array();
    for (const auto& sensitivity : record.vudorarovs)
        vudorarovs.push_back(digitalSensitivityToJson(sensitivity));
    Json transducers = Json::array();
    for (const auto& link : record.transducers)
        transducers.push_back(transducerLinkToJson(link));
    Json segments = Json::array();
    for (const auto& segment : record.segments)
        segments.push_back(segmentToJson(segment));
    return Json{{"name", record.name},
                {"start", dateTimeText(record.start)},
                {"stop", dateTimeText(record.stop)},
                {"createAt", dateTimeText(record.createAt)},
                {"dataFile", record.dataFile},
                {"metaFile", record.metaFile},
                {"sensorName", record.sensorName},
                {"sensorId", record.sensorId},
                {"freq", record.freq},
                {"chs", record.chs},
                {"format", indexJson(record.format)},
                {"vudorarovs", std::move(vudorarovs)},
                {"transducers", std::move(transducers)},
                {"nextSeg", record.nextSeg},
                {"segments", std::move(segments)}};
}

// markA and markB are not touched, so a record that is read again keeps its chosen range.
void readRecordInfo(RecordInfo& record, const Json& object, ReadLog* log)
{
    jsonObject(object, "record");
    record.name = readText(object, "name");
    record.start = readDateTime(object, "start");
    record.stop = readDateTime(object, "stop");
    record.createAt = hasValue(object, "createAt") ? readDateTime(object, "createAt") : record.start;
    record.dataFile = readText(object, "dataFile");
    record.metaFile = readText(object, "metaFile");
    record.sensorName = readText(object, "sensorName");
    record.sensorId = readText(object, "sensorId");
    record.freq = readInt(object, "freq");
    // Times and frame indexes are converted through the rate.
    if (record.freq <= 0)
        throw JsonReadError("freq: " + std::to_string(record.freq) + " is not above 0");
    record.chs = readInt(object, "chs");
    if (record.chs < 0)
        throw JsonReadError("chs: " + std::to_string(record.chs) + " is below 0");
    record.format = readIndex<SampleFormat>(object, "format");

    // The lists are emptied before they are filled, so that reading into a used record replaces
    // its entries and does not append to them.
    record.vudorarovs.clear();
    if (hasKey(object, "vudorarovs")) {
        for (const auto& element : jsonArray(object.at("vudorarovs"), "vudorarovs")) {
            // Count and value start at 0, which readDigitalSensitivity refuses, so an element that
            // lacks either key fails instead of getting a made-up sensitivity. A missing unit
            // stays empty.
            DigitalSensitivity sensitivity{0, 0.0, "", nullptr};
            readDigitalSensitivity(sensitivity, jsonObject(element, "vudorarovs element"), log);
            record.vudorarovs.push_back(std::move(sensitivity));
        }
    }

    record.transducers.clear();
    if (hasKey(object, "transducers")) {
        for (const auto& element : jsonArray(object.at("transducers"), "transducers")) {
            TransducerLink link;
            readTransducerLink(link, jsonObject(element, "transducers element"), log);
            record.transducers.push_back(std::move(link));
        }
    } else {
        // Entries written before the links were stored: the bare link follows from the device's own sensitivity.
        for (const auto& sensitivity : record.vudorarovs) {
            TransducerLink link;
            // A count of 8388607 for a value of 2.0 gives 4194303.5 counts per unit. The value
            // cannot be 0 here, because readDigitalSensitivity has refused that.
            link.sens = static_cast<double>(sensitivity.count) / sensitivity.value;
            // A tiny value can still overflow the quotient: 8388607 / 1e-305 is beyond the range
            // of a double and becomes infinite.
            if (!std::isfinite(link.sens))
                throw JsonReadError("vudorarovs: count / value is not a finite sensitivity");
            link.left = "";
            link.right = sensitivity.unit;
            record.transducers.push_back(std::move(link));
        }
    }

    // An entry without the counter starts again at 1, whatever marks it holds.
    record.nextSeg = hasValue(object, "nextSeg") ? readInt(object, "nextSeg") : 1;
    checkCounter(record.nextSeg, "nextSeg");

    record.segments.clear();
    if (hasKey(object, "segments"))
        for (const auto& element : jsonArray(object.at("segments"), "segments"))
            record.segments.push_back(readSegment(element));
}

// The strings and lists come in by value and are moved into the record, so a caller that passes
// temporaries pays for no copy. createAt is the moment of this call, not the stop time, and markA
// and markB keep what they had.
void initRecordInfo(RecordInfo& record, std::string name, const LocalDateTime& start, const LocalDateTime& stop,
                    std::string dataFile, std::string sensorName, std::string sensorId, int freq, int chs,
                    SampleFormat format, std::vector<DigitalSensitivity> vudorarovs,
                    std::vector<TransducerLink> transducers, std::vector<RecordSegment> segments)
{
    record.name = std::move(name);
    record.start = start;
    record.stop = stop;
    record.createAt = LocalDateTime::now();
    record.dataFile = std::move(dataFile);
    record.metaFile = "";
    record.sensorName = std::move(sensorName);
    record.sensorId = std::move(sensorId);
    record.freq = freq;
    record.chs = chs;
    record.format = format;
    record.vudorarovs = std::move(vudorarovs);
    record.transducers = std::move(transducers);
    record.nextSeg = 1;
    record.segments = std::move(segments);
}

} // namespace sonvarex
