/*
 * Checks, with made-up time points instead of real waiting, that answers fall due one latency
 * after their push, leave joined in order, and that nothing passes a hang-up.
 */
#include "AnswerQueue.h"

#include <gtest/gtest.h>

namespace pidterm {
namespace {

using std::chrono::milliseconds;
using Clock = AnswerQueue::Clock;

TEST(AnswerQueue, AnswersLeaveAfterTheLatencyInOrder) {
    AnswerQueue queue(milliseconds(200));
    const Clock::time_point t0{};
    queue.Push(t0, "OK!", false);
    queue.Push(t0 + milliseconds(50), "", false);  // nothing to send, nothing queued
    queue.Push(t0 + milliseconds(100), "OK! ", false);
    // Starts as true to show that TakeDue clears it when no hang-up is due.
    bool hangUp = true;
    EXPECT_EQ(queue.TakeDue(t0 + milliseconds(199), hangUp), "");
    EXPECT_FALSE(hangUp);
    EXPECT_EQ(queue.NextDue(), t0 + milliseconds(200));
    // The second answer is due at 100 + 200 = 300 ms, so both leave in one text.
    EXPECT_EQ(queue.TakeDue(t0 + milliseconds(300), hangUp), "OK!OK! ");
    EXPECT_FALSE(queue.NextDue());
}

TEST(AnswerQueue, HangUpComesAfterTheAnswersBeforeItAndStopsThere) {
    AnswerQueue queue(milliseconds(0));
    const Clock::time_point t0{};
    queue.Push(t0, "22 0 1 2 3 ", false);
    queue.Push(t0, "", true);
    // Due at the same instant as the rest, but queued behind the hang-up, so it must not be sent.
    queue.Push(t0, "late", false);
    bool hangUp = false;
    EXPECT_EQ(queue.TakeDue(t0, hangUp), "22 0 1 2 3 ");
    EXPECT_TRUE(hangUp);
}

}  // namespace
}  // namespace pidterm
