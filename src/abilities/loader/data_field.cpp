// The "KEY=value|KEY=value" data fields of ability lines and effect lines: the syntax, the
// key, repetition and parameter checks, and the keys a type requires or refuses, shared by both.

#include "abilities/ability_tables.h"
#include "abilities/loader/loader_internal.h"
#include "toolkit/log.h"
#include "toolkit/text.h"

namespace ability_loader {

// Splits a data field at "|" and has readDataItem check each piece, mark its key in given and pass
// it to the caller's readItem; the marks are then compared with the type's validity table. The
// caller supplies given cleared, with one entry per key, and can use it for its own rules
// afterwards. A field of "-" returns false without reading items, but is still refused when the
// type requires a key.
bool Reader::readDataField(const std::string& field, const DataFieldKind& kind, const std::string& typeName,
                           const unsigned char* validity, bool given[],
                           const std::function<void(const DataItem&)>& readItem) {
    const std::string owner = kind.owner;
    if (field == "-") {
        for (int key = 0; key < kind.keyCount; ++key)
            if (validity[key] == SAD_REQUIRED)
                refuse(" " + owner + " (" + typeName +
                       ") missing required data parameter: " + kind.keyNames[key]);
        return false;
    }

    std::vector<std::string> items;
    splitString(field, '|', items);
    for (const std::string& text : items) readDataItem(text, kind, given, readItem);

    // This waits until the last item is read, since only then are absent keys known. An
    // inapplicable key has been read by now and is reported through lineError, while a missing one
    // goes through refuse.
    for (int key = 0; key < kind.keyCount; ++key) {
        if (given[key] && validity[key] == SAD_NA)
            lineError(" provides inapplicable " + owner + " data type: " + kind.keyNames[key]);
        else if (!given[key] && validity[key] == SAD_REQUIRED)
            refuse(" failed to provide a required " + owner + " data type: " + kind.keyNames[key]);
    }
    return true;
}

void Reader::readDataItem(const std::string& text, const DataFieldKind& kind, bool given[],
                          const std::function<void(const DataItem&)>& readItem) {
    const std::string owner = kind.owner;
    size_t eq = text.find('=');
    if (eq == std::string::npos)
        refuse(" " + owner + " data missing an assignment operator in \"" + text + "\"");
    DataItem item;
    item.keyName = text.substr(0, eq);
    item.key = lookupEnum(kind.keyNames, kind.keyCount, item.keyName);
    if (item.key < 0) refuse(std::string(" specifies unknown ") + kind.enumName + ": " + item.keyName);
    // With "A=1|A=2" the second item finds its key already marked and is refused.
    if (given[item.key]) refuse(" repeats " + owner + " data type: " + item.keyName);
    given[item.key] = true;

    // Only the first "=" separates key and value, so a value may contain more of them.
    item.value = text.substr(eq + 1);
    const std::string named = std::string(" ") + kind.parameterOwner + " (" + item.keyName + ")";
    if (!splitNameAndDegree(item.value, item.parameter))
        refuse(named + " does not properly enclose parameter with delimiters (\"()\")");
    if (kind.parameterRule[item.key] == SAD_REQUIRED && item.parameter.empty())
        refuse(named + " does not provide required additional parameter");
    if (kind.parameterRule[item.key] == SAD_NA && !item.parameter.empty())
        refuse(named + " provides unnecesary additional parameter");
    readItem(item);
}

}  // namespace ability_loader
