/*
 * Opens a dataset file, hands out its records one line at a time and reports faults with the file
 * and line they occurred at. A loader passes its reading loop to run, which calls nextRecord until
 * the file ends; fail logs and throws DatasetAborted, and runStep turns that into false. Open
 * files form a chain through previous_, so the number readers can find the innermost one without
 * being given it.
 */
#include "data/dataset_file.h"

#include "data/dataset.h"
#include "toolkit/compendium.h"
#include "toolkit/content_path.h"
#include "toolkit/log.h"
#include "toolkit/printable.h"
#include "toolkit/text.h"

namespace {

// Not owned: the constructor sets it and the destructor puts back the file that was current
// before.
const DatasetFile* currentFile = nullptr;

/// "Error in line n: " + text at ERROR, or "Warning in line n: " + text at WARNING, placed at
/// the file.
void tellAtLine(bool error, const std::string& path, int lineNumber, const std::string& text) {
    const std::string head =
        (error ? "Error in line " : "Warning in line ") + std::to_string(lineNumber) + ": ";
    error ? logError(datasetMessage(head + text), path) : logWarning(datasetMessage(head + text), path);
}

}  // namespace

std::string datasetMessage(const std::string& text) {
    return printableText(text, kPrintableMessageLimit);
}

XColor readLineColor(const std::string& text, const std::string& path, int lineNumber,
                     const std::string& lead, std::optional<size_t> column) {
    ColorTextFault fault;
    const XColor colour(text, &fault);
    // The colour is returned even when its text was faulty; a fault only produces a message, at
    // the level the fault itself chooses.
    if (!fault.message.empty())
        tellAtLine(fault.error, path, lineNumber,
                   lead + fault.message + (column ? " in column " + std::to_string(*column) : ""));
    return colour;
}

DatasetFile::DatasetFile(const std::string& path, const std::string& displayName) : path_(path) {
    logInfo("Loading " + displayName + "...");
    in_.open(contentPath(path));
    if (!in_.is_open()) {
        logFatal("Unable to open " + path, "GM::loadDataset()");
        JLog::closeBlock(2);
        // Leaves before the object is made current, so run refuses to call its body and the
        // destructor has nothing to restore.
        return;
    }
    open_ = true;
    previous_ = currentFile;
    currentFile = this;
    logInfo("[File: " + path + "] ");
}

DatasetFile::~DatasetFile() {
    // Restoring in this way needs nested files to be destroyed in the reverse order of their
    // opening.
    if (open_) currentFile = previous_;
}

const DatasetFile* DatasetFile::current() {
    return currentFile;
}

bool DatasetFile::run(const std::function<void()>& body) {
    return open_ && runStep(body);
}

bool DatasetFile::runStep(const std::function<void()>& step) {
    try {
        step();
    } catch (const DatasetAborted&) {
        return false;
    }
    return true;
}

bool DatasetFile::nextRawLine(std::string& line) {
    if (!open_ || !std::getline(in_, line)) return false;
    // Counts every raw line, blank and comment lines included, so messages give the line number an
    // editor shows.
    ++lineNumber_;
    // Drops the carriage return that files with Windows line ends leave before the break.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

bool DatasetFile::nextRecord() {
    while (nextRawLine(line_)) {
        fields_.clear();
        splitDataValues(line_, fields_);
        if (!fields_.empty()) return true;
    }
    // Keeps the last record's fields from being read again after the end of the file.
    fields_.clear();
    return false;
}

void DatasetFile::expectCount(size_t count) const {
    // Loaders call this before they read fields by index, so a short line stops here instead of
    // being indexed past its end.
    if (fields_.size() != count)
        fail("Incorrect data count, expected " + std::to_string(count) + " elements in line: \"" + line_ +
             "\"");
}

void DatasetFile::expectAtLeast(size_t count) const {
    if (fields_.size() < count)
        fail("Incorrect data count, expected at least " + std::to_string(count) + " elements in line: \"" +
             line_ + "\"");
}

void DatasetFile::fail(const std::string& text) const {
    failAt("Error in line " + std::to_string(lineNumber_) + ": " + text, path_);
}

void DatasetFile::failAt(const std::string& message, const std::string& place) {
    logFatal(datasetMessage(message), place);
    // Does not return, and callers rely on that by using looked-up values right after a failed
    // test. It must be called inside run or runStep.
    throw DatasetAborted{};
}

void DatasetFile::error(const std::string& text) const {
    tellAtLine(true, path_, lineNumber_, text);
}

void DatasetFile::warn(const std::string& text) const {
    tellAtLine(false, path_, lineNumber_, text);
}

XColor DatasetFile::colorField(size_t i) const {
    // The index doubles as the column in the message, so columns are counted from 0.
    return readLineColor(fields_[i], path_, lineNumber_, "", i);
}

int DatasetFile::readEnum(const char* const* names, int count, const char* typeName, const std::string& tag,
                          const std::string& text) const {
    int value = lookupEnum(names, count, text);
    // fail throws, so the value returned is a valid index into names.
    if (value < 0) fail(tag + " specifies unknown " + typeName + ": " + text);
    return value;
}
