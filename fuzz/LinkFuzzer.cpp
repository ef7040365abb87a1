// Feeds arbitrary bytes to the link as the regulator's answers: a parameter read followed by
// sample queries until the bytes run out or the link is declared lost. Whatever arrives, the
// link must neither overrun RxBuf nor hand out a token over ten characters or a divisor that
// is not a positive power of two.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FakeLink.h"

namespace {

using namespace pidterm;

void Check(bool condition) {
    if (!condition) std::abort();
}

void CheckInvariants(const RegulatorProtocol& protocol, test::FakeOperator& op) {
    const std::int64_t divisor = protocol.T_Divisor();
    Check(divisor >= 1 && divisor <= (std::int64_t{1} << 31) && (divisor & (divisor - 1)) == 0);
    for (ParamField field : kReadOrder)
        Check(op.fields[field].size() <= 10);
    Check(protocol.Reader().Token().size() <= 10);
}

// The input is the regulator's answers, one chunk per command, chunks separated by 0xFE; a 0xFF
// byte stands for a read that timed out. The first chunk answers a parameter read, the next nine
// a save when the input starts with an odd byte, the rest sample queries.
class ScriptedAnswers {
public:
    ScriptedAnswers(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool Done() const { return m_next >= m_size; }

    void FeedNextChunk(test::FakeSerialChannel& channel) {
        while (m_next < m_size && m_data[m_next] != 0xFE) {
            if (m_data[m_next] == 0xFF) {
                channel.FeedGap();
                ++m_next;
                continue;
            }
            const std::size_t start = m_next;
            while (m_next < m_size && m_data[m_next] < 0xFE)
                ++m_next;
            channel.Feed(
                std::string_view(reinterpret_cast<const char*>(m_data + start), m_next - start));
        }
        ++m_next;  // the separator
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_next = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    test::FakeLink link;
    auto& [log, channel, pause, op, end, protocol] = link;
    log.recording = false;  // nothing here reads the record

    channel.onWrite = [](const std::string& written, test::FakeSerialChannel& ch) {
        if (written == "CONNECT\r") ch.Feed("OK!");
        if (written == "GET_ALL_PARAMS\r") ch.Feed("0 0 0 0 0 0 0 0 0 0 ");
    };
    if (!protocol.ConnectRegulator("fuzz")) std::abort();

    ScriptedAnswers answers(data, size);
    channel.onWrite = [&answers](const std::string& written, test::FakeSerialChannel& ch) {
        if (written != "\r" && written != "CONNECT\r") answers.FeedNextChunk(ch);
    };
    try {
        protocol.GetAllParams();
        CheckInvariants(protocol, op);
        if (size > 0 && (data[0] & 1) != 0) {
            protocol.SaveParams();
            CheckInvariants(protocol, op);
        }
        while (!answers.Done()) {
            const Sample s = protocol.QuerySample();
            (void)s.Temperature(protocol.T_Divisor());
            CheckInvariants(protocol, op);
        }
    } catch (const test::ProcessExited& e) {
        Check(e.code == 1);
    }
    return 0;
}
