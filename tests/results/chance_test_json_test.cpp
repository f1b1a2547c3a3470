// The chance_test object of the sidecar and the atlas result: written after
// everything else, read back equal, absent without a test, and refused,
// with its key path, when edited into something no test gives.
#include "results/chance_test_json.h"
#include "common/error.h"
#include "results/atlas_result_json.h"
#include "results/sidecar_json.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <functional>
#include <limits>

namespace orvane {
namespace {

constexpr double kNone = std::numeric_limits<double>::infinity();

// Three trials: one better than the pattern, one worse, one without candidate.
ChanceTestRecord small_test()
{
    return chance_test_record(-3.5, 42, {-4.25, 1.5, kNone});
}

ResultSidecar sidecar_with(std::optional<ChanceTestRecord> test)
{
    ResultSidecar sidecar{"orvane 9.9.9",
                          "2024-05-17T10:04:05Z",
                          SidecarPattern{{}, number_markers({{400, 400}, {400, 300}, {300, 300}}), std::nullopt},
                          SidecarMap{{}, 2000, 45, 6.5, 4},
                          SidecarSettings{3.9, 0.4, false},
                          {},
                          {}};
    sidecar.chance_test = std::move(test);
    return sidecar;
}

std::string parse_error(const std::string& text)
{
    try {
        parse_sidecar(QByteArray::fromStdString(text), QStringLiteral("s.json"));
    } catch (const Error& error) {
        return error.what();
    }
    return "no error";
}

TEST(ChanceTestJson, IsWrittenLastAndReadsBackEqual)
{
    const std::string text = sidecar_json(sidecar_with(small_test()));
    EXPECT_NE(text.find("  \"chance_test\": {\n"
                        "    \"trials\": 3,\n"
                        "    \"seed\": 42,\n"
                        "    \"null_model\": \"as many markers"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("    \"observed_log10_expected\": -3.5,\n"
                        "    \"at_least_as_good\": 1,\n"
                        "    \"p_value\": 0.5,\n"
                        "    \"p_interval_95\": [\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("    \"without_candidate\": 1,\n"
                        "    \"trial_bests\": [\n"
                        "      -4.25,\n"
                        "      1.5,\n"
                        "      null\n"
                        "    ]\n"
                        "  }\n"
                        "}\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(parse_sidecar(QByteArray::fromStdString(text), "s.json"), sidecar_with(small_test()));
}

TEST(ChanceTestJson, IsAbsentWithoutATestAndAFileWithoutItReadsAsNone)
{
    const std::string text = sidecar_json(sidecar_with(std::nullopt));
    EXPECT_EQ(text.find("chance_test"), std::string::npos);
    EXPECT_EQ(parse_sidecar(QByteArray::fromStdString(text), "s.json").chance_test, std::nullopt);
}

// A pattern without candidate scores +infinity, written as null, as are
// the trials without one.
TEST(ChanceTestJson, AnObservedInfinityRoundTripsAsNull)
{
    const ChanceTestRecord nothing = chance_test_record(kNone, 0, {kNone, kNone});
    EXPECT_EQ(nothing.at_least_as_good, 2u);
    EXPECT_EQ(nothing.p_value, 1.0);
    const std::string text = sidecar_json(sidecar_with(nothing));
    EXPECT_NE(text.find("\"observed_log10_expected\": null"), std::string::npos);
    EXPECT_EQ(parse_sidecar(QByteArray::fromStdString(text), "s.json").chance_test, nothing);
}

TEST(ChanceTestJson, TheAtlasResultCarriesTheSameObject)
{
    AtlasResult result{
        "orvane 9.9.9", "2024-05-17T10:04:05Z", sidecar_with(std::nullopt).pattern, "atlas", {}, {}, {}, {}};
    for (const std::optional<ChanceTestRecord>& test :
         {std::optional<ChanceTestRecord>(), std::optional(small_test())}) {
        result.chance_test = test;
        const std::string text = atlas_result_json(result);
        EXPECT_EQ(text.find("chance_test") != std::string::npos, test.has_value());
        EXPECT_EQ(parse_atlas_result(QByteArray::fromStdString(text), "a.json"), result);
    }
}

struct BadTest {
    const char* name;
    std::function<void(QJsonObject&)> edit;
    const char* message;
};

void PrintTo(const BadTest& c, std::ostream* os)
{
    *os << c.name;
}

class EditedChanceTest : public ::testing::TestWithParam<BadTest> {};

TEST_P(EditedChanceTest, IsRefusedNamingTheKey)
{
    QJsonObject root =
        QJsonDocument::fromJson(QByteArray::fromStdString(sidecar_json(sidecar_with(small_test())))).object();
    QJsonObject test = root.value("chance_test").toObject();
    GetParam().edit(test);
    root.insert("chance_test", test);
    EXPECT_EQ(parse_error(QJsonDocument(root).toJson().toStdString()), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditedChanceTest,
    ::testing::Values(
        BadTest{"TrialsMissing", [](QJsonObject& o) { o.remove("trials"); }, "s.json: chance_test.trials: missing"},
        BadTest{"FractionalTrials", [](QJsonObject& o) { o["trials"] = 2.5; },
                "s.json: chance_test.trials: expected a whole number"},
        BadTest{"TooFewBests", [](QJsonObject& o) { o["trials"] = 4; },
                "s.json: chance_test.trial_bests: expected 4 entries (chance_test.trials), not 3"},
        BadTest{"TextBest",
                [](QJsonObject& o) {
                    QJsonArray bests = o["trial_bests"].toArray();
                    bests[1] = "worse";
                    o["trial_bests"] = bests;
                },
                "s.json: chance_test.trial_bests[1]: expected a number"},
        BadTest{"NegativeSeed", [](QJsonObject& o) { o["seed"] = -1; },
                "s.json: chance_test.seed: expected a whole number from 0 to 9007199254740992"},
        BadTest{"EmptyNullModel", [](QJsonObject& o) { o["null_model"] = ""; },
                "s.json: chance_test.null_model: expected the null model in words, not \"\""},
        BadTest{"CountNotTheBests'", [](QJsonObject& o) { o["at_least_as_good"] = 2; },
                "s.json: chance_test.at_least_as_good: 2 does not match chance_test.trial_bests, which give 1"},
        BadTest{"WithoutCandidateNotTheBests'", [](QJsonObject& o) { o["without_candidate"] = 0; },
                "s.json: chance_test.without_candidate: 0 does not match chance_test.trial_bests, which give 1"},
        BadTest{"PValueNotTheCounts'", [](QJsonObject& o) { o["p_value"] = 0.25; },
                "s.json: chance_test.p_value: 0.25 does not match chance_test.trial_bests, which give 0.5"},
        BadTest{"PValueAboveOne", [](QJsonObject& o) { o["p_value"] = 1.5; },
                "s.json: chance_test.p_value: expected a number from 0 to 1, not 1.5"},
        BadTest{"IntervalOfOneEnd", [](QJsonObject& o) { o["p_interval_95"] = QJsonArray{0.1}; },
                "s.json: chance_test.p_interval_95: expected [low, high], not 1 numbers"},
        BadTest{"IntervalNotTheCounts'",
                [](QJsonObject& o) {
                    o["p_interval_95"] = QJsonArray{0.0, 1.0};
                },
                "s.json: chance_test.p_interval_95[0]: 0.0 does not match chance_test.trial_bests, which give "
                "0.00840375865961264"},
        BadTest{"NotAnObject",
                [](QJsonObject& o) {
                    o = QJsonObject{{"x", 1}};
                },
                "s.json: chance_test.trials: missing"}),
    [](const auto& test) {
        std::string name = test.param.name;
        std::erase(name, '\'');
        return name;
    });

}  // namespace
}  // namespace orvane
