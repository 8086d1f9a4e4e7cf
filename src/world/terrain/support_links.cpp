#include "world/terrain/support_links.h"

#include "toolkit/savestream.h"

const Pos3D supportSteps[kSupportDirections] = {
    Pos3D(0, -1, 0), Pos3D(1, 0, 0), Pos3D(0, 1, 0), Pos3D(-1, 0, 0), Pos3D(0, 0, 1),
    Pos3D(0, -1, 1), Pos3D(1, 0, 1), Pos3D(0, 1, 1), Pos3D(-1, 0, 1),
};

void writeSupportLinks(std::ostream& out, const std::vector<int32_t>& links) {
    writeVector(out, links);
}

bool readSupportLinks(std::istream& in, std::vector<int32_t>& links) {
    std::vector<int32_t> read;
    if (!readVector(in, read, kSupportDirections)) return false;
    for (int32_t d : read)
        if (!isSupportDirection(d))
            return refuseSaved(in, "support link direction " + intToString(d) + ", must be 0 to " +
                                       intToString(kSupportDirections - 1));
    links = std::move(read);
    return true;
}
