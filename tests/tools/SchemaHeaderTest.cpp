// The published schema of the log file names the same columns, in the same order, as the header the
// plug-in writes, so the two cannot drift apart.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/export/PluginFixture.h"

namespace {

std::vector<std::string> SchemaFieldNames() {
    std::ifstream in(VELOMARK_SCHEMA_PATH);
    EXPECT_TRUE(in) << "cannot read " << VELOMARK_SCHEMA_PATH;
    const auto schema = nlohmann::json::parse(in);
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
}

}  // namespace
