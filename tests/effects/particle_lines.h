#pragma once
// Particle record lines built from a valid default with some columns changed: the particle
// tests vary them column by column, and the tests of datasets that name particles load a few
// real templates with them.

#include <map>
#include <string>
#include <vector>

/// A record line: the default's columns (1-based) with some replaced.
inline std::string particleLine(std::vector<std::string> columns, const std::map<int, std::string>& changes) {
    for (const auto& [column, value] : changes) columns.at(static_cast<size_t>(column - 1)) = value;
    std::string out;
    for (const std::string& c : columns) out += (out.empty() ? "" : " ") + c;
    return out + "\n";
}

/// A static generic 3-D particle with an endless life and nothing else: 55 columns.
inline std::string line3D(const std::string& tag, const std::map<int, std::string>& changes = {}) {
    std::vector<std::string> c(55, "-");
    c[0] = tag, c[1] = "GEN", c[2] = "INF", c[5] = "STATIC", c[9] = "0", c[10] = "NONE", c[13] = "0";
    c[14] = c[19] = c[24] = c[29] = "NONE";
    return particleLine(c, changes);
}

/// A static generic 2-D particle with an endless life and nothing else: 61 columns.
inline std::string line2D(const std::string& tag, const std::map<int, std::string>& changes = {}) {
    std::vector<std::string> c(61, "-");
    c[0] = tag, c[1] = "GEN", c[2] = "NONE", c[3] = "INF", c[6] = "STATIC", c[10] = "NONE", c[13] = "0";
    c[14] = c[19] = c[24] = c[29] = "NONE";
    return particleLine(c, changes);
}
