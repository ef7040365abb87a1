#pragma once

#include <optional>

namespace pidterm {

/// Misbehaviour the simulated regulator can be told to show, so that the terminal's handling of
/// a faulty device can be tried. The default is a well-behaved regulator.
struct FaultConfig {
    /// CONNECT is answered only from this attempt on (counting every CONNECT received, from 1).
    int connectOnAttempt = 1;
    /// CONNECT is never answered.
    bool neverConnect = false;
    /// After this many answered samples nothing at all is answered any more.
    std::optional<int> silentAfter;
    /// After this many answered samples the next GET hangs the line up instead of answering.
    std::optional<int> hangupAfter;
    /// The K-th value command (from 1) is refused with "ERR! " and nothing is stored.
    std::optional<int> badAck;
    /// The N-th sample (from 1) carries an 11-character temperature token.
    std::optional<int> longTokenAt;
    /// The GET_ALL_PARAMS answer is followed by a line feed.
    bool lfAfterParams = false;
    /// The CONNECT answer "OK!" is followed by a fourth byte (a space).
    bool connectExtraByte = false;
};

}  // namespace pidterm
