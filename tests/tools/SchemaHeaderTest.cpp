// The header the plug-in writes (export/CsvColumns.h) is the one source of the column list: the
// published schema of the log file and the tests' own header text name the same columns, in the same
// order, so that neither drifts from it. test_format_facts.py holds the docs' copies to the schema.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/export/PluginFixture.h"
#include "tests/support/CsvText.h"

namespace {

nlohmann::json Schema() {
    std::ifstream in(VELOMARK_SCHEMA_PATH);
    EXPECT_TRUE(in) << "cannot read " << VELOMARK_SCHEMA_PATH;
    return nlohmann::json::parse(in);
}

std::vector<std::string> SchemaFieldNames() {
    const nlohmann::json schema = Schema();
    std::vector<std::string> names;
    for (const auto& field : schema.at("fields")) names.push_back(field.at("name").get<std::string>());
    return names;
}

class LogSchema : public ExportTests::PluginFixture {};

TEST_F(LogSchema, NamesTheHeadersColumnsInOrder) {
    const std::string header = TestHost::Utf8(ExportTests::A::GetFileHeader(plugin()));
    // Each name is followed by a comma, the last one too.
    std::string expected;
    for (const std::string& name : SchemaFieldNames()) expected += name + ",";
    EXPECT_EQ(header, expected);
    EXPECT_EQ(header, TestHost::Header) << "tests/support/CsvText.h";
}

// The names of the lights, in bit order, are the host's (Vx::LightNames), which the plug-in writes.
TEST(LogSchemaLights, AreTheHostsLightNamesInBitOrder) {
    std::vector<std::string> host;
    for (const std::u16string_view name : Vx::LightNames) host.push_back(TestHost::Utf8(std::u16string(name)));
    const nlohmann::json schema = Schema();
    nlohmann::json lightState;
    for (const auto& field : schema.at("fields"))
        if (field.at("name") == "lightState") lightState = field;
    EXPECT_EQ(lightState.at("lightNames").get<std::vector<std::string>>(), host);
}

}  // namespace
