#pragma once

namespace vt480::sim {

// Counts requests and replies for the faults asked for on the command line: every Nth request
// goes unanswered, every Nth reply goes out with a spoiled check. N = 0 never.
class FaultSchedule
{
public:
    FaultSchedule(int dropEvery = 0, int corruptEvery = 0, int garbageEvery = 0)
        : m_dropEvery(dropEvery), m_corruptEvery(corruptEvery), m_garbageEvery(garbageEvery)
    {}

    // Call once for each request addressed to the controller: true leaves it unanswered.
    bool dropRequest() { return hit(m_requests, m_dropEvery); }
    // Call once for each reply sent: true spoils its check.
    bool corruptReply() { return hit(m_replies, m_corruptEvery); }
    // Call once for each reply sent: true follows it with a burst of noise.
    bool garbageAfterReply() { return hit(m_bursts, m_garbageEvery); }

private:
    static bool hit(long &count, int every)
    {
        ++count;
        return every > 0 && count % every == 0;
    }

    int m_dropEvery;
    int m_corruptEvery;
    int m_garbageEvery;
    long m_requests = 0;
    long m_replies = 0;
    long m_bursts = 0;
};

} // namespace vt480::sim
