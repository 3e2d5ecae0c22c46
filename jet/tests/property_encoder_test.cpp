// The properties encoder: every property blob of every fixture decodes and
// encodes back to the bytes Access stored; edited maps read back as edited.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "jet/database.h"
#include "jet/error.h"
#include "jet/catalog/property_encoder.h"
#include "needs_fixtures.h"

namespace morvik::jet {
namespace {

size_t firstDifference(const Bytes& a, const Bytes& b)
{
    return size_t(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
}

// Byte for byte: the name list may hold names no entry uses, the object's
// block may come last, and Access writes some small numbers in four bytes;
// the decoded maps remember all three.
TEST(PropertyEncoderTest, EveryStoredBlobEncodesToItsOwnBytes)
{
    MORVIK_NEEDS_FIXTURES();
    size_t blobs = 0;
    for (const auto& name : testing::fixtureNames()) {
        auto db = Database::open(testing::fixture(name));
        for (const auto& object : db->catalog().objects()) {
            Bytes blob = db->catalog().propertyBlob(object);
            if (blob.empty())
                continue;
            ++blobs;
            SCOPED_TRACE(name + ": " + object.name);
            Bytes encoded = encodeProperties(parseProperties(blob));
            EXPECT_EQ(firstDifference(encoded, blob), blob.size());
            EXPECT_EQ(encoded.size(), blob.size());
        }
    }
    EXPECT_GT(blobs, 20u);
}

TEST(PropertyEncoderTest, EditedMapsReadBack)
{
    ObjectProperties props;
    setProperty(props.object, "Description", std::string("订单 and more"));
    PropertyMap column;
    column.name = "价格";
    setProperty(column, "DefaultValue", std::string("0"));
    setProperty(column, "Required", true);
    setProperty(column, "DecimalPlaces", uint8_t(2));
    setProperty(column, "ColumnWidth", int16_t(-1));
    setProperty(column, "GUID", Guid{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}});
    props.columns.push_back(column);

    ObjectProperties read = parseProperties(encodeProperties(props));
    EXPECT_EQ(read.object.value("description"), Value(std::string("订单 and more")));
    const PropertyMap& readColumn = read.column("价格");
    EXPECT_EQ(readColumn.value("DefaultValue"), Value(std::string("0")));
    EXPECT_EQ(readColumn.value("Required"), Value(true));
    EXPECT_EQ(readColumn.value("DecimalPlaces"), Value(uint8_t(2)));
    EXPECT_EQ(readColumn.value("ColumnWidth"), Value(int16_t(-1)));
    EXPECT_EQ(readColumn.value("GUID"), props.columns[0].value("GUID"));

    // Replacing and removing.
    setProperty(props.columns[0], "defaultvalue", std::string("1"));
    setProperty(props.columns[0], "Required", Value{});
    read = parseProperties(encodeProperties(props));
    EXPECT_EQ(read.column("价格").value("DefaultValue"), Value(std::string("1")));
    EXPECT_EQ(read.column("价格").find("Required"), nullptr);
}

TEST(PropertyEncoderTest, EmptyMapsGiveAnEmptyBlobAndWrongTypesAreRefused)
{
    EXPECT_TRUE(encodeProperties(ObjectProperties{}).empty());
    ObjectProperties props;
    props.object.properties.push_back({"Description", uint8_t(ColumnType::Long), 0, std::string("text")});
    EXPECT_THROW(encodeProperties(props), Error);
}

}  // namespace
}  // namespace morvik::jet
