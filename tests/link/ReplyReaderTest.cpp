/*
 * Feeds a reply reader scripted bytes and silences through a fake channel and checks the tokens it
 * yields. A token is the text before a space, and each read fills or skips one of eleven
 * positions. If no space comes within them, the reader must stop sampling, tell the operator,
 * close the port and end the process, which here throws. Counts of reads and unread bytes show
 * that it takes neither more nor less than that.
 */
#include "ReplyReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FakeOperator.h"
#include "FakeSerialChannel.h"

namespace pidterm {
namespace {

using test::EventLog;
using test::FakeOperator;
using test::FakeSerialChannel;
using test::ProcessExited;
using test::ThrowingProcessEnd;

// What arrives at the port: bytes, and "~" for a read that delivers nothing.
void Script(FakeSerialChannel& channel, const std::string& stream) {
    // Feeds bytes singly so that a silence can stand between any two of them. The tilde itself can
    // therefore not be sent as data.
    for (char c : stream) {
        if (c == '~') {
            channel.FeedGap();
        } else {
            channel.Feed(std::string(1, c));
        }
    }
}

struct ReaderFixture : ::testing::Test {
    EventLog log;
    FakeSerialChannel channel{log};
    FakeOperator op{log};
    ThrowingProcessEnd end;
    // Declared last because it is built from the members above.
    ReplyReader reader{channel, op, end};
};

struct TokenCase {
    const char* name;
    std::string stream;
    std::vector<std::string> tokens;  // what callers see, one per ReadAnswer
};

class ReadAnswerTokens : public ReaderFixture, public ::testing::WithParamInterface<TokenCase> {};

TEST_P(ReadAnswerTokens, YieldsTheTextUpToTheSpace) {
    Script(channel, GetParam().stream);
    // All tokens come from one script, so a read that takes a byte too many also spoils the token
    // after it.
    for (const auto& expected : GetParam().tokens) {
        reader.ReadAnswer();
        EXPECT_EQ(reader.Token(), expected);
    }
    EXPECT_EQ(channel.Pending(), 0u) << "the reader consumed more or less than the tokens";
}

// The zero-byte case passes its length, 4, since the literal would otherwise end at the zero; the
// "5" after it is consumed but not visible. The last two cases use all eleven positions: ten
// silences and the space, or one silence, nine characters and the space.
INSTANTIATE_TEST_SUITE_P(
    Tokens, ReadAnswerTokens,
    ::testing::Values(TokenCase{"TwoCharacters", "25 ", {"25"}},
                      TokenCase{"LoneSpaceIsEmpty", " ", {""}},
                      TokenCase{"TenCharacters", "0123456789 ", {"0123456789"}},
                      TokenCase{"AcknowledgementThenValue", "OK! 25 ", {"OK!", "25"}},
                      TokenCase{"LineFeedBecomesPartOfToken", "\n25 ", {"\n25"}},
                      TokenCase{"ZeroByteEndsTheVisibleText",
                                std::string("2\0"
                                            "5 ",
                                            4),
                                {"2"}},
                      TokenCase{"SilentReadAddsNoCharacter", "~2~5~ ", {"25"}},
                      TokenCase{"TenSilentReadsThenSpace", "~~~~~~~~~~ ", {""}},
                      TokenCase{"NineCharactersAndASilentRead", "~123456789 ", {"123456789"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReaderFixture, NoByteOfAnEarlierAnswerAppearsInATokenWhoseReadsTimedOut) {
    Script(channel, "12345678 ");
    reader.ReadAnswer();
    // The first answer left "12" at the start of the buffer. Skipped positions must not expose it,
    // or the token would read "129".
    Script(channel, "~~9 ");
    reader.ReadAnswer();
    EXPECT_EQ(reader.Token(), "9");
}

struct LostCase {
    const char* name;
    std::string stream;
    int reads;               // reads made before giving up
    std::size_t leftUnread;  // bytes the reader must not consume
};

class ReadAnswerLost : public ReaderFixture, public ::testing::WithParamInterface<LostCase> {};

// A silent read uses up a position just as a byte does, so ten characters after one silence
// already fail.
TEST_P(ReadAnswerLost, EndsTheProcessAfterElevenPositionsWithoutSpace) {
    Script(channel, GetParam().stream);
    try {
        reader.ReadAnswer();
        FAIL() << "ReadAnswer returned";
    } catch (const ProcessExited& e) {
        EXPECT_EQ(e.code, 1);
    }
    EXPECT_EQ(channel.readCalls, GetParam().reads);
    EXPECT_EQ(channel.Pending(), GetParam().leftUnread);
    EXPECT_EQ(
        log.WithoutReads(),
        (std::vector<std::string>{
            "stop-sampling", "message:The communication is lost!/Commincation Error!", "close"}));
}

// Where one byte is left unread, it is the space in the twelfth position, which comes too late. An
// empty script behaves like endless silence.
INSTANTIATE_TEST_SUITE_P(Streams, ReadAnswerLost,
                         ::testing::Values(LostCase{"ElevenCharacters", "01234567890 ", 11, 1},
                                           LostCase{"SilentRegulator", "~~~~~~~~~~~", 11, 0},
                                           LostCase{"SilentReadBeforeTenCharacters", "~0123456789 ",
                                                    11, 1},
                                           LostCase{"HungUpPort", "", 11, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pidterm
