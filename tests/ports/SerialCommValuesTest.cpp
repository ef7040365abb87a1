/*
 * Feeds the reading of registry values from a fake key, so that sizes, missing zeros and the end
 * of the reading can be checked without a registry. ReadInto hands Read to ReadSerialCommValues as
 * a callback; each call gets an index, two buffers and their sizes, and a false result ends the
 * reading. The fake logs what each call was offered, so the tests see how the loop drives the key
 * as well as which names come out.
 */
#include "SerialCommValues.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace pidterm {
namespace {

using Names = std::vector<std::string>;

// Plays the serial-port key as RegEnumValueA shows it: a value whose name (with its zero) or data
// does not fit the sizes offered fails, as do indexes past the last value. Only the bytes it
// delivers are written, so whatever an earlier value left in the buffers stays there.
struct FakeSerialCommKey {
    struct Value {
        std::string name;
        std::string data;  // the stored bytes, a terminating zero included where there is one
    };
    std::vector<Value> values;
    std::vector<std::uint32_t> indexesRead;
    std::vector<std::uint32_t> nameSizesOffered;
    std::vector<std::uint32_t> dataSizesOffered;

    // Both sizes work in two directions: the room offered on entry, the bytes delivered on return.
    // A failed read leaves sizes and buffers as they were.
    bool Read(std::uint32_t index, char* name, std::uint32_t& nameSize, char* data,
              std::uint32_t& dataSize) {
        // Logged before the checks, so the read that fails is counted too.
        indexesRead.push_back(index);
        nameSizesOffered.push_back(nameSize);
        dataSizesOffered.push_back(dataSize);
        if (index >= values.size()) {
            return false;
        }
        const Value& value = values[index];
        // The name needs one byte more for its zero, while the data already includes a zero if it
        // has one. With 100 offered, a name of 99 characters fits and one of 100 fails, but data
        // of 100 bytes fits.
        if (value.name.size() + 1 > nameSize || value.data.size() > dataSize) {
            return false;
        }
        std::memcpy(name, value.name.c_str(), value.name.size() + 1);
        std::memcpy(data, value.data.data(), value.data.size());
        // The name size leaves out the zero and the data size counts a stored one: "a" with
        // Zeroed("COM3") gives 1 and 5.
        nameSize = static_cast<std::uint32_t>(value.name.size());
        dataSize = static_cast<std::uint32_t>(value.data.size());
        return true;
    }

    Names ReadInto(CommPortsList& list) {
        ReadSerialCommValues(list, [this](std::uint32_t index, char* name, std::uint32_t& nameSize,
                                          char* data, std::uint32_t& dataSize) {
            return Read(index, name, nameSize, data, dataSize);
        });
        return list.Names();
    }
};

// The zero is added as a character; as the string literal "\0" it would count as empty text and
// add nothing.
std::string Zeroed(const std::string& text) {
    return text + '\0';
}

TEST(SerialCommValues, ReadsValuesUntilTheFirstThatCannotBeRead) {
    const std::string longName(100, 'N');  // needs 101 bytes with its zero
    const std::string longData(100, 'D');  // 101 bytes with its zero
    const std::string fullData(99, 'F');   // exactly 100 bytes with its zero
    struct Case {
        const char* what;
        std::vector<FakeSerialCommKey::Value> values;
        Names names;
        // Calls made, the failing one included: three readable values take 4.
        std::size_t reads;
    };
    const Case cases[] = {
        {"no values", {}, {}, 1},
        {"all values in registry order",
         {{"\\Device\\Serial0", Zeroed("COM3")},
          {"\\Device\\Serial1", Zeroed("COM1")},
          {"\\Device\\VCP0", Zeroed("COM10")}},
         {"COM3", "COM1", "COM10"},
         4},
        {"the same port twice",
         {{"a", Zeroed("COM2")}, {"b", Zeroed("COM2")}},
         {"COM2", "COM2"},
         3},
        {"data of 100 bytes with its zero fits", {{"a", Zeroed(fullData)}}, {fullData}, 2},
        {"first value's data too long: nothing offered, nothing after it read",
         {{"a", Zeroed(longData)}, {"b", Zeroed("COM1")}},
         {},
         1},
        {"a name of 100 characters stops the reading; earlier ports stay",
         {{"a", Zeroed("COM1")}, {longName, Zeroed("COM2")}, {"c", Zeroed("COM3")}},
         {"COM1"},
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSerialCommKey key{c.values, {}, {}, {}};
        CommPortsList list;
        EXPECT_EQ(key.ReadInto(list), c.names);
        EXPECT_EQ(key.indexesRead.size(), c.reads);
        for (std::size_t i = 0; i < key.indexesRead.size(); ++i) {
            EXPECT_EQ(key.indexesRead[i], i);
            // The sizes must be set back to 100 before each read. After \Device\Serial0 the name
            // size is 15; offered again as it stands, it would be too small for \Device\Serial1,
            // which needs 16, and the reading would stop early.
            EXPECT_EQ(key.nameSizesOffered[i], 100u) << "read " << i;
            EXPECT_EQ(key.dataSizesOffered[i], 100u) << "read " << i;
        }
    }
}

TEST(SerialCommValues, NameIsCutAtTheFirstZeroOrAtTheBytesDelivered) {
    const std::string hundred(100, 'X');
    struct Case {
        const char* what;
        std::vector<FakeSerialCommKey::Value> values;
        Names names;
    };
    // The length 9 is given because the text would otherwise end at its inner zero. In the second
    // row COM5 overwrites just the first four bytes of COM123456, so a search for the zero that
    // ignored the delivered size would give COM523456.
    const Case cases[] = {
        {"bytes after the zero are not part of the name",
         {{"a", std::string("COM7\0junk", 9)}},
         {"COM7"}},
        {"no zero: the delivered bytes only, not what an earlier value left in the buffer",
         {{"a", Zeroed("COM123456")}, {"b", "COM5"}},
         {"COM123456", "COM5"}},
        {"no zero in a full buffer: all 100 bytes", {{"a", hundred}}, {hundred}},
        {"no bytes at all: an empty name", {{"a", ""}}, {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSerialCommKey key{c.values, {}, {}, {}};
        CommPortsList list;
        EXPECT_EQ(key.ReadInto(list), c.names);
    }
}

TEST(SerialCommValues, ReaderClaimingMoreThanTheBufferIsHeldToTheBuffer) {
    CommPortsList list;
    bool first = true;
    ReadSerialCommValues(
        list, [&first](std::uint32_t, char*, std::uint32_t&, char* data, std::uint32_t& dataSize) {
            // The second call ends the reading, so exactly one name is expected.
            if (!first) {
                return false;
            }
            first = false;
            std::memset(data, 'Y', 100);
            // Claims 5000 bytes where 100 were written. None of the 100 is a zero, so only the
            // limit to the buffer's size keeps the name from running past its end.
            dataSize = 5000;
            return true;
        });
    EXPECT_EQ(list.Names(), Names{std::string(100, 'Y')});
}

}  // namespace
}  // namespace pidterm
