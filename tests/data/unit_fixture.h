#pragma once
// Test support for the datasets of items and units: the small full dataset folder under
// tests/fixtures/datasets, its earlier datasets loaded on demand, and record lines built from a
// valid base line with some columns replaced.

#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "data/dataset.h"
#include "data_fixture.h"

inline std::string datasetsDir() {
    return fixturePath("datasets");
}

class UnitDataTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        world.particles = {{"SHOT", 1}, {"THROWN", 1}, {"SWING", 1}, {"BLINK", 3}, {"SMOKE", 0}};
    }

    static std::string objects(const std::string& name) { return datasetsDir() + "/data/objects/" + name; }
    static std::string mechanics(const std::string& name) {
        return datasetsDir() + "/data/mechanics/" + name;
    }

    /// Loads the fixture datasets that items need (explosions to sound classes).
    void loadBeforeItems() {
        ASSERT_TRUE(DataLoaders::loadExplosions(objects("explosions.xt")));
        ASSERT_TRUE(DataLoaders::loadTraits(objects("traits.xt")));
        ASSERT_TRUE(DataLoaders::loadMaterials(objects("materials.xt")));
        ASSERT_TRUE(DataLoaders::loadSoundClasses(objects("sound_classes.xt")));
    }
    /// Everything up to and including the items and the inventory slots.
    void loadThroughSlots() {
        loadBeforeItems();
        ASSERT_TRUE(DataLoaders::loadItems(objects("items.xt")));
        DataLoaders::processItems();
        ASSERT_TRUE(DataLoaders::loadInventorySlots(mechanics("inventory.xt")));
        DataLoaders::findRequiredSlots();
    }
    void loadThroughAnatomies() {
        loadThroughSlots();
        ASSERT_TRUE(DataLoaders::loadBodyParts(mechanics("bodyparts.xt")));
        ASSERT_TRUE(DataLoaders::loadAnatomies(mechanics("anatomy.xt")));
    }
    void loadThroughArmors() {
        loadThroughAnatomies();
        ASSERT_TRUE(DataLoaders::loadRaces(objects("races.xt")));
        ASSERT_TRUE(DataLoaders::loadArmors(objects("armor.xt")));
        DataLoaders::processArmors();
    }

    /// The fields of the fixture line whose tag is `tag` in a dataset file.
    static std::vector<std::string> fixtureFields(const std::string& file, const std::string& tag) {
        std::ifstream in(file);
        std::string line;
        while (std::getline(in, line)) {
            std::vector<std::string> fields;
            splitDataValues(line, fields);
            if (!fields.empty() && fields[0] == tag) return fields;
        }
        ADD_FAILURE() << "no line " << tag << " in " << file;
        return {};
    }

    /// A record line: the fields with some columns replaced, quoted where they hold blanks.
    static std::string line(std::vector<std::string> fields, const std::map<int, std::string>& changes = {}) {
        for (const auto& [column, value] : changes) fields.at(static_cast<size_t>(column)) = value;
        std::ostringstream out;
        for (const std::string& f : fields) {
            if (out.tellp() > 0) out << ' ';
            if (f.empty() || f.find(' ') != std::string::npos)
                out << '"' << f << '"';
            else
                out << f;
        }
        out << '\n';
        return out.str();
    }
};
