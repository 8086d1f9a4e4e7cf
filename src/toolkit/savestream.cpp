/*
 * Keeps the state that the readers of a save share while it loads: the first reason for a refusal,
 * the tags no dataset record bears, and how many TrustedSavedGame objects live. A refusal fails
 * the stream at once, while a missing tag is only collected and lets reading go on until
 * reportMissingDataObjects turns the list into the final verdict. All of it is global, so what one
 * load leaves behind is seen by the next unless it is cleared.
 */
#include "toolkit/savestream.h"

#include <algorithm>
#include <utility>

#include "toolkit/log.h"
#include "toolkit/printable.h"

std::vector<std::string> missingDataObjects;

namespace {

std::string savedFault;
// A count rather than a flag, so that when two overlap, the end of one (2 to 1) leaves the other
// in force.
int trustedReads = 0;

}  // namespace

TrustedSavedGame::TrustedSavedGame() {
    ++trustedReads;
}

TrustedSavedGame::~TrustedSavedGame() {
    --trustedReads;
}

bool TrustedSavedGame::active() {
    return trustedReads > 0;
}

bool refuseSaved(std::istream& in, const std::string& what) {
    if (savedFault.empty()) savedFault = what;
    return failRead(in);
}

std::string takeSavedFault() {
    return std::exchange(savedFault, std::string());
}

// Values come widened to 64 bits, so an unsigned 4294967295 is compared and named as itself, not
// as -1.
bool savedNumberWithin(std::istream& in, const std::string& field, int64_t value, int64_t lo, int64_t hi) {
    if ((value >= lo && value <= hi) || TrustedSavedGame::active()) return true;
    return refuseSaved(in, field + " " + std::to_string(value) + ", must be " + std::to_string(lo) + " to " +
                               std::to_string(hi));
}

void noteMissingDataObject(const std::string& tag) {
    if (std::find(missingDataObjects.begin(), missingDataObjects.end(), tag) == missingDataObjects.end())
        missingDataObjects.push_back(tag);
}

bool readSavedRecordRef(std::istream& in, std::optional<SavedRecordRef>& ref) {
    bool present;
    if (!readBinary(in, present)) return failRead(in);
    if (!present) {
        ref.reset();
        return true;
    }
    // Filled apart from ref, which thus keeps its old value when the id arrives but the tag does
    // not.
    SavedRecordRef read;
    if (!readLE32(in, read.id) || !readString(in, read.tag)) return failRead(in);
    ref = std::move(read);
    return true;
}

bool refuseDamagedTagOrNoteMissing(std::istream& in, const std::string& tag, bool kindHoldsControlBytes) {
    // The position counts from 0 in the raw tag: "ab", a line feed and "cd" is reported as 0x0A at
    // byte 2. It may lie past the part quoted.
    if (const size_t at = firstControlByte(tag); at != std::string::npos && !kindHoldsControlBytes)
        return refuseSaved(in, "a record named \"" + printableText(tag, kQuotedSavedTag) +
                                   "\", holding the control byte " +
                                   byteText(static_cast<unsigned char>(tag[at])) + " at byte " +
                                   std::to_string(at) + ", which no record of its kind holds");
    noteMissingDataObject(tag);
    return true;
}

bool readRefToNoRecord(std::istream& in) {
    std::optional<SavedRecordRef> ref;
    // An absent reference passes without a note. With no records loaded to show that the kind uses
    // control bytes, a tag holding one is refused.
    return readSavedRecordRef(in, ref) && (!ref || refuseDamagedTagOrNoteMissing(in, ref->tag, false));
}

bool reportMissingDataObjects() {
    // A save's bytes, quoted: no control byte of a damaged save goes into the log.
    for (const std::string& tag : missingDataObjects)
        logNotice("Data missing for object \"" + printableText(tag) + "\"");
    // The list stays filled, so a second call would log the same tags again.
    return missingDataObjects.empty();
}
