#include "common/json_writer.h"
#include "common/sha256.h"
#include "support/scratch_dir.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace orvane {
namespace {

// One document of every kind of value, nested, with empty containers.
void write_sample(JsonWriter& json)
{
    json.begin_object();
    json.key("name");
    json.value("a \"quoted\"\n\\ name");
    json.key("list");
    json.begin_array();
    json.value(1);
    json.value(2.5);
    json.null();
    json.value(true);
    json.begin_object();
    json.end_object();
    json.end_array();
    json.key("empty");
    json.begin_array();
    json.end_array();
    json.key("inner");
    json.begin_object();
    json.key("off");
    json.value(false);
    json.end_object();
    json.end_object();
    json.finish();
}

struct LayoutCase {
    const char* name;
    JsonWriter::Layout layout;
    const char* text;
};

class JsonWriterLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(JsonWriterLayouts, WriteEveryKindOfValue)
{
    std::ostringstream out;
    JsonWriter json(out, GetParam().layout);
    write_sample(json);
    EXPECT_EQ(out.str(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonWriterLayouts,
    ::testing::Values(LayoutCase{"OneLine", JsonWriter::Layout::OneLine,
                                 "{\"name\": \"a \\\"quoted\\\"\\u000a\\\\ name\", \"list\": [1, 2.5, null, true, {}], "
                                 "\"empty\": [], \"inner\": {\"off\": false}}\n"},
                      LayoutCase{"Indented", JsonWriter::Layout::Indented,
                                 "{\n"
                                 "  \"name\": \"a \\\"quoted\\\"\\u000a\\\\ name\",\n"
                                 "  \"list\": [\n"
                                 "    1,\n"
                                 "    2.5,\n"
                                 "    null,\n"
                                 "    true,\n"
                                 "    {}\n"
                                 "  ],\n"
                                 "  \"empty\": [],\n"
                                 "  \"inner\": {\n"
                                 "    \"off\": false\n"
                                 "  }\n"
                                 "}\n"}),
    [](const auto& test) { return std::string(test.param.name); });

// The FIPS 180-2 examples.
TEST(Sha256, KnownDigests)
{
    EXPECT_EQ(sha256_hex(QByteArray()), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256_hex(QByteArray("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256_hex(QByteArray("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(sha256_hex(QByteArray(1000000, 'a')), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// A file is hashed in pieces, as its bytes in one go are; a file that
// cannot be opened has no digest.
TEST(Sha256, OfAFileAsOfItsBytes)
{
    testing::ScratchDir scratch;
    QByteArray bytes;
    for (int i = 0; i < 200000; ++i) bytes.append(char(i * 7919 % 251));
    testing::write_text_file("bytes.bin", bytes.toStdString());
    EXPECT_EQ(sha256_hex_of_file("bytes.bin"), sha256_hex(bytes));
    EXPECT_EQ(sha256_hex_of_file("missing.bin"), std::nullopt);
}

}  // namespace
}  // namespace orvane
