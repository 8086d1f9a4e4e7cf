// Global variables, templates and continuation lines of the particle files, through the loaders
// that use them.
#include "effects/particle_preprocess.h"
#include "test_particle_fixture.h"

namespace {

// Feeds small file texts through the 2D and 3D loaders and checks the records or the log text they
// leave. Three mechanisms meet here: a __X__ variable is replaced in the fields of later lines, a
// template stores lines and builds them for its rows when {/TEMPLATE} arrives, and a line starting
// with + adds to a record above it. Fatal texts come back with the file's path written as @, so
// they can be compared exactly.
class ParticlePreprocess : public ParticleTest {};

// Tokens are taken by copy because parseDataValues() rewrites them in place. It returns true for a
// line that defines a variable and false for an ordinary line, which is checked here.
std::vector<std::string> substituted(GlobalVariableParse& vars, std::vector<std::string> tokens,
                                     int line = 9) {
    EXPECT_FALSE(vars.parseDataValues(tokens, line));
    return tokens;
}

TEST_F(ParticlePreprocess, VariablesSubstituteOncePerFieldInDefinitionOrder) {
    GlobalVariableParse vars("file.xt");
    std::vector<std::string> def = {"__A__", "5"};
    EXPECT_TRUE(vars.parseDataValues(def, 1));
    def = {"__BB__", "x__A__"};  // a value may use an earlier variable
    EXPECT_TRUE(vars.parseDataValues(def, 2));
    ASSERT_EQ(vars.variables().size(), 2u);
    // The value is resolved when it is defined, so it is stored as x5 and no longer mentions
    // __A__.
    EXPECT_EQ(vars.variables()[1].value, "x5");

    EXPECT_EQ(substituted(vars, {"x__A__y"}), std::vector<std::string>{"x5y"});
    // Two different variables in one field: only the first defined is replaced.
    EXPECT_EQ(substituted(vars, {"__BB____A__"}), std::vector<std::string>{"__BB__5"});
    EXPECT_EQ(substituted(vars, {"p__A__", "__BB__q", "GEN"}),
              (std::vector<std::string>{"p5", "x5q", "GEN"}));
    // Glyph lists and tags joined by double underscores are not variable names, even where a
    // piece has the form of one.
    for (const char* kept : {"A__#196__RADIOF", "A__B__C", "LSNS__LSEW__X", "MY__BIG__SPARK", "P__Q__"})
        EXPECT_EQ(substituted(vars, {kept}), std::vector<std::string>{kept});
}

TEST_F(ParticlePreprocess, BadVariablesAreRefusedWithTheirLine) {
    struct Case {
        const char* name;
        std::string text;
        std::string fatal;
    } cases[] = {
        {"redefined", "__A__ 1\n__A__ 2\n",
         "Redefining existing global variable: \"__A__\" | GlobalVariableParse::parseDataValues()"},
        {"no closing underscores", "__AB 1\n",
         "Global variable uses incorrect syntax (__AB), expected: \"__XXX__\" | "
         "GlobalVariableParse::parseDataValues()"},
        {"unnamed", "____ 1\n",
         "Unnamed global variable defined (\"____\") | GlobalVariableParse::parseDataValues()"},
        // A variable whose value names itself would leave its own name in every field using it.
        {"refers to itself", "// x\n__A__ x__A__\n",
         "Error in line 2: Global variable \"__A__\" refers to itself | @"},
        {"cycle", "__A__ __B__\n__B__ __A__\n",
         "Error in line 2: Global variable \"__B__\" refers to itself | @"},
        {"undefined", "__A__ 1\n\n" + line2D("__Q__"),
         "Error in line 3: Undefined global variable \"__Q__\" | @"},
    };
    for (const Case& c : cases) {
        // Records left by one case must not reach the next. Variables need no such step:
        // definitions end with their load, so later cases can define __A__ anew.
        Particle2D::clearParticles();
        EXPECT_EQ(fatalLoading(Particle2D::loadParticles, c.text), c.fatal) << c.name;
    }
}

// Rows and lines may be mixed: the Blue row comes after the record and still gets both lines,
// because nothing is built until {/TEMPLATE}. Global variables are replaced inside rows too, so
// __COLOR__ gives red5 to the first record. Braces may stand apart from the values or touch them.
TEST_F(ParticlePreprocess, TemplateBuildsEveryLineOncePerRow) {
    const std::string text =
        "__COLOR__ red5\n"
        "{ ?NAME ?COL }\n"
        "{ Red __COLOR__ }\n" +
        line2D("Spark?NAME", {{15, "SET"}, {16, "?COL"}}) + "+T BIRTH 0 Shown?NAME\n" +
        "{Blue blue5}\n"
        "{/TEMPLATE}\n";
    ASSERT_TRUE(load(Particle2D::loadParticles, text));
    ASSERT_EQ(particle2DCompendium.size(), 2u);
    EXPECT_EQ(record2D(0).tag, "SparkRed");
    EXPECT_EQ(record2D(0).foreBlend.color, XColor("red5"));
    ASSERT_EQ(record2D(0).triggers.size(), 1u);
    EXPECT_EQ(record2D(0).triggers[0].name, "ShownRed");
    EXPECT_EQ(record2D(1).tag, "SparkBlue");
    EXPECT_EQ(record2D(1).foreBlend.color, XColor("blue5"));
    ASSERT_EQ(record2D(1).triggers.size(), 1u);
    EXPECT_EQ(record2D(1).triggers[0].name, "ShownBlue");
}

TEST_F(ParticlePreprocess, TemplateLinesAreNumberedBackFromTheMarker) {
    // The bad record is the second stored line; the marker is line 6 and two lines are stored.
    const std::string text =
        "{ ?N }\n{ 1 }\n\n" + line3D("A?N") + line3D("B?N", {{2, "XYZ"}}) + "{/TEMPLATE}\n";
    EXPECT_EQ(fatalLoading(Particle3D::loadParticles, text),
              "Error in line 5: B1 specifies unknown particleType: XYZ | @");
}

TEST_F(ParticlePreprocess, TemplateFaultsAreRefused) {
    const std::string rec = line2D("P?N");
    const char* const place = " | ParticleTemplateParser::parse()";
    struct Case {
        const char* name;
        std::string text;
        std::string fatal;
    } cases[] = {
        {"subset listed first", "{ ?N ?NAME }\n",
         std::string("Template variable \"?N\" is a subset of a later variable \"?NAME\"--the longer "
                     "variable must be "
                     "listed first") +
             place},
        {"listed twice", "{ ?A ?A }\n", std::string("Template variable \"?A\" is listed twice") + place},
        {"missing prefix", "{ ?A B }\n", std::string("Template variable \"B\" missing prefix: ?") + place},
        {"row too short", "{ ?A ?B }\n{ 1 }\n",
         std::string(
             "Particle template data on line 2 does not provide matching number of values (2) (or you may "
             "have forgotten to close an earlier template)") +
             place},
        {"end without template", "\n{/TEMPLATE}\n",
         std::string("No template variables defined but template ended in line 2") + place},
        {"empty braces", "{ }\n", std::string("Empty template data found in line 1") + place},
        // A lone opening brace used to leave nothing to take the closing brace from.
        {"lone brace", "{\n", std::string("Empty template data found in line 1") + place},
        {"glued empty braces", "{}\n", std::string("Empty template data found in line 1") + place},
        {"file ends inside template", "{ ?N }\n{ 1 }\n" + rec,
         "Particle template beginning with variable \"?N\" not closed properly (expected a \"{/TEMPLATE}\" "
         "after "
         "templated particles) | Particle2D::loadParticles()"},
    };
    for (const Case& c : cases) {
        Particle2D::clearParticles();
        EXPECT_EQ(fatalLoading(Particle2D::loadParticles, c.text), c.fatal) << c.name;
    }
    Particle2D::clearParticles();
    // The longer name listed first is accepted. Names are replaced as plain text, so with ?N
    // handled first, ?NAME would turn into the value of ?N followed by AME.
    EXPECT_EQ(fatalLoading(Particle2D::loadParticles, "{ ?NAME ?N }\n{ a b }\n" + rec + "{/TEMPLATE}\n"), "");
    EXPECT_EQ(fatalLoading(Particle3D::loadParticles, "{ ?N }\n" + line3D("P?N")),
              "Particle template beginning with variable \"?N\" not closed properly (expected a "
              "\"{/TEMPLATE}\" after "
              "templated particles) | Particle3D::loadParticles()");
}

// Without rows the stored line is built once as it stands, so ?N stays in the tag and the load
// still succeeds, with a warning.
TEST_F(ParticlePreprocess, TemplateWithoutRowsWarnsAndKeepsTheLinesUnchanged) {
    ASSERT_TRUE(load(Particle3D::loadParticles, "{ ?N }\n" + line3D("P?N") + "{/TEMPLATE}\n"));
    ASSERT_EQ(particle3DCompendium.size(), 1u);
    EXPECT_EQ(record3D(0).tag, "P?N");
    EXPECT_EQ(
        entriesAt(LOG_WARNING),
        std::vector<std::string>{"Template variables defined (beginning with \"?N\"), but no templates were "
                                 "created from them--creating unmodified particles instead | "
                                 "ParticleTemplateParser3D::build()"});
}

TEST_F(ParticlePreprocess, ContinuationLinesNeedARecordAbove) {
    // These lines used to be read against a record that was not there.
    const std::string child = "+ P BIRTH 0 - 0 0 1 1 - 0 0 IMM 0 0 0\n";
    EXPECT_EQ(fatalLoading(Particle3D::loadParticles, child),
              "Error in line 1: \"+\" line has no particle record above it | @");
    Particle3D::clearParticles();
    // The +S line is the first one stored, so the template has no record yet when it is built. Its
    // number is again counted back from the marker: 4 less 1 is 3.
    EXPECT_EQ(
        fatalLoading(Particle3D::loadParticles, "{ ?N }\n{ 1 }\n+S BIRTH 0 PLAY boom - 0\n{/TEMPLATE}\n"),
        "Error in line 3: \"+S\" line has no particle record above it | @");
    EXPECT_EQ(fatalLoading(Particle2D::loadParticles, "\n+T BIRTH 0 Go\n"),
              "Error in line 2: \"+T\" line has no particle record above it | @");
}

// The line after the template goes to First, the last record read outside it, and not to T2, which
// the template built last. Records 1 and 2 are T1 and T2 and stay without a trigger.
TEST_F(ParticlePreprocess, ContinuationAfterTemplateContinuesTheRecordBeforeIt) {
    const std::string text =
        line2D("First") + "{ ?N }\n{ 1 }\n{ 2 }\n" + line2D("T?N") + "{/TEMPLATE}\n" + "+T DEATH 0 Done\n";
    ASSERT_TRUE(load(Particle2D::loadParticles, text));
    ASSERT_EQ(particle2DCompendium.size(), 3u);
    ASSERT_EQ(record2D(0).triggers.size(), 1u);
    EXPECT_EQ(record2D(0).triggers[0].name, "Done");
    EXPECT_TRUE(record2D(1).triggers.empty());
    EXPECT_TRUE(record2D(2).triggers.empty());
}

}  // namespace
